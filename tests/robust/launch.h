// The built program started as a child process, as a scheduler would start
// it: in a directory of its own, with the clock pinned by libfaketime
// (preloaded directly, as tests/run_golden.sh does, its files in /dev/shm
// cleared before and after), and where a test asks for it with a library that
// makes file operations fail (fail_io.cc), a file-size limit, a console
// pipe that nobody reads, or the rights of an ordinary user.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace robust {

// Wednesday 2026-12-16, so headers are dated Friday 2026-12-18, day 352.
inline constexpr const char* kPinnedClock = "2026-12-16 12:00:00";

struct Launch {
  std::filesystem::path dir;      // current directory of the run
  std::vector<std::string> args;  // after the program's name
  std::vector<std::string> wrapper;  // a command that starts the program (strace)
  std::vector<std::string> env;   // NAME=value, added to the environment
  bool failIo = false;            // preload fail_io (set FAIL_IO_* in env)
  std::string faketime = kPinnedClock;
  // Monotonic time runs as the real one unless the test speeds the clock up
  // (FAKETIME "+0 x100") to see a wait run out.
  bool fakeMonotonic = false;
  long long fileSizeLimit = -1;   // bytes (RLIMIT_FSIZE); -1: none
  bool closedStdout = false;      // stdout a pipe whose reader is gone
  bool unprivileged = false;      // as user nobody when the tests run as root
  std::filesystem::path out = "/dev/null", err = "/dev/null";
};

// A launch in dir, everything else as a scheduler has it.
inline Launch In(const std::filesystem::path& dir) {
  Launch launch;
  launch.dir = dir;
  return launch;
}

struct Status {
  bool exited = false;
  int code = -1;       // exit code when exited
  int signal = 0;      // the signal that ended it otherwise
  bool timedOut = false;
};
std::string Describe(const Status& s);

// The built program.
std::string ProgramPath();

pid_t Start(const Launch& launch);
// Waits for the end; after timeoutSeconds the child is killed (SIGKILL) and
// timedOut set.
Status Wait(pid_t pid, double timeoutSeconds = 120);
// True while the child runs (nothing is reaped).
bool Running(pid_t pid);

struct Outcome {
  Status status;
  std::string out, err;
};
// Runs to the end; stdout and stderr are kept in files beside dir.
Outcome RunToEnd(Launch launch, double timeoutSeconds = 120);

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// Names in dir of the hidden temporary files a run writes (".<name>.lw-*").
std::vector<std::string> TempFiles(const std::filesystem::path& dir);

// Seconds on the monotonic clock.
double Now();

}  // namespace robust
