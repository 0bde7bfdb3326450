#include "launch.h"

#include <fcntl.h>
#include <glob.h>
#include <grp.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace robust {
namespace {

std::string FaketimeLibrary() {
  glob_t found;
  std::string path;
  const char* patterns[] = {"/usr/lib/*/faketime/libfaketime.so.1",
                            "/usr/lib/faketime/libfaketime.so.1"};
  for (const char* pattern : patterns) {
    if (glob(pattern, 0, nullptr, &found) == 0 && found.gl_pathc > 0) path = found.gl_pathv[0];
    globfree(&found);
    if (!path.empty()) break;
  }
  return path;
}

// libfaketime keeps a semaphore and shared memory in /dev/shm named after
// the process id, removes them only when the process exits normally, and
// stops a later process with the same id at start when only the memory
// was left ("shm_open failed: File exists"). A process's own id names no
// one else's files, and a reaped child's id is free until the next fork.
void RemoveClockFiles(pid_t pid) {
  char name[64];
  std::snprintf(name, sizeof name, "/dev/shm/faketime_shm_%ld", static_cast<long>(pid));
  ::unlink(name);
  std::snprintf(name, sizeof name, "/dev/shm/sem.faketime_sem_%ld", static_cast<long>(pid));
  ::unlink(name);
}

// User nobody must be able to reach the program it runs, and the build
// directory may lie where only its owner can enter (a home directory of mode
// 0700, a clone in `mktemp -d`). It runs a copy in a directory of this
// process's own, open to all, removed when the process ends.
class OpenCopies {
 public:
  ~OpenCopies() {
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }
  // Path of a copy of `file` that every user may read and run; empty when
  // it cannot be made.
  std::string Of(const std::string& file) {
    std::error_code ec;
    if (dir_.empty()) {
      std::string templ =
          (std::filesystem::temp_directory_path(ec) / "listward-open.XXXXXX").string();
      if (ec || mkdtemp(templ.data()) == nullptr) return "";
      dir_ = templ;
      std::filesystem::permissions(dir_, std::filesystem::perms(0755), ec);
    }
    std::filesystem::path copy = dir_ / std::filesystem::path(file).filename();
    if (!std::filesystem::exists(copy, ec)) {
      std::filesystem::copy_file(file, copy, ec);
      if (ec) return "";
      std::filesystem::permissions(copy, std::filesystem::perms(0755), ec);
    }
    return copy.string();
  }

 private:
  std::filesystem::path dir_;
};

OpenCopies& Copies() {
  static OpenCopies copies;
  return copies;
}

[[noreturn]] void ChildFails(const char* what) {
  std::string line = std::string("launch: ") + what + "\n";
  (void)!::write(2, line.data(), line.size());
  _exit(127);
}

void Redirect(const std::filesystem::path& path, int fd) {
  int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (file < 0 || dup2(file, fd) < 0) ChildFails("cannot open an output file");
  close(file);
}

}  // namespace

std::string Describe(const Status& s) {
  if (s.timedOut) return "timed out";
  if (s.exited) return "exit code " + std::to_string(s.code);
  return "killed by signal " + std::to_string(s.signal);
}

std::string ProgramPath() { return LISTWARD_BIN; }

pid_t Start(const Launch& launch) {
  const bool asNobody = launch.unprivileged && geteuid() == 0;
  std::string program = ProgramPath();
  std::string failIo = LISTWARD_FAIL_IO;
  if (asNobody) {
    program = Copies().Of(program);
    failIo = Copies().Of(failIo);
  }
  const std::string faketime = FaketimeLibrary();
  EXPECT_FALSE(faketime.empty()) << "libfaketime not found (package faketime)";
  std::string preload = faketime;
  if (launch.failIo) preload += ":" + failIo;
  std::vector<std::string> args = launch.wrapper;
  args.push_back(program);
  args.insert(args.end(), launch.args.begin(), launch.args.end());
  int pipeEnd = -1;
  if (launch.closedStdout) {
    int ends[2];
    EXPECT_EQ(0, pipe2(ends, O_CLOEXEC));
    ::close(ends[0]);  // before the child exists: its first write finds no reader
    pipeEnd = ends[1];
  }
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    RemoveClockFiles(getpid());  // before it may become user nobody
    if (chdir(launch.dir.c_str()) != 0) ChildFails("cannot change to the run directory");
    if (pipeEnd >= 0) {
      if (dup2(pipeEnd, 1) < 0) ChildFails("dup2");
    } else {
      Redirect(launch.out, 1);
    }
    Redirect(launch.err, 2);
    // The test runner's own signal settings are not a scheduler's.
    signal(SIGPIPE, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (launch.fileSizeLimit >= 0) {
      struct rlimit limit = {static_cast<rlim_t>(launch.fileSizeLimit),
                             static_cast<rlim_t>(launch.fileSizeLimit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) ChildFails("setrlimit");
    }
    if (asNobody) {
      if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
        ChildFails("cannot become user nobody");
      // A temporary directory of its owner's alone (TMPDIR) is out of reach too.
      if (program.empty() || ::access(program.c_str(), X_OK) != 0)
        ChildFails("cannot become user nobody and start the program: no copy it can reach");
    }
    setenv("LD_PRELOAD", preload.c_str(), 1);
    setenv("FAKETIME", launch.faketime.c_str(), 1);
    // File times stay true: the newest matching file is the one taken.
    setenv("NO_FAKE_STAT", "1", 1);
    if (launch.fakeMonotonic) unsetenv("FAKETIME_DONT_FAKE_MONOTONIC");
    else setenv("FAKETIME_DONT_FAKE_MONOTONIC", "1", 1);
    // The sanitizer runtime wants to come first among the preloaded
    // libraries; libfaketime and fail_io before it are harmless here.
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    setenv("ASAN_OPTIONS", (asan + ":verify_asan_link_order=0").c_str(), 1);
    for (const std::string& e : launch.env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    ChildFails("cannot start the program");
  }
  if (pipeEnd >= 0) ::close(pipeEnd);
  EXPECT_GT(pid, 0) << "fork failed";
  return pid;
}

Status Wait(pid_t pid, double timeoutSeconds) {
  Status s;
  int status = 0;
  const double deadline = Now() + timeoutSeconds;
  for (;;) {
    pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == pid) break;
    if (got < 0) return s;
    if (Now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      s.timedOut = true;
      break;
    }
    struct timespec pause = {0, 2 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
  RemoveClockFiles(pid);
  if (WIFEXITED(status)) {
    s.exited = true;
    s.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    s.signal = WTERMSIG(status);
  }
  return s;
}

bool Running(pid_t pid) {
  siginfo_t info = {};
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

Outcome RunToEnd(Launch launch, double timeoutSeconds) {
  const std::filesystem::path base = launch.dir.parent_path() / launch.dir.filename();
  if (launch.out == "/dev/null") launch.out = base.string() + ".stdout";
  if (launch.err == "/dev/null") launch.err = base.string() + ".stderr";
  Outcome o;
  o.status = Wait(Start(launch), timeoutSeconds);
  if (!launch.closedStdout) o.out = ReadFile(launch.out);
  o.err = ReadFile(launch.err);
  return o;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> TempFiles(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    std::string name = e.path().filename().string();
    if (name[0] == '.' && name.find(".lw-") != std::string::npos) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

double Now() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace robust
