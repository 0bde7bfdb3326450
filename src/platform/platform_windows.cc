// Windows side of the platform layer, over kernel32 and user32.
//
// The program keeps names in the console (OEM) code page. Every name handed
// to the system is converted to the system (ANSI) code page first, and names
// the system hands back (found files, the current directory, environment
// values) are converted back, so a name typed in the console, read from the
// control file and found in a directory is one and the same text.
//
// Error numbers are GetLastError() values as they come: the program's
// numbering is the Windows one.
#include <windows.h>
// <windows.h> names ReplaceFileA so; the interface has its own.
#undef ReplaceFile

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/shared.h"

namespace platform {
namespace {

int g_argc = 0;
char** g_argv = nullptr;

char g_console[65536];  // as large as a text file's buffer
std::size_t g_consoleFill = 0;

// The program's open files. A FileHandle is an index into this table, not
// the system's handle, so that the system's handle can be let go of while
// the caller's stays valid: a file that is open cannot be replaced on
// Windows, so a run that waits for another's lock must not hold the file
// open meanwhile, and the rename that replaces a segment must first close
// this process's own reader of it.
struct OpenFile {
  bool used;
  HANDLE handle;  // INVALID_HANDLE_VALUE once let go of
  DWORD access;   // to open it again after a wait
  HANDLE lock;    // the mutex of LockFile or LockDirectory, or nullptr
  char lockName[64];
  char path[1024];  // full path, in the system's code page
};
constexpr int kMaxFiles = 64;
OpenFile g_files[kMaxFiles];

OpenFile* Record(FileHandle file) {
  if (file < 0 || file >= kMaxFiles || !g_files[file].used) return nullptr;
  return &g_files[file];
}

HANDLE AsHandle(FileHandle file) {
  OpenFile* f = Record(file);
  return f ? f->handle : INVALID_HANDLE_VALUE;
}

// Takes over handle h, opened with access from the name sysPath.
std::int32_t Remember(HANDLE h, DWORD access, const char* sysPath, FileHandle& file) {
  for (int i = 0; i < kMaxFiles; ++i) {
    OpenFile& f = g_files[i];
    if (f.used) continue;
    f.used = true;
    f.handle = h;
    f.access = access;
    f.lock = nullptr;
    f.lockName[0] = '\0';
    DWORD n = sysPath ? GetFullPathNameA(sysPath, sizeof f.path, f.path, nullptr) : 0;
    if (n == 0 || n >= sizeof f.path) f.path[0] = '\0';
    file = i;
    return 0;
  }
  CloseHandle(h);
  return kTooManyOpenFiles;
}

void LetGo(OpenFile& f) {
  if (f.handle != INVALID_HANDLE_VALUE) CloseHandle(f.handle);
  f.handle = INVALID_HANDLE_VALUE;
}

// A failure that sets no error code still fails.
std::int32_t LastError() {
  DWORD e = GetLastError();
  return e == 0 ? kGeneralFailure : static_cast<std::int32_t>(e);
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A NUL-terminated copy of a name in the system's code page. Paths longer
// than any the program stores are refused rather than cut.
struct SysPath {
  char text[1024];
  bool ok;
  explicit SysPath(std::string_view s) : ok(s.size() < sizeof text) {
    std::size_t n = ok ? s.size() : 0;
    if (n > 0) std::memcpy(text, s.data(), n);
    text[n] = '\0';
    if (n > 0) OemToCharA(text, text);  // converts in place
  }
};

// A name from the system in the program's code page.
void ToOem(char* text) {
  if (text[0] != '\0') CharToOemA(text, text);
}

// The directory part of a path as written (its separator included) and the
// name after it. "C:name" has the directory part "C:".
std::size_t DirLength(std::string_view path) {
  std::size_t n = path.size();
  while (n > 0 && !IsSeparator(path[n - 1]) && path[n - 1] != ':') --n;
  return n;
}

std::int32_t WriteAll(HANDLE handle, const char* data, std::size_t size) {
  while (size > 0) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1 << 30));
    DWORD written = 0;
    if (!WriteFile(handle, data, chunk, &written, nullptr)) return LastError();
    if (written == 0) return kGeneralFailure;
    data += written;
    size -= written;
  }
  return 0;
}

std::int64_t Ticks(const FILETIME& t) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) |
                                   t.dwLowDateTime);
}

void FillInfo(const BY_HANDLE_FILE_INFORMATION& data, DWORD type, FileInfo& info) {
  // 100-nanosecond ticks since 1601; the seconds counted from 1970 as on
  // POSIX, so that both sides give one time for one file.
  constexpr std::int64_t kTicksTo1970 = 116444736000000000LL;
  std::int64_t ticks = Ticks(data.ftLastWriteTime) - kTicksTo1970;
  std::int64_t seconds = ticks / 10000000;
  std::int64_t rest = ticks % 10000000;
  if (rest < 0) {
    rest += 10000000;
    --seconds;
  }
  info.device = data.dwVolumeSerialNumber;
  info.inode = (static_cast<std::uint64_t>(data.nFileIndexHigh) << 32) | data.nFileIndexLow;
  info.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) |
                                        data.nFileSizeLow);
  info.mtimeSeconds = seconds;
  info.mtimeNanoseconds = rest * 100;
  // Windows has no mode bits; the read-only attribute is the nearest thing.
  info.permissions = (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
  bool reparse = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  info.directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  info.link = reparse;
  info.links = data.nNumberOfLinks;
  info.regular = type == FILE_TYPE_DISK && !info.directory && !reparse &&
                 !(data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE);
}

std::int32_t InfoOf(HANDLE handle, FileInfo& info) {
  info = FileInfo();
  if (handle == INVALID_HANDLE_VALUE) return kInvalidHandle;
  BY_HANDLE_FILE_INFORMATION data;
  DWORD type = GetFileType(handle);
  if (type != FILE_TYPE_DISK) {
    // A device or a pipe: nothing of it is a file.
    info.device = type;
    return 0;
  }
  if (!GetFileInformationByHandle(handle, &data)) return LastError();
  FillInfo(data, type, info);
  return 0;
}

// Opens an entry of any kind (directories too) for its attributes only.
HANDLE OpenEntry(const char* path, bool followLinks) {
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  return CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, flags, nullptr);
}

// A candidate of a directory search; its last-write time, 100-nanosecond
// ticks, as seconds and nanoseconds, which keeps their order.
void OfferFile(NewestFile& newest, const char* name, const FILETIME& written) {
  std::int64_t ticks = Ticks(written);
  newest.Offer(name, ticks / 10000000, ticks % 10000000 * 100);
}

// Whether a name, opened as it is written, opens the file of that name.
// Another system, or an archive unpacked through "\\?\", can leave names
// that the system reads otherwise: NUL.118 or COM1.A01 is the device,
// "NET999.118." and "NET999.118 " are NET999.118, "NET999:118" is a stream
// of the file NET999.
bool TakenAsWritten(const char* name) {
  std::size_t length = std::strlen(name);
  if (length == 0 || name[length - 1] == '.' || name[length - 1] == ' ' ||
      std::strchr(name, ':') != nullptr)
    return false;
  char full[MAX_PATH];
  DWORD n = GetFullPathNameA(name, sizeof full, full, nullptr);
  return !(n > 0 && n < sizeof full && std::strncmp(full, "\\\\.\\", 4) == 0);
}

// Only plain files are ever found: no directory, volume label, device,
// link (an archive can plant one to any file), hidden or system file, nor
// a file that its name does not open.
bool PlainFile(const WIN32_FIND_DATAA& data) {
  const DWORD kNever = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                       FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT;
  return (data.dwFileAttributes & kNever) == 0 && TakenAsWritten(data.cFileName);
}

// Lists the directory part of pattern (the current directory when it has
// none). dirLength gets the length of that part as written; each entry
// arrives with its name in the program's code page. Returns 0 (also for an
// empty directory) or the error of reading it.
template <typename Visit>
std::int32_t ListDirectory(std::string_view path, std::size_t& dirLength, Visit visit) {
  dirLength = DirLength(path);
  if (path.size() - dirLength > 255) return kFilenameTooLong;
  char all[1024];
  int n = std::snprintf(all, sizeof all, "%.*s*", static_cast<int>(dirLength), path.data());
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof all) return kFilenameTooLong;
  SysPath query(all);
  if (!query.ok) return kFilenameTooLong;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(query.text, &data);
  if (find == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    // An existing directory without a single entry (a drive's empty root).
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_NO_MORE_FILES) return 0;
    // "dir\*" where dir is a file names a path that does not exist.
    if (e == ERROR_DIRECTORY || e == ERROR_INVALID_NAME) return kPathNotFound;
    return static_cast<std::int32_t>(e);
  }
  std::int32_t err = 0;
  do {
    ToOem(data.cFileName);
    visit(data);
  } while (FindNextFileA(find, &data));
  if (GetLastError() != ERROR_NO_MORE_FILES) err = LastError();
  FindClose(find);
  return err;
}

// The temporary files that Exit and the console control handler remove.
// The handler runs on a thread of its own, so the table is changed and read
// only inside the lock.
TempTable g_temps;
CRITICAL_SECTION g_tempLock;
INIT_ONCE g_tempLockOnce = INIT_ONCE_STATIC_INIT;

BOOL CALLBACK InitTempLock(PINIT_ONCE, PVOID, PVOID*) {
  InitializeCriticalSection(&g_tempLock);
  return TRUE;
}

}  // namespace

class CleanupGuard {
 public:
  CleanupGuard() {
    InitOnceExecuteOnce(&g_tempLockOnce, InitTempLock, nullptr, nullptr);
    EnterCriticalSection(&g_tempLock);
  }
  ~CleanupGuard() { LeaveCriticalSection(&g_tempLock); }
  CleanupGuard(const CleanupGuard&) = delete;
  CleanupGuard& operator=(const CleanupGuard&) = delete;
};

namespace {

void DeleteName(const char* path) { DeleteFileA(path); }

std::int32_t RemoveTreeSys(const char* path, int depth);

// The private directory of a dry run, removed like the temporary files.
char g_privateDir[1100];
bool g_privateDirSet = false;

void RemoveAllTempsLocked() {
  g_temps.RemoveAll(DeleteName);
  if (g_privateDirSet) RemoveTreeSys(g_privateDir, 0);
  g_privateDirSet = false;
}

// Ctrl-C, Ctrl-Break and closing the console window stand in for SIGINT,
// SIGQUIT and SIGHUP: the temporary files go and the run ends with the same
// codes as on POSIX. Without temporary files the system's default action follows.
// Logging off and shutting down never reach the handler of a process that
// loads user32.dll; the next run removes what such an end leaves.
//
// The handler runs on a thread of its own while the main thread goes on,
// possibly inside the C runtime's or the heap's locks. ExitProcess would run
// the DLLs' detach code, which may wait for such a lock forever; like
// _exit on POSIX, TerminateProcess ends the process without it.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  CleanupGuard guard;
  if (g_temps.Empty() && !g_privateDirSet) return FALSE;
  RemoveAllTempsLocked();
  // The POSIX codes of the signals they stand for: Ctrl-C SIGINT, Ctrl-Break
  // SIGQUIT (Ctrl-\), a closed console SIGHUP.
  UINT code = event == CTRL_C_EVENT       ? 130
              : event == CTRL_BREAK_EVENT ? 131
              : event == CTRL_CLOSE_EVENT ? 129
                                          : 143;
  TerminateProcess(GetCurrentProcess(), code);
  ExitProcess(code);  // only if the system refused to end it
}

// Six letters and digits that another run is unlikely to pick at the same
// moment; CREATE_NEW, not these, keeps the file ours.
void RandomSuffix(char out[7]) {
  // Differs between two calls of the same tick.
  static std::uint64_t counter = 0;
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  std::uint64_t x = static_cast<std::uint64_t>(now.QuadPart) ^
                    (static_cast<std::uint64_t>(GetCurrentProcessId()) << 32) ^
                    (++counter * 0x9E3779B97F4A7C15ull);
  for (int i = 0; i < 6; ++i) {
    x += 0x9E3779B97F4A7C15ull;
    std::uint64_t z = x;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    out[i] = RandomNameChar(static_cast<unsigned>((z ^ (z >> 31)) >> 40));
  }
  out[6] = '\0';
}

// Locks are named mutexes. A mutex is owned by the thread that took it and
// released when it lets go (see Close) or ends, also when it is killed, so
// a killed run never leaves anything locked.
void LockName(const char* prefix, const char* key, char (&name)[64]) {
  // FNV-1a of the key without regard to a-z case, as the file system
  // compares names.
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const char* c = key; *c; ++c) {
    hash ^= static_cast<unsigned char>(UpChar(*c));
    hash *= 0x100000001b3ull;
  }
  std::snprintf(name, sizeof name, "Global\\ListWard-%s-%016llx", prefix,
                static_cast<unsigned long long>(hash));
}

bool HeldHere(const char* name) {
  for (const OpenFile& f : g_files)
    if (f.used && f.lock != nullptr && std::strcmp(f.lockName, name) == 0) return true;
  return false;
}

// Takes the mutex name for f, waiting up to timeoutSeconds. A thread may
// take a mutex it owns again, so a second lock within this process is
// refused here as another process would be. With letGo, f's handle is
// closed while it waits and opened again by name once the lock is taken,
// since the holder may replace the file meanwhile.
std::int32_t TakeLock(OpenFile& f, const char* name, int timeoutSeconds, bool letGo) {
  if (HeldHere(name)) {
    Sleep(static_cast<DWORD>(timeoutSeconds) * 1000);
    return kSharingViolation;
  }
  HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
  if (mutex == nullptr) return LastError();
  DWORD wait = WaitForSingleObject(mutex, 0);
  if (wait == WAIT_TIMEOUT && timeoutSeconds > 0) {
    if (letGo) LetGo(f);
    wait = WaitForSingleObject(mutex, static_cast<DWORD>(timeoutSeconds) * 1000);
  }
  // Taken before the file is opened again, which sets its own.
  std::int32_t waitError = wait == WAIT_FAILED ? LastError() : 0;
  if (letGo && f.handle == INVALID_HANDLE_VALUE) {
    // Gone meanwhile: the handle stays invalid, and the caller finds that
    // out as it compares the file it holds with the file the name gives.
    f.handle = CreateFileA(f.path, f.access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  // WAIT_ABANDONED: the run that held it ended without letting go; the
  // lock is ours now.
  if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) {
    std::int32_t err = wait == WAIT_TIMEOUT ? kSharingViolation : waitError;
    CloseHandle(mutex);
    return err;
  }
  f.lock = mutex;
  std::snprintf(f.lockName, sizeof f.lockName, "%s", name);
  return 0;
}


// Removes what directory path (in the system's code page) holds, then the
// directory. A reparse point (a link or junction) is removed itself and
// never entered.
std::int32_t RemoveTreeSys(const char* path, int depth) {
  if (depth > 64) return kCantResolveName;
  char pattern[1100];
  if (std::snprintf(pattern, sizeof pattern, "%s\\*", path) >= static_cast<int>(sizeof pattern))
    return kFilenameTooLong;
  std::int32_t first = 0;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(pattern, &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const char* n = data.cFileName;
      if (std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0) continue;
      char full[1400];
      std::snprintf(full, sizeof full, "%s\\%s", path, n);
      // Read-only entries cannot be deleted as they are.
      SetFileAttributesA(full, FILE_ATTRIBUTE_NORMAL);
      std::int32_t err = 0;
      bool directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      bool reparse = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
      if (directory && !reparse) err = RemoveTreeSys(full, depth + 1);
      else if (directory) err = RemoveDirectoryA(full) ? 0 : LastError();
      else err = DeleteFileA(full) ? 0 : LastError();
      if (first == 0) first = err;
    } while (FindNextFileA(find, &data));
    FindClose(find);
  }
  if (!RemoveDirectoryA(path) && first == 0) first = LastError();
  return first;
}

}  // namespace

void SetArguments(int argc, char** argv) {
  g_argc = argc;
  g_argv = argv;
}

int ArgumentCount() { return g_argc > 1 ? g_argc - 1 : 0; }

Str255 Argument(int index) {
  if (index < 1 || index >= g_argc) return Str255();
  char text[1024];
  std::snprintf(text, sizeof text, "%s", g_argv[index]);
  ToOem(text);
  return Str255(text);
}

std::int32_t ConsoleFlush() {
  std::int32_t err = WriteAll(GetStdHandle(STD_OUTPUT_HANDLE), g_console, g_consoleFill);
  g_consoleFill = 0;
  return err;
}

std::int32_t ConsoleWrite(std::string_view text) {
  return AppendBuffered(g_console, sizeof g_console, g_consoleFill, text,
                        [] { return ConsoleFlush(); });
}

std::string_view ConsoleLineEnd() { return "\r\n"; }

std::int32_t ConsoleNewline() { return ConsoleWrite(ConsoleLineEnd()); }

std::int32_t ConsoleWriteLine(std::string_view text) {
  return AppendLineBuffered(g_console, sizeof g_console, g_consoleFill, text, ConsoleLineEnd(),
                            [] { return ConsoleFlush(); });
}

void ErrorLine(std::string_view text) {
  ConsoleFlush();
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  WriteAll(err, text.data(), text.size());
  WriteAll(err, "\r\n", 2);
}

void Exit(std::int32_t code) {
  ConsoleFlush();
  {
    CleanupGuard guard;
    RemoveAllTempsLocked();
  }
  ExitProcess(static_cast<UINT>(code));
}

std::int32_t StatPath(std::string_view path, FileInfo& info, bool followLinks) {
  info = FileInfo();
  SysPath p(path);
  if (!p.ok) return kFilenameTooLong;
  HANDLE h = OpenEntry(p.text, followLinks);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  std::int32_t err = InfoOf(h, info);
  CloseHandle(h);
  return err;
}

std::int32_t StatFile(FileHandle file, FileInfo& info) { return InfoOf(AsHandle(file), info); }

bool EntryExists(std::string_view path) {
  SysPath p(path);
  return p.ok && GetFileAttributesA(p.text) != INVALID_FILE_ATTRIBUTES;
}

std::int32_t OpenRead(std::string_view path, FileHandle& file, bool regularOnly) {
  file = kNoFile;
  SysPath p(path);
  if (!p.ok) return kFilenameTooLong;
  // FILE_SHARE_DELETE: a segment open here may still be replaced by the
  // rename that puts its new content in place.
  HANDLE h = CreateFileA(p.text, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  if (regularOnly && GetFileType(h) != FILE_TYPE_DISK) {
    // A device (NUL, CON, COM1) or a pipe.
    CloseHandle(h);
    return kAccessDenied;
  }
  return Remember(h, GENERIC_READ, p.text, file);
}

std::int32_t OpenStandardInput(FileHandle& file) {
  file = kNoFile;
  HANDLE own = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_INPUT_HANDLE), GetCurrentProcess(),
                       &own, 0, FALSE, DUPLICATE_SAME_ACCESS))
    return LastError();
  return Remember(own, GENERIC_READ, nullptr, file);
}

std::int32_t Create(std::string_view path, FileHandle& file) {
  file = kNoFile;
  SysPath p(path);
  if (!p.ok) return kFilenameTooLong;
  HANDLE h = CreateFileA(p.text, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                         nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  return Remember(h, GENERIC_READ | GENERIC_WRITE, p.text, file);
}

std::int32_t Read(FileHandle file, char* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  DWORD n = 0;
  DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1 << 30));
  if (!ReadFile(AsHandle(file), buffer, chunk, &n, nullptr)) {
    // The writer of a pipe has gone: the end of the input.
    if (GetLastError() == ERROR_BROKEN_PIPE || GetLastError() == ERROR_HANDLE_EOF) return 0;
    return LastError();
  }
  got = n;
  return 0;
}

std::int32_t Write(FileHandle file, const char* data, std::size_t size) {
  return WriteAll(AsHandle(file), data, size);
}

std::int32_t Close(FileHandle file) {
  OpenFile* f = Record(file);
  if (f == nullptr) return kInvalidHandle;
  f->used = false;
  if (f->lock != nullptr) {
    ReleaseMutex(f->lock);
    CloseHandle(f->lock);
  }
  if (f->handle != INVALID_HANDLE_VALUE && !CloseHandle(f->handle)) return LastError();
  return 0;
}

std::int32_t Erase(std::string_view path) {
  SysPath p(path);
  if (!p.ok) return kFilenameTooLong;
  if (!DeleteFileA(p.text)) return LastError();
  return 0;
}

std::int32_t Rename(std::string_view from, std::string_view to) {
  SysPath f(from), t(to);
  if (!f.ok || !t.ok) return kFilenameTooLong;
  // MoveFileExA would rename a directory too; this is for files.
  DWORD attributes = GetFileAttributesA(f.text);
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastError();
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return kAccessDenied;
  // Onto another drive the system copies the file, then removes the source.
  if (!MoveFileExA(f.text, t.text,
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH))
    return LastError();
  return 0;
}

// Links are rare on Windows and need rights to make; the program takes a
// name for the file it names.
std::int32_t ResolveLinks(std::string_view path, Str255& resolved) {
  if (path.size() > Str255::kCapacity) return kFilenameTooLong;
  resolved = path;
  return 0;
}

std::int32_t WriteAt(FileHandle file, std::int64_t offset, const char* data, std::size_t size) {
  HANDLE h = AsHandle(file);
  LARGE_INTEGER zero = {}, here, at;
  if (!SetFilePointerEx(h, zero, &here, FILE_CURRENT)) return LastError();
  at.QuadPart = offset;
  if (!SetFilePointerEx(h, at, nullptr, FILE_BEGIN)) return LastError();
  std::int32_t err = WriteAll(h, data, size);
  if (!SetFilePointerEx(h, here, nullptr, FILE_BEGIN) && err == 0) err = LastError();
  return err;
}

std::int32_t SyncFile(FileHandle file) {
  if (!FlushFileBuffers(AsHandle(file))) return LastError();
  return 0;
}

// Windows keeps no mode bits or owner to copy: a new file gets the access
// of its directory, as every file there does. The read-only attribute is
// not copied: Windows refuses to replace a read-only file (the rename fails
// with 5 and the segment stays as it was).
std::int32_t CopyAccess(FileHandle, const FileInfo&) { return 0; }
std::int32_t DefaultAccess(FileHandle) { return 0; }

std::int32_t SetModificationTime(FileHandle file, std::int64_t seconds,
                                 std::int64_t nanoseconds) {
  // FILETIME counts 100-nanosecond steps from 1601.
  ULONGLONG ticks = static_cast<ULONGLONG>(seconds + 11644473600LL) * 10000000ULL +
                    static_cast<ULONGLONG>(nanoseconds / 100);
  FILETIME written;
  written.dwLowDateTime = static_cast<DWORD>(ticks);
  written.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  if (!SetFileTime(AsHandle(file), nullptr, nullptr, &written)) return LastError();
  return 0;
}

// The temporary file is hidden by its leading dot, as on POSIX, and not by
// FILE_ATTRIBUTE_HIDDEN: the rename keeps attributes, so the new segment
// would be hidden too. FindLastFile never takes a dot name either.
std::int32_t CreateTemp(std::string_view dir, std::string_view base,
                        FileHandle& file, Str255& path) {
  file = kNoFile;
  path = Str255();
  if (dir.size() >= 700 || base.size() >= 300) return kFilenameTooLong;
  const char* separator = dir.empty() || IsSeparator(dir.back()) || dir.back() == ':' ? "" : "\\";
  CleanupGuard guard;
  TempTable::Entry* entry = g_temps.Free(guard);
  if (entry == nullptr) return kTooManyOpenFiles;
  char name[Str255::kCapacity + 1];
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[7];
    RandomSuffix(suffix);
    if (!TempName(dir, separator, base, suffix, name)) return kFilenameTooLong;
    SysPath p(name);
    // FILE_SHARE_DELETE: the console handler may remove it while it is open.
    HANDLE h = CreateFileA(p.text, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                           nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) continue;
    if (h == INVALID_HANDLE_VALUE) return LastError();
    // No longer than any path this side hands to the system.
    constexpr DWORD kRoom = sizeof SysPath::text;
    DWORD full = GetFullPathNameA(p.text, kRoom, entry->absolute, nullptr);
    FileInfo info;
    std::int32_t err = full == 0 || full >= kRoom ? kFilenameTooLong : InfoOf(h, info);
    if (err == 0) err = Remember(h, GENERIC_READ | GENERIC_WRITE, p.text, file);
    else CloseHandle(h);
    if (err != 0) {
      DeleteFileA(p.text);
      return err;
    }
    g_temps.Add(*entry, name, info.device, info.inode, guard);
    path = name;
    return 0;
  }
  return kFileExists;
}

int RemoveStaleTemps(std::string_view dir, std::string_view base) {
  if (dir.size() >= 700 || base.size() >= 300) return 0;
  const char* separator = dir.empty() || IsSeparator(dir.back()) || dir.back() == ':' ? "" : "\\";
  TempPrefix prefix(dir.size() + std::strlen(separator), base);
  char pattern[1024];
  std::snprintf(pattern, sizeof pattern, "%.*s%s*", static_cast<int>(dir.size()), dir.data(),
                separator);
  int removed = 0;
  std::size_t dirLength = 0;
  char full[1400];
  ListDirectory(pattern, dirLength, [&](const WIN32_FIND_DATAA& data) {
    if (!prefix.Begins(data.cFileName)) return;
    // Files only; a link an archive planted is not followed to its target.
    if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) return;
    std::snprintf(full, sizeof full, "%.*s%s", static_cast<int>(dirLength), pattern,
                  data.cFileName);
    FileInfo info;
    bool own = false;
    if (StatPath(full, info, false) == 0) {
      CleanupGuard guard;
      own = g_temps.Holds(info.device, info.inode, guard);
    }
    if (own) return;
    // The writer's open handle is the lock: a file another process still
    // has open cannot be opened without sharing, so only a leftover whose
    // writer is gone is removed (when this handle closes).
    SysPath p(full);
    HANDLE h = CreateFileA(p.text, DELETE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    CloseHandle(h);
    ++removed;
  });
  return removed;
}

void DiscardTemp(FileHandle file, std::string_view path) {
  if (file != kNoFile) Close(file);
  SysPath p(path);
  CleanupGuard guard;
  if (p.ok) DeleteFileA(p.text);
  g_temps.Forget(path, guard);
}

void ForgetTemp(std::string_view path) {
  CleanupGuard guard;
  g_temps.Forget(path, guard);
}

// MOVEFILE_WRITE_THROUGH returns only when the rename is on the disk, which
// is what flushing the directory does on POSIX. A file that is open cannot
// be replaced: this process's own reader of the target (the segment run
// holds the old segment open and locked until its replacement is in place)
// lets go of its handle, keeping its lock; a handle another run holds only
// for a moment before it waits for the lock is waited out.
std::int32_t ReplaceFile(std::string_view from, std::string_view to) {
  SysPath f(from), t(to);
  if (!f.ok || !t.ok) return kFilenameTooLong;
  DWORD target = GetFileAttributesA(t.text);
  if (target != INVALID_FILE_ATTRIBUTES && (target & FILE_ATTRIBUTE_DIRECTORY)) return kAccessDenied;
  char full[1024];
  DWORD n = GetFullPathNameA(t.text, sizeof full, full, nullptr);
  if (n == 0 || n >= sizeof full) return kFilenameTooLong;
  for (int attempt = 0;; ++attempt) {
    {
      // Renamed and forgotten as one step: the console handler must not
      // remove a name that is no longer the temporary file's.
      CleanupGuard guard;
      if (MoveFileExA(f.text, t.text, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        g_temps.Forget(from, guard);
        return 0;
      }
    }
    DWORD e = GetLastError();
    if ((e != ERROR_ACCESS_DENIED && e != ERROR_SHARING_VIOLATION) || attempt == 40)
      return static_cast<std::int32_t>(e);
    if (attempt == 0) {
      // The file itself, by whatever name it was opened (a short name too).
      FileInfo replaced, open;
      bool known = StatPath(to, replaced) == 0;
      for (OpenFile& o : g_files)
        if (o.used && (CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, o.path, -1, full, -1) ==
                           CSTR_EQUAL ||
                       (known && InfoOf(o.handle, open) == 0 && open.regular &&
                        SameFile(open, replaced))))
          LetGo(o);
    } else {
      Sleep(50);
    }
  }
}

std::int32_t ReplaceFile(std::string_view from, std::string_view to, FileHandle,
                         bool& renamed) {
  std::int32_t err = ReplaceFile(from, to);
  renamed = err == 0;
  return err;
}

std::string_view MessageFileExtension() { return ".MSG"; }

std::int32_t PlaceNewFile(std::string_view from, std::string_view to) {
  SysPath f(from), t(to);
  if (!f.ok || !t.ok) return kFilenameTooLong;
  CleanupGuard guard;
  if (!MoveFileExA(f.text, t.text, MOVEFILE_WRITE_THROUGH)) {
    DWORD e = GetLastError();
    return e == ERROR_ALREADY_EXISTS ? kFileExists : static_cast<std::int32_t>(e);
  }
  g_temps.Forget(from, guard);
  return 0;
}

std::int32_t OpenParentDirectory(std::string_view, FileHandle& dir) {
  dir = kNoFile;
  return 0;
}

std::int32_t LockFile(FileHandle file, int timeoutSeconds) {
  OpenFile* f = Record(file);
  if (f == nullptr || f->handle == INVALID_HANDLE_VALUE) return kInvalidHandle;
  if (f->lock != nullptr) return 0;
  // The lock goes with the path the system itself gives the open file, so
  // that a short name, a substituted drive or another case of a letter
  // beyond a-z locks the same file as its long name does. The path, not the
  // file index: a run that waited must be excluded from the file that
  // replaced the one it waited for, as well.
  char key[1024];
  DWORD n = GetFinalPathNameByHandleA(f->handle, key, sizeof key,
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n == 0 || n >= sizeof key) std::snprintf(key, sizeof key, "%s", f->path);
  CharUpperBuffA(key, static_cast<DWORD>(std::strlen(key)));
  char name[64];
  LockName("file", key, name);
  return TakeLock(*f, name, timeoutSeconds, true);
}

// Byte-range locks do not work on directories, and a lock named after the
// directory's volume and file index holds for every spelling of its path.
std::int32_t LockDirectory(std::string_view dir, int timeoutSeconds, FileHandle& held) {
  held = kNoFile;
  SysPath d(dir.empty() ? std::string_view(".") : dir);
  if (!d.ok) return kFilenameTooLong;
  HANDLE h = OpenEntry(d.text, true);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND ? kPathNotFound : static_cast<std::int32_t>(e);
  }
  BY_HANDLE_FILE_INFORMATION data;
  BOOL known = GetFileInformationByHandle(h, &data);
  std::int32_t err = known ? 0 : LastError();
  CloseHandle(h);
  if (err != 0) return err;
  if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return kPathNotFound;
  char key[40], name[64];
  std::snprintf(key, sizeof key, "%08lx-%08lx%08lx",
                static_cast<unsigned long>(data.dwVolumeSerialNumber),
                static_cast<unsigned long>(data.nFileIndexHigh),
                static_cast<unsigned long>(data.nFileIndexLow));
  LockName("dir", key, name);
  FileHandle slot;
  err = Remember(INVALID_HANDLE_VALUE, 0, nullptr, slot);
  if (err != 0) return err;
  err = TakeLock(g_files[slot], name, timeoutSeconds, false);
  if (err != 0) {
    g_files[slot].used = false;
    return err;
  }
  held = slot;
  return 0;
}

void InstallSignalHandlers() {
  // A process started with Ctrl-C ignored (CREATE_NEW_PROCESS_GROUP) keeps
  // ignoring it: the system then calls no handler for it.
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

// Windows has no mode bits: the directory gets the access of the one that
// holds it.
std::int32_t MakePrivateDir(std::string_view dir, std::string_view prefix, Str255& path) {
  path = Str255();
  if (dir.size() >= 700 || prefix.size() >= 100) return kFilenameTooLong;
  const char* separator = dir.empty() || IsSeparator(dir.back()) || dir.back() == ':' ? "" : "\\";
  char name[1100];
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[7];
    RandomSuffix(suffix);
    int length = std::snprintf(name, sizeof name, "%.*s%s%.*s%s", static_cast<int>(dir.size()),
                               dir.data(), separator, static_cast<int>(prefix.size()),
                               prefix.data(), suffix);
    if (length < 0 || static_cast<std::size_t>(length) > Str255::kCapacity) return kFilenameTooLong;
    SysPath p(name);
    if (CreateDirectoryA(p.text, nullptr)) {
      path = name;
      return 0;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) return LastError();
  }
  return kFileExists;
}

Str255 TempDirectory() {
  char dir[MAX_PATH + 1];
  DWORD n = GetTempPathA(sizeof dir, dir);
  if (n == 0 || n > Str255::kCapacity) return Str255(".");
  ToOem(dir);
  return Str255(dir);
}

ManualLines WhereTheManualIs() {
  return {"Manual, beside listward.exe: listward.1.html (the run), listward.5.html",
          "(the files), listward-checks.7.html (every check and message)."};
}

Str255 SystemTempDirectory() {
  char dir[MAX_PATH + 1];
  UINT n = GetWindowsDirectoryA(dir, sizeof dir);
  if (n == 0 || n + 5 > Str255::kCapacity) return Str255(".");
  ToOem(dir);
  Str255 out(dir);
  if (!IsSeparator(out.Last())) out += '\\';
  out += "Temp";
  return out;
}

void RememberPrivateDir(std::string_view path) {
  SysPath p(path);
  CleanupGuard guard;
  g_privateDirSet = p.ok && GetFullPathNameA(p.text, sizeof g_privateDir, g_privateDir,
                                               nullptr) - 1 < sizeof g_privateDir - 1;
}

void ForgetPrivateDir() {
  CleanupGuard guard;
  g_privateDirSet = false;
}

std::int32_t RemoveTree(std::string_view path) {
  SysPath p(path);
  if (!p.ok) return kFilenameTooLong;
  return RemoveTreeSys(p.text, 0);
}

std::int32_t ListEntries(std::string_view dir, EntryVisitor visit, void* context) {
  if (dir.size() >= 700) return kFilenameTooLong;
  char pattern[1024];
  const char* separator = dir.empty() || IsSeparator(dir.back()) || dir.back() == ':' ? "" : "\\";
  std::snprintf(pattern, sizeof pattern, "%.*s%s*", static_cast<int>(dir.size()), dir.data(),
                separator);
  std::size_t dirLength = 0;
  char full[1400];
  return ListDirectory(pattern, dirLength, [&](const WIN32_FIND_DATAA& data) {
    const char* n = data.cFileName;
    if (std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0) return;
    std::snprintf(full, sizeof full, "%.*s%s", static_cast<int>(dirLength), pattern, n);
    FileInfo info;
    if (StatPath(full, info, false) != 0) return;
    visit(context, n, info);
  });
}

bool SameFile(std::string_view a, std::string_view b) {
  FileInfo ia, ib;
  return StatPath(a, ia) == 0 && StatPath(b, ib) == 0 && SameFile(ia, ib);
}

std::int32_t GetCurrentDir(Str255& dir) {
  char buffer[1024];
  DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
  if (n == 0) return LastError();
  if (n >= sizeof buffer || n > Str255::kCapacity) return kFilenameTooLong;
  ToOem(buffer);
  dir = buffer;
  return 0;
}

std::int32_t ChangeDir(std::string_view path) {
  if (path.empty()) return 0;
  SysPath p(path);
  if (!p.ok) return kFilenameTooLong;
  if (!SetCurrentDirectoryA(p.text)) {
    DWORD e = GetLastError();
    // A missing directory, or a file where one was expected, is a missing
    // path, not a missing file.
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_DIRECTORY) return kPathNotFound;
    return static_cast<std::int32_t>(e);
  }
  return 0;
}

namespace {

// 0 when path names a directory; kPathNotFound when it is missing or
// something else, or the error of looking.
std::int32_t IsDirectoryPath(std::string_view path) {
  SysPath p(path);
  if (!p.ok) return kFilenameTooLong;
  DWORD attributes = GetFileAttributesA(p.text);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND || e == ERROR_INVALID_NAME)
      return kPathNotFound;
    return static_cast<std::int32_t>(e);
  }
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ? kPathNotFound : 0;
}

}  // namespace

std::int32_t UsableDirectory(std::string_view path) {
  if (std::int32_t err = IsDirectoryPath(path); err != 0) return err;
  Str255 listed(path);
  if (listed.Empty() || !IsSeparator(listed.Last())) listed += '\\';
  std::size_t dirLength;
  return ListDirectory(listed.View(), dirLength, [](const WIN32_FIND_DATAA&) {});
}

// The read-only attribute of a directory does not keep files from being
// created in it: only a missing directory is foreseen.
std::int32_t CanCreateIn(std::string_view dir) {
  return IsDirectoryPath(dir.empty() ? std::string_view(".") : dir);
}

char DirSeparator() { return '\\'; }

bool IsDirSeparator(char c) { return IsSeparator(c); }

void SplitDirectory(std::string_view path, std::string_view& dir, std::string_view& name) {
  // A drive letter's colon ends a directory part ("D:NET999.RPT"): left in
  // the name, it would make a file made beside it a stream of a file ".D".
  const std::size_t length = DirLength(path);
  name = path.substr(length);
  const bool root = length == 1 || (length > 0 && path[length - 1] == ':') ||
                    (length > 1 && path[length - 2] == ':');
  dir = path.substr(0, length == 0 || root ? length : length - 1);
}

std::int32_t FindLastFile(std::string_view pattern, Str255& name, std::string_view exclude,
                          const FileInfo* skip, std::size_t skipCount) {
  std::size_t dirLength = DirLength(pattern);
  if (pattern.size() >= 1024 || exclude.size() >= 256) return kFilenameTooLong;
  char mask[256], excluded[256], full[1400];
  std::snprintf(mask, sizeof mask, "%.*s", static_cast<int>(pattern.size() - dirLength),
                pattern.data() + dirLength);
  std::snprintf(excluded, sizeof excluded, "%.*s", static_cast<int>(exclude.size()), exclude.data());
  NewestFile newest;
  std::int32_t err = ListDirectory(pattern, dirLength, [&](const WIN32_FIND_DATAA& data) {
    const char* n = data.cFileName;
    // Matched here, not by the system: its wildcards also match the short
    // 8.3 aliases and treat "?" and "*.*" their own way, so the same
    // pattern would take another file than on POSIX.
    if (!SearchableName(n, mask, excluded, true) || !PlainFile(data)) return;
    if (skipCount > 0) {
      std::snprintf(full, sizeof full, "%.*s%s", static_cast<int>(dirLength), pattern.data(), n);
      FileInfo info;
      if (StatPath(full, info) != 0 || SameAsAny(info, skip, skipCount)) return;
    }
    OfferFile(newest, n, data.ftLastWriteTime);
  });
  if (err != 0) return err;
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
  std::size_t dirLength = DirLength(path);
  std::string_view wanted = path.substr(dirLength);
  NewestFile newest;
  std::int32_t err = ListDirectory(path, dirLength, [&](const WIN32_FIND_DATAA& data) {
    const char* n = data.cFileName;
    if (!EqualIgnoringCase(n, wanted)) return;
    if (data.dwFileAttributes &
        (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT))
      return;
    OfferFile(newest, n, data.ftLastWriteTime);
  });
  if (err != 0) return err;
  if (!newest.found) return kFileNotFound;
  found = path.substr(0, dirLength);
  found += newest.name;
  return 0;
}

Str255 GetEnv(std::string_view name) {
  SysPath n(name);
  char value[1024];
  if (!n.ok) return Str255();
  DWORD length = GetEnvironmentVariableA(n.text, value, sizeof value);
  if (length == 0 || length >= sizeof value) return Str255();
  ToOem(value);
  return Str255(value);
}

std::int32_t RunCommand(std::string_view interpreter, std::string_view command,
                        std::int32_t& status, bool searchCurrentDir) {
  status = 0;
  std::string_view shell = interpreter;
  char system[MAX_PATH + 16];
  if (shell.empty()) {
    // By its full name: a bare "cmd.exe" is looked for in the program's and
    // the current directory before the system's, where an unpacked archive
    // could have put one.
    UINT n = GetSystemDirectoryA(system, MAX_PATH);
    if (n == 0) return LastError();
    if (n >= MAX_PATH) return kFilenameTooLong;
    std::strcat(system, "\\cmd.exe");
    ToOem(system);  // the whole line is converted below
    shell = system;
  }
  char line[2048];
  int length = std::snprintf(line, sizeof line, "\"%.*s\" /C %.*s", static_cast<int>(shell.size()),
                             shell.data(), static_cast<int>(command.size()), command.data());
  if (length < 0 || static_cast<std::size_t>(length) >= 1024) return kFilenameTooLong;
  SysPath text(std::string_view(line, static_cast<std::size_t>(length)));
  std::int32_t err = ConsoleFlush();
  if (err != 0) return err;
  STARTUPINFOA start = {};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION child;
  // The child inherits this process's environment, so the variable is set
  // here for the moment of its start (unless it is set already) and then
  // removed again.
  constexpr const char* kNoCurrentDir = "NoDefaultCurrentDirectoryInExePath";
  const bool setHere =
      !searchCurrentDir && GetEnvironmentVariableA(kNoCurrentDir, nullptr, 0) == 0;
  if (setHere) SetEnvironmentVariableA(kNoCurrentDir, "1");
  // Handles are inherited so the command writes to this console or pipe;
  // the program's own files and locks are opened uninheritable.
  BOOL started = CreateProcessA(nullptr, text.text, nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                &start, &child);
  err = started ? 0 : LastError();
  if (setHere) SetEnvironmentVariableA(kNoCurrentDir, nullptr);
  if (!started) return err;
  CloseHandle(child.hThread);
  err = WaitForSingleObject(child.hProcess, INFINITE) == WAIT_FAILED ? LastError() : 0;
  DWORD code = 0;
  if (err == 0 && !GetExitCodeProcess(child.hProcess, &code)) err = LastError();
  CloseHandle(child.hProcess);
  if (err != 0) return err;
  status = static_cast<std::int32_t>(code);
  return 0;
}

std::int32_t OpenAppend(std::string_view path, FileHandle& file) {
  file = kNoFile;
  SysPath p(path);
  if (!p.ok) return kFilenameTooLong;
  // FILE_APPEND_DATA alone: the system puts every write at the end.
  HANDLE h = CreateFileA(p.text, FILE_APPEND_DATA,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return kAccessDenied;
  }
  return Remember(h, FILE_APPEND_DATA, p.text, file);
}

LocalDate Today() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return {now.wYear, now.wMonth, now.wDay, now.wDayOfWeek};
}

LocalTime Now() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return {{now.wYear, now.wMonth, now.wDay, now.wDayOfWeek}, now.wHour, now.wMinute, now.wSecond};
}

}  // namespace platform
