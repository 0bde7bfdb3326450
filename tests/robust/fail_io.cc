// Preloaded into the real program (LD_PRELOAD) to make file operations fail
// as a full disk, a dying disk or a refused directory would. Set by the
// environment:
//   FAIL_IO_CALLS  the calls that fail, comma-separated: open (creating a
//                  file only), read, write, pwrite, fsync, rename, close,
//                  flock
//   FAIL_IO_PATH   they fail only on a file whose path matches this glob
//                  ("*" matches "/" too); for read, write, pwrite and fsync
//                  the path the descriptor was opened under, for rename
//                  either name; unset: every file
//   FAIL_IO_AFTER  that many matching calls succeed first (default 0); every
//                  one after fails, as a disk that has filled up stays full
//   FAIL_IO_ERRNO  ENOSPC (default), EIO, EDQUOT, EACCES, EROFS or ENOLCK
//   FAIL_IO_DELIVER_FROM, FAIL_IO_DELIVER_TO
//                  a delivery, as a mail system makes it: right after the
//                  first call of FAIL_IO_DELIVER_ON (rename or read; it
//                  need not be in FAIL_IO_CALLS) on a file that matches
//                  FAIL_IO_PATH, the file FROM is renamed to TO
//   FAIL_IO_DELIVER_AFTER
//                  that many matching calls pass first (default 0): the
//                  program may look at a file before it opens it for good
//   FAIL_IO_TIME_LOG
//                  a file to which every lstat and every rename of a file
//                  that matches FAIL_IO_PATH appends a line "check <t>" or
//                  "rename <t>", t the monotonic clock in seconds, taken
//                  just before the call: when a run looked at a file last,
//                  and when it replaced it
// Descriptors that name no file (the console, pipes) never fail.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

struct Settings {
  bool loaded = false;
  char calls[128] = "";
  const char* pattern = nullptr;
  long after = 0;
  int error = ENOSPC;
};

Settings g_settings;
long g_matched = 0;

const Settings& Get() {
  if (!g_settings.loaded) {
    g_settings.loaded = true;
    if (const char* c = getenv("FAIL_IO_CALLS")) snprintf(g_settings.calls, sizeof g_settings.calls, ",%s,", c);
    g_settings.pattern = getenv("FAIL_IO_PATH");
    if (const char* a = getenv("FAIL_IO_AFTER")) g_settings.after = atol(a);
    if (const char* e = getenv("FAIL_IO_ERRNO")) {
      struct { const char* name; int value; } const kErrors[] = {
          {"ENOSPC", ENOSPC}, {"EIO", EIO}, {"EDQUOT", EDQUOT}, {"EACCES", EACCES}, {"EROFS", EROFS},
          {"ENOLCK", ENOLCK}};
      for (const auto& k : kErrors)
        if (strcmp(e, k.name) == 0) g_settings.error = k.value;
    }
  }
  return g_settings;
}

bool Chosen(const char* call) {
  char key[32];
  snprintf(key, sizeof key, ",%s,", call);
  return strstr(Get().calls, key) != nullptr;
}

bool PathMatches(const char* path) {
  return Get().pattern == nullptr || fnmatch(Get().pattern, path, 0) == 0;
}

bool FdMatches(int fd) {
  char link[64], path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return false;
  path[n] = '\0';
  if (path[0] != '/') return false;  // pipe:[...], socket:[...]
  return PathMatches(path);
}

// True when this call is to fail; errno is then set.
bool Fail(bool matches) {
  if (!matches) return false;
  if (g_matched++ < Get().after) return false;
  errno = Get().error;
  return true;
}

template <typename F>
F Next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Makes the delivery once, after the first call named on a matching file.
void MaybeDeliver(const char* call, bool matches) {
  static bool done = false;
  const char* on = getenv("FAIL_IO_DELIVER_ON");
  if (done || !matches || on == nullptr || strcmp(on, call) != 0) return;
  static long passed = 0;
  const char* after = getenv("FAIL_IO_DELIVER_AFTER");
  if (after != nullptr && passed++ < atol(after)) return;
  const char* from = getenv("FAIL_IO_DELIVER_FROM");
  const char* to = getenv("FAIL_IO_DELIVER_TO");
  if (from == nullptr || to == nullptr) return;
  done = true;
  static auto real = Next<int (*)(const char*, const char*)>("rename");
  int saved = errno;
  real(from, to);
  errno = saved;
}

// One line of FAIL_IO_TIME_LOG, written with the real calls.
void LogTime(const char* what, bool matches) {
  const char* log = getenv("FAIL_IO_TIME_LOG");
  if (log == nullptr || !matches) return;
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  char line[64];
  int n = snprintf(line, sizeof line, "%s %lld.%09ld\n", what, static_cast<long long>(t.tv_sec),
                   t.tv_nsec);
  static auto realOpen = Next<int (*)(const char*, int, ...)>("open");
  static auto realWrite = Next<ssize_t (*)(int, const void*, size_t)>("write");
  static auto realClose = Next<int (*)(int)>("close");
  int saved = errno;
  int fd = realOpen(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) {
    if (realWrite(fd, line, static_cast<size_t>(n)) < 0) {}
    realClose(fd);
  }
  errno = saved;
}

}  // namespace

extern "C" {

int lstat(const char* path, struct stat* st) {
  static auto real = Next<int (*)(const char*, struct stat*)>("lstat");
  LogTime("check", getenv("FAIL_IO_TIME_LOG") != nullptr && PathMatches(path));
  return real(path, st);
}

ssize_t read(int fd, void* buffer, size_t size) {
  static auto real = Next<ssize_t (*)(int, void*, size_t)>("read");
  if (Chosen("read") && Fail(FdMatches(fd))) return -1;
  ssize_t n = real(fd, buffer, size);
  if (getenv("FAIL_IO_DELIVER_ON") != nullptr) MaybeDeliver("read", FdMatches(fd));
  return n;
}

ssize_t write(int fd, const void* data, size_t size) {
  static auto real = Next<ssize_t (*)(int, const void*, size_t)>("write");
  if (Chosen("write") && Fail(FdMatches(fd))) return -1;
  return real(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
  static auto real = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  if (Chosen("pwrite") && Fail(FdMatches(fd))) return -1;
  return real(fd, data, size, offset);
}

int fsync(int fd) {
  static auto real = Next<int (*)(int)>("fsync");
  if (Chosen("fsync") && Fail(FdMatches(fd))) return -1;
  return real(fd);
}

int rename(const char* from, const char* to) {
  static auto real = Next<int (*)(const char*, const char*)>("rename");
  if (Chosen("rename") && Fail(PathMatches(from) || PathMatches(to))) return -1;
  LogTime("rename", getenv("FAIL_IO_TIME_LOG") != nullptr && PathMatches(to));
  int rc = real(from, to);
  if (rc == 0) MaybeDeliver("rename", PathMatches(from) || PathMatches(to));
  return rc;
}

int close(int fd) {
  static auto real = Next<int (*)(int)>("close");
  if (Chosen("close") && Fail(FdMatches(fd))) {
    real(fd);  // gone all the same, as after a failed close()
    errno = Get().error;
    return -1;
  }
  return real(fd);
}

int flock(int fd, int operation) {
  static auto real = Next<int (*)(int, int)>("flock");
  if (Chosen("flock") && Fail(FdMatches(fd))) return -1;
  return real(fd, operation);
}

int open(const char* path, int flags, ...) {
  static auto real = Next<int (*)(const char*, int, ...)>("open");
  mode_t mode = 0;
  if (flags & O_CREAT) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  if ((flags & O_CREAT) && Chosen("open") && Fail(PathMatches(path))) return -1;
  return real(path, flags, mode);
}

}  // extern "C"
