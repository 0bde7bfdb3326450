// POSIX side of the platform layer.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/syscall.h>
#endif
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/shared.h"

extern char** environ;

namespace platform {
namespace {

int g_argc = 0;
char** g_argv = nullptr;

char g_console[65536];  // as large as a text file's buffer
std::size_t g_consoleFill = 0;

// A NUL-terminated copy of a path for the system calls. Paths longer than
// any the program stores are refused rather than cut.
struct CPath {
  char text[1024];
  bool ok;
  explicit CPath(std::string_view s) : ok(s.size() < sizeof text) {
    std::size_t n = ok ? s.size() : 0;
    if (n > 0) std::memcpy(text, s.data(), n);  // an empty view may have no data
    text[n] = '\0';
  }
};

bool DirectoryExists(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// ENOENT covers a missing file and a missing directory on its way; callers
// tell the two apart (2 skips a segment silently, 3 is reported), so look at
// the directory part before choosing.
std::int32_t MissingEntryError(const char* path) {
  const char* slash = std::strrchr(path, '/');
  if (slash == nullptr) return kFileNotFound;
  if (slash == path) return kFileNotFound;  // "/name": the root exists
  char dir[1024];
  std::size_t n = static_cast<std::size_t>(slash - path);
  std::memcpy(dir, path, n);
  dir[n] = '\0';
  return DirectoryExists(dir) ? kFileNotFound : kPathNotFound;
}

std::int32_t ErrorFromErrno(int e, const char* path) {
  switch (e) {
    case 0: return 0;
    case ENOENT: return path ? MissingEntryError(path) : kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR: return kAccessDenied;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EBADF: return kInvalidHandle;
    case ENOMEM: return kNotEnoughMemory;
    case EROFS: return kWriteProtect;
    case EXDEV: return kNotSameDevice;
    case EIO: return kGeneralFailure;
    case EBUSY:
    case ETXTBSY: return kSharingViolation;
    case EEXIST: return kFileExists;
    case EINVAL: return kInvalidParameter;
    case ENOSPC:
    case EDQUOT: return kDiskFull;
    case ENAMETOOLONG: return kFilenameTooLong;
    case ENOTEMPTY: return kDirNotEmpty;
    case ELOOP: return kCantResolveName;
    case E2BIG: return kArgumentsTooLong;
    case ENOEXEC: return kBadExeFormat;
    case EPIPE: return kBrokenPipe;
    case EFBIG: return kFileTooLarge;
    case ENOLCK: return kLockFailed;
    default: return kOtherBase + e;
  }
}

std::int32_t LastError(const char* path = nullptr) {
  return ErrorFromErrno(errno, path);
}

std::int32_t WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

// Copies from to to, then removes from: the move across file systems.
std::int32_t MoveByCopy(const char* from, const char* to) {
  int in = ::open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return LastError(from);
  struct stat st;
  std::int32_t statErr = fstat(in, &st) != 0 ? LastError() : 0;
  if (statErr == 0 && !S_ISREG(st.st_mode)) statErr = kAccessDenied;
  if (statErr != 0) {
    ::close(in);
    return statErr;
  }
  int out = ::open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 0777);
  if (out < 0) {
    std::int32_t err = LastError(to);
    ::close(in);
    return err;
  }
  char buffer[65536];
  std::int32_t err = 0;
  for (;;) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) { err = LastError(); break; }
    if (n == 0) break;
    err = WriteAll(out, buffer, static_cast<std::size_t>(n));
    if (err != 0) break;
  }
  if (err == 0 && fsync(out) != 0) err = LastError();
  if (::close(out) != 0 && err == 0) err = LastError();
  ::close(in);
  if (err != 0) {
    // The source stays whole; a partial copy must not look like the file.
    ::unlink(to);
    return err;
  }
  if (::unlink(from) != 0) {
    err = LastError(from);
    ::unlink(to);
    return err;
  }
  return 0;
}

void FillInfo(const struct stat& st, FileInfo& info) {
  info.device = static_cast<std::uint64_t>(st.st_dev);
  info.inode = static_cast<std::uint64_t>(st.st_ino);
  info.size = static_cast<std::int64_t>(st.st_size);
  info.mtimeSeconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
  info.mtimeNanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
  info.permissions = static_cast<std::uint32_t>(st.st_mode & 0777);
  info.owner = static_cast<std::uint32_t>(st.st_uid);
  info.group = static_cast<std::uint32_t>(st.st_gid);
  info.links = static_cast<std::uint32_t>(st.st_nlink);
  info.regular = S_ISREG(st.st_mode);
  info.directory = S_ISDIR(st.st_mode);
  info.link = S_ISLNK(st.st_mode);
}

// Directory and last component of a path, for opendir() and a name of it.
struct SplitPath {
  CPath dir;
  CPath name;
  std::size_t dirLength;  // the directory part as written, its "/" included

  explicit SplitPath(std::string_view path) : SplitPath(path, path.rfind('/')) {}
  bool ok() const { return dir.ok && name.ok; }

 private:
  static constexpr std::size_t npos = std::string_view::npos;
  SplitPath(std::string_view path, std::size_t slash)
      : dir(slash == npos ? std::string_view(".")
            : slash == 0  ? std::string_view("/")
                          : path.substr(0, slash)),
        name(slash == npos ? path : path.substr(slash + 1)),
        dirLength(slash == npos ? 0 : slash + 1) {}
};

// The signals that end a run after its temporary files are removed: a kill,
// Ctrl-C, a closed terminal (SIGHUP) and Ctrl-\ (SIGQUIT).
constexpr int kCleanupSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

}  // namespace

// Blocks the cleanup signals: their handler then runs only between two
// changes of what it removes, never in the middle of one.
class CleanupGuard {
 public:
  CleanupGuard() {
    sigset_t block;
    sigemptyset(&block);
    for (int sig : kCleanupSignals) sigaddset(&block, sig);
    sigprocmask(SIG_BLOCK, &block, &old_);
  }
  ~CleanupGuard() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  CleanupGuard(const CleanupGuard&) = delete;
  CleanupGuard& operator=(const CleanupGuard&) = delete;

 private:
  sigset_t old_;
};

namespace {

// The temporary files that the signal handler and Exit remove; changed only
// under a CleanupGuard.
TempTable g_temps;

// path holds at most 255 characters (CreateTemp checked it).
void RememberTemp(TempTable::Entry& e, std::string_view path, const struct stat& st,
                  const CleanupGuard& guard) {
  std::size_t at = 0;
  if (path[0] != '/' && getcwd(e.absolute, sizeof e.absolute - 257) != nullptr) {
    at = std::strlen(e.absolute);
    e.absolute[at++] = '/';
  }
  std::memcpy(e.absolute + at, path.data(), path.size());
  e.absolute[at + path.size()] = '\0';
  g_temps.Add(e, path, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
              guard);
}

void Unlink(const char* path) { ::unlink(path); }

// The private directory of a dry run, removed with all it holds like the
// temporary files; absolute, for after the current directory changed.
char g_privateDir[4400];
volatile sig_atomic_t g_privateDirSet = 0;

// Opens directory name of parent for emptying it: never through a link,
// and with the access it needs (unpacked directories may come without
// write or search permission; they are the run's own).
int OpenDirForRemoval(int parent, const char* name) {
  int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == EACCES && fchmodat(parent, name, 0700, 0) == 0)
    fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat self;
  if (fstat(fd, &self) == 0 && (self.st_mode & 0700) != 0700) fchmod(fd, 0700);
  return fd;
}

// Calls visit(name) for each entry of directory fd but "." and "..", from
// the start, until it returns false. Linux reads with getdents64 alone,
// which a signal handler may call (opendir allocates).
template <typename Visit>
void ForEachEntry(int fd, Visit visit) {
#ifdef __linux__
  struct Dirent64 {
    std::uint64_t ino;
    std::int64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
  };
  alignas(8) char buffer[2048];
  lseek(fd, 0, SEEK_SET);
  for (;;) {
    long n = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
    if (n <= 0) return;
    for (long at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const Dirent64*>(buffer + at);
      at += entry->reclen;
      if (std::strcmp(entry->name, ".") == 0 || std::strcmp(entry->name, "..") == 0) continue;
      if (!visit(entry->name)) return;
    }
  }
#else
  int copy = dup(fd);
  if (copy < 0) return;
  DIR* listing = fdopendir(copy);
  if (listing == nullptr) {
    ::close(copy);
    return;
  }
  rewinddir(listing);
  while (struct dirent* entry = readdir(listing)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    if (!visit(entry->d_name)) break;
  }
  closedir(listing);
#endif
}

// Removes entry name of parent with everything it holds, however deep.
// It goes down into the first subdirectory that is not empty and back up
// through "..", so two descriptors are open at a time and no path is ever
// built. Each level is listed again from the start until a pass removes
// nothing, since removing while listing may skip entries. A directory that
// keeps something it cannot remove is remembered and not entered again, so
// the walk ends; the first error is returned.
std::int32_t RemoveTreeAt(int parent, const char* name) {
  int fd = OpenDirForRemoval(parent, name);
  if (fd < 0) return LastError();
  struct Stuck {
    dev_t device;
    ino_t inode;
  } stuck[32];
  int stuckCount = 0;
  auto isStuck = [&](const struct stat& st) {
    for (int i = 0; i < stuckCount; ++i)
      if (stuck[i].device == st.st_dev && stuck[i].inode == st.st_ino) return true;
    return false;
  };
  std::int32_t first = 0;
  auto fail = [&](std::int32_t err) {
    if (first == 0) first = err;
  };
  long depth = 0;
  for (;;) {
    char down[256] = "";
    bool removed = false, left = false;
    ForEachEntry(fd, [&](const char* entry) {
      if (unlinkat(fd, entry, 0) == 0) {
        removed = true;
        return true;
      }
      if (errno != EISDIR && errno != EPERM) {
        fail(LastError());
        left = true;
        return true;
      }
      if (unlinkat(fd, entry, AT_REMOVEDIR) == 0) {
        removed = true;
        return true;
      }
      struct stat st;
      if (errno == ENOTEMPTY || errno == EEXIST || errno == EACCES) {
        if (fstatat(fd, entry, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
            !isStuck(st)) {
          std::strncpy(down, entry, sizeof down - 1);
          return false;
        }
      } else {
        fail(LastError());
      }
      left = true;
      return true;
    });
    if (down[0] != '\0') {
      int child = OpenDirForRemoval(fd, down);
      if (child >= 0) {
        ::close(fd);
        fd = child;
        ++depth;
        continue;
      }
      fail(LastError());
      struct stat st;
      if (fstatat(fd, down, &st, AT_SYMLINK_NOFOLLOW) != 0 || stuckCount == 32) break;
      stuck[stuckCount++] = {st.st_dev, st.st_ino};
      continue;
    }
    if (removed) continue;
    if (depth == 0) break;
    // This level is as empty as it gets; the one above removes it next.
    if (left) {
      struct stat self;
      if (fstat(fd, &self) != 0 || stuckCount == 32) break;
      stuck[stuckCount++] = {self.st_dev, self.st_ino};
    }
    int up = openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(fd);
    fd = up;
    --depth;
    if (fd < 0) return first != 0 ? first : LastError();
  }
  ::close(fd);
  if (unlinkat(parent, name, AT_REMOVEDIR) != 0) fail(LastError());
  return first;
}

void RemovePrivateDirLocked() {
  if (g_privateDirSet == 0) return;
  RemoveTreeAt(AT_FDCWD, g_privateDir);
  g_privateDirSet = 0;
}

void OnTerminate(int sig) {
  if (!g_temps.Empty() || g_privateDirSet != 0) {
    g_temps.RemoveAll(Unlink);
    RemovePrivateDirLocked();
    _exit(128 + sig);
  }
  int saved = errno;
  signal(sig, SIG_DFL);
  raise(sig);  // delivered, and fatal, once the handler returns
  errno = saved;
}

// Six letters and digits that another run is unlikely to pick at the same
// moment; O_EXCL, not these, keeps the file ours.
void RandomSuffix(char out[7]) {
  unsigned char bytes[6];
  if (getentropy(bytes, sizeof bytes) != 0) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t x = (static_cast<std::uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15ull) ^
                      (static_cast<std::uint64_t>(getpid()) << 20) ^
                      static_cast<std::uint64_t>(now.tv_sec);
    for (unsigned char& b : bytes) {
      x ^= x >> 29;
      x *= 0xBF58476D1CE4E5B9ull;
      b = static_cast<unsigned char>(x >> 56);
    }
  }
  for (int i = 0; i < 6; ++i) out[i] = RandomNameChar(bytes[i]);
  out[6] = '\0';
}

std::int32_t SyncDirectoryOf(const char* path) {
  SplitPath split(path);
  int fd = ::open(split.dir.text, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return LastError();
  std::int32_t err = 0;
  // Some file systems cannot flush a directory (EINVAL); nothing more can be
  // done there.
  if (fsync(fd) != 0 && errno != EINVAL) err = LastError();
  ::close(fd);
  return err;
}

double SecondsSince(const struct timespec& start) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec - start.tv_sec) +
         static_cast<double>(now.tv_nsec - start.tv_nsec) / 1e9;
}


}  // namespace

void SetArguments(int argc, char** argv) {
  g_argc = argc;
  g_argv = argv;
}

int ArgumentCount() { return g_argc > 1 ? g_argc - 1 : 0; }

Str255 Argument(int index) {
  return index >= 1 && index < g_argc ? Str255(g_argv[index]) : Str255();
}

std::int32_t ConsoleFlush() {
  std::int32_t err = WriteAll(STDOUT_FILENO, g_console, g_consoleFill);
  g_consoleFill = 0;
  return err;
}

std::int32_t ConsoleWrite(std::string_view text) {
  return AppendBuffered(g_console, sizeof g_console, g_consoleFill, text,
                        [] { return ConsoleFlush(); });
}

std::string_view ConsoleLineEnd() { return "\n"; }

std::int32_t ConsoleNewline() { return ConsoleWrite(ConsoleLineEnd()); }

std::int32_t ConsoleWriteLine(std::string_view text) {
  return AppendLineBuffered(g_console, sizeof g_console, g_consoleFill, text, ConsoleLineEnd(),
                            [] { return ConsoleFlush(); });
}

void ErrorLine(std::string_view text) {
  ConsoleFlush();
  WriteAll(STDERR_FILENO, text.data(), text.size());
  WriteAll(STDERR_FILENO, "\n", 1);
}

void Exit(std::int32_t code) {
  ConsoleFlush();
  {
    CleanupGuard guard;
    g_temps.RemoveAll(Unlink);
    RemovePrivateDirLocked();
  }
  std::_Exit(code);
}

std::int32_t StatPath(std::string_view path, FileInfo& info, bool followLinks) {
  info = FileInfo();
  CPath p(path);
  if (!p.ok) return kFilenameTooLong;
  struct stat st;
  int rc = followLinks ? stat(p.text, &st) : lstat(p.text, &st);
  if (rc != 0) return LastError(p.text);
  FillInfo(st, info);
  return 0;
}

std::int32_t StatFile(FileHandle file, FileInfo& info) {
  info = FileInfo();
  struct stat st;
  if (fstat(static_cast<int>(file), &st) != 0) return LastError();
  FillInfo(st, info);
  return 0;
}

bool EntryExists(std::string_view path) {
  CPath p(path);
  struct stat st;
  return p.ok && lstat(p.text, &st) == 0;
}

std::int32_t OpenRead(std::string_view path, FileHandle& file, bool regularOnly) {
  file = kNoFile;
  CPath p(path);
  if (!p.ok) return kFilenameTooLong;
  struct stat st;
  if (regularOnly) {
    // O_NONBLOCK: opening a FIFO without a writer, or some devices, would
    // otherwise wait for ever before fstat() could say what it is.
    int fd = ::open(p.text, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      std::int32_t err = LastError(p.text);
      // A socket cannot be opened at all; it is refused like any other non-file.
      if (stat(p.text, &st) == 0 && !S_ISREG(st.st_mode)) return kAccessDenied;
      return err;
    }
    std::int32_t err = fstat(fd, &st) != 0 ? LastError() : 0;
    if (err == 0 && !S_ISREG(st.st_mode)) err = kAccessDenied;
    int flags = err == 0 ? fcntl(fd, F_GETFL) : 0;
    if (err == 0 && (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0))
      err = LastError();
    if (err != 0) {
      ::close(fd);
      return err;
    }
    file = fd;
    return 0;
  }
  int fd = ::open(p.text, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return LastError(p.text);
  // A directory opens under POSIX but reads fail; refuse it as Windows does.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return kAccessDenied;
  }
  file = fd;
  return 0;
}

std::int32_t Create(std::string_view path, FileHandle& file) {
  file = kNoFile;
  CPath p(path);
  if (!p.ok) return kFilenameTooLong;
  int fd = ::open(p.text, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return LastError(p.text);
  file = fd;
  return 0;
}

std::int32_t Read(FileHandle file, char* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  for (;;) {
    ssize_t n = ::read(static_cast<int>(file), buffer, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return LastError();
    got = static_cast<std::size_t>(n);
    return 0;
  }
}

std::int32_t OpenStandardInput(FileHandle& file) {
  file = kNoFile;
  int fd = ::fcntl(0, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return LastError();
  file = fd;
  return 0;
}

std::int32_t Write(FileHandle file, const char* data, std::size_t size) {
  return WriteAll(static_cast<int>(file), data, size);
}

std::int32_t Close(FileHandle file) {
  if (::close(static_cast<int>(file)) != 0) return LastError();
  return 0;
}

std::int32_t Erase(std::string_view path) {
  CPath p(path);
  if (!p.ok) return kFilenameTooLong;
  struct stat st;
  // unlink() would remove a directory entry of any kind; Erase is for files.
  if (lstat(p.text, &st) == 0 && S_ISDIR(st.st_mode)) return kAccessDenied;
  if (::unlink(p.text) != 0) return LastError(p.text);
  return 0;
}

std::int32_t Rename(std::string_view from, std::string_view to) {
  CPath f(from), t(to);
  if (!f.ok || !t.ok) return kFilenameTooLong;
  struct stat st;
  if (stat(f.text, &st) != 0) return LastError(f.text);
  if (S_ISDIR(st.st_mode)) return kAccessDenied;
  if (stat(t.text, &st) == 0 && S_ISDIR(st.st_mode)) return kAccessDenied;
  if (::rename(f.text, t.text) == 0) return 0;
  if (errno == EXDEV) return MoveByCopy(f.text, t.text);
  return LastError(errno == ENOENT ? t.text : nullptr);
}

std::int32_t ResolveLinks(std::string_view path, Str255& resolved) {
  CPath p(path);
  if (!p.ok) return kFilenameTooLong;
  char current[4096];
  std::snprintf(current, sizeof current, "%s", p.text);
  for (int hops = 0;; ++hops) {
    struct stat st;
    if (lstat(current, &st) != 0 || !S_ISLNK(st.st_mode)) break;
    if (hops == 40) return ErrorFromErrno(ELOOP, nullptr);  // the kernel's own limit
    char target[4096];
    ssize_t n = readlink(current, target, sizeof target);
    if (n < 0) return LastError(current);
    if (static_cast<std::size_t>(n) >= sizeof target) return kFilenameTooLong;
    target[n] = '\0';
    // A relative target counts from the link's directory. Joined as text,
    // never shortened: "dir/../x" goes through dir as the system would,
    // also when dir is itself a link.
    const char* slash = std::strrchr(current, '/');
    std::size_t keep = target[0] == '/' || slash == nullptr
                           ? 0 : static_cast<std::size_t>(slash - current) + 1;
    if (keep + static_cast<std::size_t>(n) >= sizeof current) return kFilenameTooLong;
    std::memcpy(current + keep, target, static_cast<std::size_t>(n) + 1);
  }
  if (std::strlen(current) > Str255::kCapacity) return kFilenameTooLong;
  resolved = current;
  return 0;
}

std::int32_t WriteAt(FileHandle file, std::int64_t offset, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::pwrite(static_cast<int>(file), data, size, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastError();
    }
    data += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
  return 0;
}

std::int32_t SyncFile(FileHandle file) {
  while (fsync(static_cast<int>(file)) != 0) {
    if (errno != EINTR) return LastError();
  }
  return 0;
}

std::int32_t CopyAccess(FileHandle file, const FileInfo& info) {
  int fd = static_cast<int>(file);
  // Owner first: a change of owner may clear mode bits. Only the superuser
  // may give a file away; a group one belongs to is often allowed.
  if (fchown(fd, static_cast<uid_t>(info.owner), static_cast<gid_t>(info.group)) != 0)
    (void)!fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(info.group));
  if (fchmod(fd, static_cast<mode_t>(info.permissions & 0777)) != 0) return LastError();
  return 0;
}

std::int32_t DefaultAccess(FileHandle file) {
  // umask() can only be read by setting it; the program has one thread.
  mode_t mask = umask(0);
  umask(mask);
  if (fchmod(static_cast<int>(file), 0666 & ~mask) != 0) return LastError();
  return 0;
}

std::int32_t SetModificationTime(FileHandle file, std::int64_t seconds,
                                 std::int64_t nanoseconds) {
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(seconds);
  times[1].tv_nsec = static_cast<long>(nanoseconds);
  if (futimens(static_cast<int>(file), times) != 0) return LastError();
  return 0;
}

std::int32_t CreateTemp(std::string_view dir, std::string_view base,
                        FileHandle& file, Str255& path) {
  file = kNoFile;
  path = Str255();
  CPath d(dir), b(base);
  if (!d.ok || !b.ok) return kFilenameTooLong;
  const char* separator = d.text[0] == '\0' || d.text[std::strlen(d.text) - 1] == '/' ? "" : "/";
  CleanupGuard guard;
  TempTable::Entry* entry = g_temps.Free(guard);
  if (entry == nullptr) return kTooManyOpenFiles;
  char name[Str255::kCapacity + 1];
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[7];
    RandomSuffix(suffix);
    if (!TempName(d.text, separator, base, suffix, name)) return kFilenameTooLong;
    int fd = ::open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return LastError(name);
    // Held while the file is open: another run takes a temporary file for
    // a leftover only when it can lock it. A file system without locks
    // leaves it unlocked, and then nobody else removes it.
    (void)flock(fd, LOCK_EX | LOCK_NB);
    struct stat st;
    if (fstat(fd, &st) != 0) {
      std::int32_t err = LastError();
      ::close(fd);
      ::unlink(name);
      return err;
    }
    RememberTemp(*entry, name, st, guard);
    file = fd;
    path = name;
    return 0;
  }
  return kFileExists;
}

int RemoveStaleTemps(std::string_view dir, std::string_view base) {
  CPath d(dir.empty() ? std::string_view(".") : dir), b(base);
  if (!d.ok || !b.ok) return 0;
  TempPrefix prefix(dir.empty() ? 0 : dir.size() + (dir.back() == '/' ? 0 : 1), base);
  DIR* listing = opendir(d.text);
  if (listing == nullptr) return 0;
  const char* separator = d.text[std::strlen(d.text) - 1] == '/' ? "" : "/";
  int removed = 0;
  char full[2200];
  while (struct dirent* entry = readdir(listing)) {
    if (!prefix.Begins(entry->d_name)) continue;
    std::snprintf(full, sizeof full, "%s%s%s", d.text, separator, entry->d_name);
    struct stat st;
    if (lstat(full, &st) != 0) continue;
    struct stat target;
    bool dangling = S_ISLNK(st.st_mode) && stat(full, &target) != 0;
    if (!S_ISREG(st.st_mode) && !dangling) continue;
    bool own;
    {
      CleanupGuard guard;
      own = S_ISREG(st.st_mode) && g_temps.Holds(static_cast<std::uint64_t>(st.st_dev),
                                                 static_cast<std::uint64_t>(st.st_ino), guard);
    }
    if (own) continue;
    if (dangling) {
      if (::unlink(full) == 0) ++removed;
      continue;
    }
    // A live run holds the lock of the temporary files it writes; only a
    // file whose writer is gone is a leftover.
    int fd = ::open(full, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &opened) == 0 &&
        opened.st_dev == st.st_dev && opened.st_ino == st.st_ino && ::unlink(full) == 0)
      ++removed;
    ::close(fd);
  }
  closedir(listing);
  return removed;
}

void DiscardTemp(FileHandle file, std::string_view path) {
  if (file != kNoFile) ::close(static_cast<int>(file));
  CPath p(path);
  CleanupGuard guard;
  if (p.ok) ::unlink(p.text);
  g_temps.Forget(path, guard);
}

void ForgetTemp(std::string_view path) {
  CleanupGuard guard;
  g_temps.Forget(path, guard);
}

std::int32_t ReplaceFile(std::string_view from, std::string_view to) {
  CPath f(from), t(to);
  if (!f.ok || !t.ok) return kFilenameTooLong;
  {
    // Renamed and forgotten as one step: the handler must not remove a name
    // that is no longer the temporary file's.
    CleanupGuard guard;
    if (::rename(f.text, t.text) != 0) return LastError(errno == ENOENT ? t.text : nullptr);
    g_temps.Forget(from, guard);
  }
  return SyncDirectoryOf(t.text);
}

std::int32_t ReplaceFile(std::string_view from, std::string_view to, FileHandle dir,
                         bool& renamed) {
  renamed = false;
  CPath f(from), t(to);
  if (!f.ok || !t.ok) return kFilenameTooLong;
  {
    CleanupGuard guard;
    if (::rename(f.text, t.text) != 0) return LastError(errno == ENOENT ? t.text : nullptr);
    g_temps.Forget(from, guard);
  }
  renamed = true;
  if (dir == kNoFile) return SyncDirectoryOf(t.text);
  // Some file systems cannot flush a directory (EINVAL); nothing more can be
  // done there.
  if (fsync(static_cast<int>(dir)) != 0 && errno != EINVAL) return LastError();
  return 0;
}

std::string_view MessageFileExtension() { return ".msg"; }

std::int32_t PlaceNewFile(std::string_view from, std::string_view to) {
  CPath f(from), t(to);
  if (!f.ok || !t.ok) return kFilenameTooLong;
  {
    CleanupGuard guard;
    bool placed = false;
#ifdef __linux__
    placed = ::renameat2(AT_FDCWD, f.text, AT_FDCWD, t.text, RENAME_NOREPLACE) == 0;
    // Not every file system renames without replacing (EINVAL).
    if (!placed && errno != EINVAL && errno != ENOSYS)
      return LastError(errno == ENOENT ? t.text : nullptr);
#endif
    // A hard link is refused over an existing name everywhere. For a moment
    // both names are the file, and the signal handler removes only from.
    if (!placed) {
      if (::link(f.text, t.text) != 0) return LastError(errno == ENOENT ? t.text : nullptr);
      ::unlink(f.text);
    }
    g_temps.Forget(from, guard);
  }
  return SyncDirectoryOf(t.text);
}

std::int32_t OpenParentDirectory(std::string_view path, FileHandle& dir) {
  dir = kNoFile;
  SplitPath split(path);
  if (!split.ok()) return kFilenameTooLong;
  int fd = ::open(split.dir.text, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? kPathNotFound : LastError();
  dir = fd;
  return 0;
}

std::int32_t LockFile(FileHandle file, int timeoutSeconds) {
  struct timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    if (flock(static_cast<int>(file), LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return LastError();
    if (SecondsSince(start) >= timeoutSeconds) return kSharingViolation;
    // Polled rather than a blocking flock(): a blocking wait has no timeout.
    struct timespec pause = {0, 50 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
}

std::int32_t LockDirectory(std::string_view dir, int timeoutSeconds, FileHandle& held) {
  held = kNoFile;
  CPath d(dir.empty() ? std::string_view(".") : dir);
  if (!d.ok) return kFilenameTooLong;
  int fd = ::open(d.text, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A missing directory is a missing path, not a missing file.
  if (fd < 0) return errno == ENOENT ? kPathNotFound : LastError();
  std::int32_t err = LockFile(fd, timeoutSeconds);
  if (err != 0) {
    ::close(fd);
    return err;
  }
  held = fd;
  return 0;
}

void InstallSignalHandlers() {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  sigaction(SIGXFSZ, &ignore, nullptr);

  struct sigaction handler = {};
  handler.sa_handler = OnTerminate;
  sigemptyset(&handler.sa_mask);
  for (int sig : kCleanupSignals) sigaddset(&handler.sa_mask, sig);
  for (int sig : kCleanupSignals) {
    struct sigaction old;
    // A shell starts background jobs with SIGINT ignored; keep it so.
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &handler, nullptr);
  }
}

std::int32_t MakePrivateDir(std::string_view dir, std::string_view prefix, Str255& path) {
  path = Str255();
  CPath d(dir), p(prefix);
  if (!d.ok || !p.ok) return kFilenameTooLong;
  const char* separator = d.text[0] == '\0' || d.text[std::strlen(d.text) - 1] == '/' ? "" : "/";
  char name[1100];
  int length = std::snprintf(name, sizeof name, "%s%s%sXXXXXX", d.text, separator, p.text);
  if (length < 0 || static_cast<std::size_t>(length) > Str255::kCapacity) return kFilenameTooLong;
  if (mkdtemp(name) == nullptr) return LastError();
  path = name;
  return 0;
}

Str255 TempDirectory() {
  const char* dir = std::getenv("TMPDIR");
  if (dir == nullptr || *dir == '\0' || std::strlen(dir) > Str255::kCapacity) return Str255("/tmp");
  return Str255(dir);
}

Str255 SystemTempDirectory() { return Str255("/tmp"); }

ManualLines WhereTheManualIs() {
  return {"Manual: man listward (the run), man 5 listward (the files),",
          "man 7 listward-checks (every check and message)."};
}

void RememberPrivateDir(std::string_view path) {
  CleanupGuard guard;
  std::size_t at = 0;
  if (!path.empty() && path[0] != '/' &&
      getcwd(g_privateDir, sizeof g_privateDir - 257) != nullptr) {
    at = std::strlen(g_privateDir);
    g_privateDir[at++] = '/';
  }
  std::size_t n = std::min(path.size(), sizeof g_privateDir - at - 1);
  std::memcpy(g_privateDir + at, path.data(), n);
  g_privateDir[at + n] = '\0';
  g_privateDirSet = 1;
}

void ForgetPrivateDir() {
  CleanupGuard guard;
  g_privateDirSet = 0;
}

std::int32_t RemoveTree(std::string_view path) {
  CPath p(path);
  if (!p.ok) return kFilenameTooLong;
  return RemoveTreeAt(AT_FDCWD, p.text);
}

std::int32_t ListEntries(std::string_view dir, EntryVisitor visit, void* context) {
  CPath d(dir.empty() ? std::string_view(".") : dir);
  if (!d.ok) return kFilenameTooLong;
  int fd = ::open(d.text, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? kPathNotFound : LastError();
  DIR* listing = fdopendir(fd);
  if (listing == nullptr) {
    std::int32_t err = LastError();
    ::close(fd);
    return err;
  }
  while (struct dirent* entry = readdir(listing)) {
    const char* n = entry->d_name;
    if (std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0) continue;
    struct stat st;
    if (fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    FileInfo info;
    FillInfo(st, info);
    visit(context, n, info);
  }
  closedir(listing);
  return 0;
}

bool SameFile(std::string_view a, std::string_view b) {
  CPath pa(a), pb(b);
  struct stat sa, sb;
  return pa.ok && pb.ok && stat(pa.text, &sa) == 0 && stat(pb.text, &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::int32_t GetCurrentDir(Str255& dir) {
  char buffer[4096];
  if (getcwd(buffer, sizeof buffer) == nullptr) return LastError();
  if (std::strlen(buffer) > Str255::kCapacity) return kFilenameTooLong;
  dir = buffer;
  return 0;
}

std::int32_t ChangeDir(std::string_view path) {
  if (path.empty()) return 0;
  CPath p(path);
  if (!p.ok) return kFilenameTooLong;
  if (::chdir(p.text) != 0) {
    // A missing directory is a missing path, not a missing file.
    return errno == ENOENT ? kPathNotFound : LastError();
  }
  return 0;
}

std::int32_t UsableDirectory(std::string_view path) {
  CPath p(path);
  if (!p.ok) return kFilenameTooLong;
  struct stat st;
  if (stat(p.text, &st) != 0) return errno == ENOENT ? kPathNotFound : LastError();
  if (!S_ISDIR(st.st_mode)) return kPathNotFound;
  DIR* dir = opendir(p.text);
  if (dir == nullptr) return LastError();
  closedir(dir);
  if (access(p.text, X_OK) != 0) return LastError();
  return 0;
}

std::int32_t CanCreateIn(std::string_view dir) {
  CPath p(dir.empty() ? std::string_view(".") : dir);
  if (!p.ok) return kFilenameTooLong;
  struct stat st;
  if (stat(p.text, &st) != 0) return errno == ENOENT || errno == ENOTDIR ? kPathNotFound
                                                                           : LastError();
  if (!S_ISDIR(st.st_mode)) return kPathNotFound;
  if (access(p.text, W_OK | X_OK) != 0) return LastError();
  return 0;
}

char DirSeparator() { return '/'; }

bool IsDirSeparator(char c) { return c == '/'; }

void SplitDirectory(std::string_view path, std::string_view& dir, std::string_view& name) {
  std::size_t slash = path.rfind('/');
  dir = slash == std::string_view::npos ? std::string_view()
        : slash == 0                    ? path.substr(0, 1)
                                        : path.substr(0, slash);
  name = slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::int32_t FindLastFile(std::string_view pattern, Str255& name,
                          std::string_view exclude, const FileInfo* skip,
                          std::size_t skipCount) {
  SplitPath split(pattern);
  CPath mask(split.name);
  CPath excluded(exclude);
  if (!split.ok() || !excluded.ok) return kFilenameTooLong;
  DIR* d = opendir(split.dir.text);
  // The directory itself is missing here, which is a missing path.
  if (d == nullptr) return errno == ENOENT ? kPathNotFound : LastError();
  NewestFile newest;
  char full[1024 + 256 + 2];
  while (struct dirent* entry = readdir(d)) {
    const char* n = entry->d_name;
    if (!SearchableName(n, mask.text, excluded.text, false)) continue;
    std::snprintf(full, sizeof full, "%s/%s", split.dir.text, n);
    struct stat st;
    if (lstat(full, &st) != 0 || !S_ISREG(st.st_mode)) continue;
    FileInfo info;
    FillInfo(st, info);
    if (!SameAsAny(info, skip, skipCount)) newest.Offer(n, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  }
  closedir(d);
  if (!newest.found) return kFileNotFound;
  name = newest.name;
  return 0;
}

std::int32_t FindIgnoringCase(std::string_view path, Str255& found) {
  if (path.size() > Str255::kCapacity) return kFilenameTooLong;
  if (EntryExists(path)) {
    found = path;
    return 0;
  }
  SplitPath split(path);
  if (!split.ok()) return kFilenameTooLong;
  DIR* d = opendir(split.dir.text);
  if (d == nullptr) return errno == ENOENT ? kPathNotFound : LastError();
  NewestFile newest;
  char full[1024 + 256 + 2];
  while (struct dirent* entry = readdir(d)) {
    const char* n = entry->d_name;
    if (!EqualIgnoringCase(n, split.name.text)) continue;
    std::snprintf(full, sizeof full, "%s/%s", split.dir.text, n);
    struct stat st;
    if (lstat(full, &st) != 0 || !S_ISREG(st.st_mode)) continue;
    newest.Offer(n, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  }
  closedir(d);
  if (!newest.found) return kFileNotFound;
  found = path.substr(0, split.dirLength);
  found += newest.name;
  return 0;
}

Str255 GetEnv(std::string_view name) {
  for (char** e = environ; e && *e; ++e) {
    const char* eq = std::strchr(*e, '=');
    if (eq == nullptr || static_cast<std::size_t>(eq - *e) != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i)
      same = UpChar((*e)[i]) == UpChar(name[i]);
    if (same) return Str255(eq + 1);
  }
  return Str255();
}

std::int32_t RunCommand(std::string_view interpreter, std::string_view command,
                        std::int32_t& status, bool) {
  status = 0;
  CPath shell(interpreter.empty() ? std::string_view("/bin/sh") : interpreter);
  CPath text(command);
  if (!shell.ok || !text.ok) return kFilenameTooLong;
  std::int32_t err = ConsoleFlush();
  if (err != 0) return err;
  char dashC[] = "-c";
  char* argv[] = {shell.text, dashC, text.text, nullptr};
  // Signals this program ignores are ignored by what it starts too; a
  // command such as "zcat x | head" expects SIGPIPE to end its writer.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid;
  int rc = posix_spawnp(&pid, shell.text, nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0) return ErrorFromErrno(rc, shell.text);
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0) {
    if (errno != EINTR) return LastError();
  }
  if (WIFEXITED(wstatus)) status = WEXITSTATUS(wstatus);
  else if (WIFSIGNALED(wstatus)) status = 128 + WTERMSIG(wstatus);
  return 0;
}

std::int32_t OpenAppend(std::string_view path, FileHandle& file) {
  file = kNoFile;
  CPath p(path);
  if (!p.ok) return kFilenameTooLong;
  // O_NONBLOCK: a FIFO without a reader must not hold the run up.
  int fd = ::open(p.text, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  if (fd < 0 && errno == ENXIO) return kAccessDenied;  // a FIFO that no one reads
  if (fd < 0) return LastError(p.text);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return kAccessDenied;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  file = fd;
  return 0;
}

LocalDate Today() {
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday};
}

LocalTime Now() {
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  return {{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday},
          local.tm_hour, local.tm_min, local.tm_sec};
}

}  // namespace platform
