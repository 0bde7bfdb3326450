// The operating-system services the program needs, behind one interface.
// Each system has one implementation file; nothing above this folder sees a
// native handle or a native error code.
//
// Every operation that can fail returns 0 or the program's error number.
// The numbers are the DOS/Windows ones on every system, so that messages and
// exit codes read the same everywhere; each side maps its native codes in
// one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/text.h"

namespace platform {

// Error numbers of the program (the DOS/Windows numbering).
// POSIX side: ENOENT gives kFileNotFound when the file's directory exists and
// kPathNotFound when it does not; ENOTDIR kPathNotFound; EACCES, EPERM and
// EISDIR kAccessDenied; EMFILE and ENFILE kTooManyOpenFiles; EBADF
// kInvalidHandle; ENOMEM kNotEnoughMemory; EROFS kWriteProtect; EXDEV
// kNotSameDevice; EIO kGeneralFailure; EBUSY kSharingViolation; EEXIST
// kFileExists; EINVAL kInvalidParameter; ENOSPC and EDQUOT kDiskFull;
// ENAMETOOLONG kFilenameTooLong; ENOTEMPTY kDirNotEmpty; ELOOP
// kCantResolveName; E2BIG kArgumentsTooLong; ENOEXEC kBadExeFormat; EPIPE
// kBrokenPipe; EFBIG kFileTooLarge; ENOLCK kLockFailed; any other errno e
// gives kOtherBase + e.
enum : std::int32_t {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kNotEnoughMemory = 8,
  kNotSameDevice = 17,
  kNoMoreFiles = 18,
  kWriteProtect = 19,
  kGeneralFailure = 31,
  kSharingViolation = 32,
  kFileExists = 80,
  kInvalidParameter = 87,
  kBrokenPipe = 109,
  kDiskFull = 112,
  kDirNotEmpty = 145,
  kLockFailed = 167,
  kArgumentsTooLong = 160,
  kBadExeFormat = 193,
  kFileTooLarge = 223,
  kFilenameTooLong = 206,
  kCantResolveName = 1921,
  kOtherBase = 10000,
};

// Opaque to callers; the side stores whatever its system hands out.
using FileHandle = std::intptr_t;
constexpr FileHandle kNoFile = -1;

// Remembers the command line; main() calls it before anything else.
void SetArguments(int argc, char** argv);
// The number of arguments after the program's name.
int ArgumentCount();
// Argument index (1 = the first after the program's name).
Str255 Argument(int index);

// Console output, buffered; Flush() hands it to the system. A failed write
// shows as the result of the write or flush that notices it.
// ConsoleNewline() is the line end of the system's console (LF on POSIX,
// CR LF on Windows).
std::int32_t ConsoleWrite(std::string_view text);
std::int32_t ConsoleNewline();
// The line end ConsoleNewline() writes, for text that holds whole lines.
std::string_view ConsoleLineEnd();
// ConsoleWrite(text) and ConsoleNewline() in one call: a run with many
// findings writes such a line for each.
std::int32_t ConsoleWriteLine(std::string_view text);
std::int32_t ConsoleFlush();
// One line on the standard error stream, console output flushed first.
void ErrorLine(std::string_view text);
// Flushes the console (ignoring failure), removes the temporary files of
// CreateTemp still remembered (a run that ends on an error leaves no
// half-written file behind) and ends the program.
[[noreturn]] void Exit(std::int32_t code);

// What the program needs to know of a file. Times at full resolution.
struct FileInfo {
  std::uint64_t device = 0, inode = 0;
  std::int64_t size = 0;
  std::int64_t mtimeSeconds = 0;
  std::int64_t mtimeNanoseconds = 0;
  std::uint32_t permissions = 0;        // the 0777 bits
  std::uint32_t owner = 0, group = 0;
  std::uint32_t links = 0;              // names the file has (hard links)
  bool regular = false, directory = false, link = false;  // link only when not followed
};
// The entry path names; with followLinks false a symbolic link describes
// itself (link true) rather than its target.
std::int32_t StatPath(std::string_view path, FileInfo& info, bool followLinks = true);
std::int32_t StatFile(FileHandle file, FileInfo& info);
// Same device and inode: one file, whatever names led to it.
inline bool SameFile(const FileInfo& a, const FileInfo& b) {
  return a.device == b.device && a.inode == b.inode;
}
// Same device, inode, size and modification time (full resolution): nobody
// replaced or wrote the file between the two looks.
inline bool Unchanged(const FileInfo& a, const FileInfo& b) {
  return SameFile(a, b) && a.size == b.size && a.mtimeSeconds == b.mtimeSeconds &&
         a.mtimeNanoseconds == b.mtimeNanoseconds;
}
// True when a directory entry of that name exists. Links are not followed,
// so a dangling link exists.
bool EntryExists(std::string_view path);

// Files. OpenRead opens an existing file; Create creates or empties one.
// Read gives got = 0 at the end of the file.
// OpenRead refuses a directory with kAccessDenied. With regularOnly, anything
// but a regular file (FIFO, device, directory, socket) gives kAccessDenied at
// once, never blocking on a FIFO without writer or a device; the handle then
// reads normally (blocking).
std::int32_t OpenRead(std::string_view path, FileHandle& file, bool regularOnly = false);
std::int32_t Create(std::string_view path, FileHandle& file);
// A handle of its own on the program's standard input, for Read (the end
// of a pipe is the end of the input) and Close; closing it leaves standard
// input itself open.
std::int32_t OpenStandardInput(FileHandle& file);
std::int32_t Read(FileHandle file, char* buffer, std::size_t size, std::size_t& got);
std::int32_t Write(FileHandle file, const char* data, std::size_t size);
std::int32_t Close(FileHandle file);
std::int32_t Erase(std::string_view path);
// Renames or moves a file, also into another directory and onto another
// file system (there: copied, flushed, then the source removed). An existing
// target is replaced.
std::int32_t Rename(std::string_view from, std::string_view to);

// The path with every symbolic link of its last component resolved: the
// file a literal name stands for, through chains of links, relative targets
// taken from the directory of the link that holds them. The path itself when
// it names no link (also when nothing of that name exists); a dangling link
// gives its missing target. Links in the directory part stay as written:
// they do not change the directory that holds the file. kFilenameTooLong
// when the result does not fit, kCantResolveName for a loop of links.
// Windows gives the path as it is.
std::int32_t ResolveLinks(std::string_view path, Str255& resolved);

// Writes at an offset, leaving the file position as it was (used to put a
// value into a part of the file written earlier).
std::int32_t WriteAt(FileHandle file, std::int64_t offset, const char* data, std::size_t size);
// Flushes the file's data to the disk; only then does a rename that puts it
// in place survive a power cut with its content.
std::int32_t SyncFile(FileHandle file);
// Gives file the permission bits of info, and its owner and group where the
// system allows it (a refused change of owner or group is not an error).
// Windows has neither to give: there this and DefaultAccess do nothing.
std::int32_t CopyAccess(FileHandle file, const FileInfo& info);
// Gives file the permissions of a newly created file (0666 less the umask).
std::int32_t DefaultAccess(FileHandle file);
// Sets the file's modification time (the access time stays as it is): a
// file copied out of an archive keeps the time the newest-file rule reads.
std::int32_t SetModificationTime(FileHandle file, std::int64_t seconds,
                                 std::int64_t nanoseconds);

// Temporary files for rewriting a file in one step: written in full beside
// the file, then renamed over it (ReplaceFile), so the file holds its old or
// its new content and never a part.
//
// CreateTemp creates a new, empty file exclusively (mode 0600) with a unique
// hidden name in directory dir (empty: the current directory):
// "<dir>/.<base>.lw-<6 random letters/digits>", trying other names while one
// exists. base is a file name without directory, cut so that the whole path
// stays within 255 characters: a name of 245 to 255 characters can be
// rewritten too. path gets the name created.
// The file stays locked until it is closed (see RemoveStaleTemps).
// The file is remembered for the signal handler (see InstallSignalHandlers)
// until ForgetTemp, DiscardTemp or ReplaceFile; at most 8 at once, more give
// kTooManyOpenFiles.
std::int32_t CreateTemp(std::string_view dir, std::string_view base,
                        FileHandle& file, Str255& path);
// Removes the files of dir named ".<base>.lw-*" (base cut as CreateTemp
// cuts it) that killed runs left: regular files and dangling links only,
// never directories or anything else,
// nor a temporary file this process remembers, nor one that another live
// process still holds (CreateTemp's file is locked while it is open: POSIX
// an flock() lock, Windows the open handle itself). Returns the number
// removed; a file that cannot be removed is left without a word.
int RemoveStaleTemps(std::string_view dir, std::string_view base);
// Closes file (unless kNoFile), removes the temporary file path and forgets it.
void DiscardTemp(FileHandle file, std::string_view path);
// Forgets a temporary file without removing it.
void ForgetTemp(std::string_view path);
// Renames from over to, both in one directory, so that to is replaced in one
// step; forgets from as a temporary file; then flushes the directory that
// holds to, so that the new name survives a power cut. A failed rename
// leaves both files as they were and from still remembered. A file system
// that cannot flush a directory is taken as having done it. Windows cannot
// replace a file that is open: there this process's own handles of to are
// closed first (reading them fails afterwards; their locks stay until they
// are closed).
std::int32_t ReplaceFile(std::string_view from, std::string_view to);
// The same, flushing directory dir (of OpenParentDirectory, opened before
// anything was renamed) rather than opening it after the rename. renamed
// tells whether the rename was done, so that a failure after it is not
// taken for a failed rename.
std::int32_t ReplaceFile(std::string_view from, std::string_view to, FileHandle dir,
                         bool& renamed);
// Puts the temporary file from (of CreateTemp) at the free name to, in the
// same directory, and never over anything: kFileExists when an entry named
// to exists, from then still there and remembered. On success from is
// forgotten as a temporary file and the directory is flushed, as
// ReplaceFile does. POSIX renames without replacing where the file system
// can, else links and then removes from; Windows moves without
// MOVEFILE_REPLACE_EXISTING.
std::int32_t PlaceNewFile(std::string_view from, std::string_view to);
// The extension of stored netmail messages as the system's tossers look for
// them: ".msg" on POSIX, where letter case counts, ".MSG" on Windows.
std::string_view MessageFileExtension();
// Opens the directory that holds path, for ReplaceFile to flush; kNoFile
// where the system needs none (Windows, whose rename is written through).
// Closed with Close.
std::int32_t OpenParentDirectory(std::string_view path, FileHandle& dir);

// Exclusive advisory lock on an open file, shared with every process that
// locks the same file this way. Waits up to timeoutSeconds (0: one try),
// then gives kSharingViolation. Released when the file is closed. Windows
// locks the file's path as the system names the open file (one lock for
// every spelling of the path), and closes the handle while it waits (so the
// holder can replace the file) and opens the path again after: the handle
// may then be another file than before, or invalid if none is left.
std::int32_t LockFile(FileHandle file, int timeoutSeconds);
// Opens directory dir ("." or empty for the current one) and locks it as
// LockFile does; held gets the handle, which stays open and locked until it
// is closed (kNoFile on failure). kPathNotFound when dir does not exist.
std::int32_t LockDirectory(std::string_view dir, int timeoutSeconds, FileHandle& held);

// SIGPIPE and SIGXFSZ are ignored, so a closed pipe or a file-size limit is
// a write error with its number rather than a silent death. SIGTERM,
// SIGINT, SIGHUP and SIGQUIT: while temporary files of CreateTemp are
// remembered they are all removed and the process ends with exit code 128 +
// the signal (143, 130, 129, 131); when none is, the signal has its default
// action. Windows: Ctrl-C gives 130, Ctrl-Break 131, closing the console
// window 129. A signal that was ignored
// when the program started (SIGINT of a background job) stays ignored.
// Commands of RunCommand start with SIGPIPE and SIGXFSZ at their defaults.
void InstallSignalHandlers();

// Private directories, where an unpack command leaves what it unpacks
// before anything of it is taken.
//
// MakePrivateDir creates a new directory in dir (empty: the current one),
// named prefix and 6 random letters/digits, that only this user may enter
// (mode 0700); path gets dir, a separator where needed, and the name.
std::int32_t MakePrivateDir(std::string_view dir, std::string_view prefix, Str255& path);
// Removes directory path and everything it holds, however deep: POSIX goes
// down and up through descriptors, holding two at a time, so no path grows
// past the system's limit. A symbolic link in it is removed, never
// followed; subdirectories that deny access are opened up first, since they
// are the run's own. The first error is returned.
std::int32_t RemoveTree(std::string_view path);
// Calls visit for every entry of directory dir (empty: the current one)
// but "." and "..", in the file system's order, with its name and what
// StatPath without following links says of it. Returns 0 or the error of
// reading the directory.
using EntryVisitor = void (*)(void* context, std::string_view name, const FileInfo& info);
std::int32_t ListEntries(std::string_view dir, EntryVisitor visit, void* context);
// Where temporary directories go: TMPDIR (/tmp when it is not set) on
// POSIX, the user's temporary directory on Windows.
Str255 TempDirectory();
// The system's own temporary directory, for when TempDirectory() is no
// use: /tmp on POSIX, the Temp folder of the Windows directory.
Str255 SystemTempDirectory();
// Remembers one private directory (made absolute now) that Exit, SIGTERM
// and SIGINT remove with all it holds, as they remove temporary files,
// until ForgetPrivateDir.
void RememberPrivateDir(std::string_view path);
void ForgetPrivateDir();

// True when both paths name one existing file (through any links or other
// spellings of the path).
bool SameFile(std::string_view a, std::string_view b);

// The current directory, without a trailing separator unless it is a root.
std::int32_t GetCurrentDir(Str255& dir);
// Makes path current; the empty path changes nothing and succeeds.
std::int32_t ChangeDir(std::string_view path);
// 0 when path is a directory whose entries can be listed and opened;
// kPathNotFound when it is missing or not a directory, else the error of
// listing or entering it (kAccessDenied without permission).
std::int32_t UsableDirectory(std::string_view path);
// Where the manual is, in the words of the system's users, as the two
// lines that end --help: the man commands on POSIX, the HTML pages that
// come beside the program on Windows.
struct ManualLines {
  std::string_view first, second;
};
ManualLines WhereTheManualIs();

// 0 when new files may be created in the directory dir (empty: the current
// one); kPathNotFound when it is missing or not a directory, else the error
// a creation would meet (kAccessDenied, kWriteProtect). Creates nothing.
std::int32_t CanCreateIn(std::string_view dir);
// The character that ends a directory part of a path ("/" on POSIX, "\" on
// Windows).
char DirSeparator();
// Whether c ends a directory part: DirSeparator(), and "/" on Windows too.
bool IsDirSeparator(char c);
// The directory that holds the last component of path, and that component.
// dir is empty when path has no directory part, and has no separator at its
// end unless it is a root ("/"; on Windows also "\", "D:\" and the drive's
// current directory "D:", whose colon ends a directory part there).
void SplitDirectory(std::string_view path, std::string_view& dir, std::string_view& name);

// Searches the directory part of pattern (the current directory when it has
// none) for regular files whose name matches the last part, "*" and "?"
// matching without regard to a-z case. Never found: symbolic links (an
// archive can plant a link to any file), hidden files (a name beginning with
// "."; on Windows also hidden and system files, and names that open
// something else, such as NUL.118 or a name ending in a dot or blank), the name "NLSEGtmp.$$$" (an older version's temporary file,
// possibly the only copy of a segment), directories and other non-regular
// files, names that also match the non-empty mask exclude, and files that
// are the same file as one of skip[0..skipCount). Matches are ordered by
// modification time at full resolution, equal times by name (a-z
// upper-cased, then byte by byte); name gets the last (the newest), without
// directory. Returns 0, or kFileNotFound when nothing matches, or the error
// of reading the directory.
std::int32_t FindLastFile(std::string_view pattern, Str255& name,
                          std::string_view exclude = {},
                          const FileInfo* skip = nullptr, std::size_t skipCount = 0);

// The file a name stands for when no directory entry of that name exists as
// written (the names of received files come in either letter case): the last
// path component is compared without regard to a-z case with the entries of
// its directory (as written; the current one when there is no directory
// part). Candidates are regular files, never links; of several the newest by
// modification time, equal times the last by name. found gets the directory
// part as written followed by the found name. When an entry of the name as
// written exists (a dangling link counts), found = path and 0 is returned.
// kFileNotFound when nothing fits, kPathNotFound when the directory does not
// exist.
std::int32_t FindIgnoringCase(std::string_view path, Str255& found);

// The rule by which FindLastFile and FindIgnoringCase choose among the files
// that fit, one for both systems (choose.cc): the newest by modification
// time at full resolution, equal times the last by name (CompareFileNames).
// Each side offers what its directory listing yields, the time as seconds
// and nanoseconds.
struct NewestFile {
  char name[256] = "";
  std::int64_t seconds = 0, nanoseconds = 0;
  bool found = false;
  void Offer(const char* candidate, std::int64_t seconds, std::int64_t nanoseconds);
  // Whether a is chosen before b by that rule.
  static bool Later(const char* a, std::int64_t aSeconds, std::int64_t aNanoseconds,
                    const char* b, std::int64_t bSeconds, std::int64_t bNanoseconds);
};

// Value of an environment variable, the name compared without regard to
// a-z case; empty when it is not set.
Str255 GetEnv(std::string_view name);

// Runs command through the interpreter (POSIX: "<interpreter> -c <command>",
// /bin/sh when interpreter is empty; Windows: "\"<interpreter>\" /C <command>",
// the system directory's cmd.exe when interpreter is empty),
// sharing the console, environment and current directory, and waits for it.
// Returns 0 when it could be started, with its exit status in status (a
// command killed by a signal gives 128 + the signal), else the error number.
// With searchCurrentDir false a bare command name is not looked for in the
// current directory: Windows' interpreter looks there before the PATH
// unless told not to (NoDefaultCurrentDirectoryInExePath in the command's
// environment), and the unpack command runs where received files land. The
// POSIX shell looks there only when PATH says so; that side ignores it.
std::int32_t RunCommand(std::string_view interpreter, std::string_view command,
                        std::int32_t& status, bool searchCurrentDir = true);

struct LocalDate {
  std::int32_t year, month, day;
  std::int32_t weekday;  // 0 = Sunday
};
LocalDate Today();
// The local date and time of day of now, to the second.
struct LocalTime {
  LocalDate date;
  std::int32_t hour, minute, second;
};
LocalTime Now();

// Opens a regular file for appending, creating it when missing: every
// write lands at its end, also while other processes append to it, so one
// write is never mixed with another's. Anything but a regular file (a FIFO,
// a device) is refused with kAccessDenied, never waited for.
std::int32_t OpenAppend(std::string_view path, FileHandle& file);

}  // namespace platform
