// The I/O layer every other folder writes and reads through: the
// file-result convention, text files and the console. It sits on text/ and
// platform/ only, so any folder may include it without reaching up into the
// program's main sequence.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "platform/platform.h"
#include "text/text.h"

// ---- File results ----------------------------------------------------------

// Every file operation returns 0 or the system's error number; a caller that
// handles the failure keeps that number in a local for its message.

// One line on standard error, its pieces one after the other, whatever
// its length; console output is flushed first.
void ErrorLine(std::initializer_list<std::string_view> parts);

// Unchecked operations: a non-zero result ends the program at once, after one
// line on standard error naming the operation, the file and the error
// number, with that number as exit code (255 when it does not fit).
[[noreturn]] void UncheckedFailed(std::int32_t result, std::string_view operation,
                                  std::string_view file);
// Inline: every line read and written goes through here, and only the test
// for 0 belongs on that path.
inline void Unchecked(std::int32_t result, std::string_view operation,
                      std::string_view file) {
  if (result != 0) [[unlikely]] UncheckedFailed(result, operation, file);
}

// Ends the program when a lock on path cannot be taken: held by another
// run for the whole wait (kSharingViolation), "! Another ListWard run is
// using <path> - exiting..." and exit code 32; any other failure (a file
// system without locks, a directory that cannot be read) "! Unable to lock
// <path> - error <n> - exiting..." and exit code n (255 when it does not
// fit).
[[noreturn]] void LockFailed(std::string_view path, std::int32_t error);

// ---- Text files ------------------------------------------------------------
// Reading: a line ends at LF, every CR is dropped, 255 characters are kept
// and the rest of a longer line is skipped, a Ctrl-Z ends the file. A UTF-8
// byte-order mark (EF BB BF) as the file's first three bytes is dropped.
// Writing: every line ends with CR LF; no Ctrl-Z is ever written. Writes are
// buffered and reach the file when the buffer is full and at close, so a
// write error may show at a later write or at CloseText.

inline constexpr std::uint32_t kTextBufferSize = 65536;

// What reading a file by these rules would drop or merge: a line longer than
// 255 characters (the rest is skipped), a CR without LF behind it (CR-only
// line ends would merge lines), text after the Ctrl-Z that ends the file.
enum class TDamage : std::uint8_t { None, LongLine, LoneCr, TextAfterEnd };

// The watch for damage, kept while the bytes come in.
struct TDamageWatch {
  bool on = false;
  TDamage found = TDamage::None;
  std::uint32_t foundLine = 0;  // counted from 1, lines ended by LF
  std::uint32_t line = 1;
  std::uint32_t column = 0;     // characters of the line so far
  bool crPending = false;       // the last byte was a CR
  bool afterEnd = false;        // a Ctrl-Z was seen
};

// Sees the bytes of a file being written on their way out.
class TTextTap {
 public:
  virtual void Passing(std::string_view bytes) = 0;

 protected:
  ~TTextTap() = default;
};

struct TextFile {
  platform::FileHandle handle = platform::kNoFile;
  Str255 name;                    // for the error line of unchecked operations
  std::int32_t pendingError = 0;  // a read error met while looking ahead
  std::uint32_t pos = 0, fill = 0;  // reading: next byte, bytes held; writing: fill
  bool ended = false;             // end of data or Ctrl-Z seen
  bool writing = false;           // created for writing: the buffer holds output
  bool nowhere = false;           // writing: the bytes are dropped (CreateNowhereText)
  TDamageWatch damage;
  // Reading: the damage watch has seen the buffer up to here. It follows
  // the lines read and catches up before the buffer is filled anew, so the
  // bytes of a line are looked at once.
  std::uint32_t watched = 0;
  bool atStart = false;           // reading: nothing read yet
  // Writing: the buffered bytes from tapFrom on have not passed tap yet.
  TTextTap* tap = nullptr;
  std::uint32_t tapFrom = 0;
  char buffer[kTextBufferSize];
};

std::int32_t OpenText(TextFile& file, std::string_view path);
// The name a file to be read goes by: path itself, or when no entry of that
// name exists, the newest file of its directory whose name differs only in
// a-z letter case (received files and hand-made setups come in either
// case).
Str255 FoundName(std::string_view path);
// A file that must be a regular file: a FIFO or device is refused with
// error 5 at once, never waited for.
std::int32_t OpenRegularText(TextFile& file, std::string_view path);
// OpenRegularText of FoundName(path): the configuration and comment files,
// which a FIFO named by mistake would otherwise hold up for ever.
std::int32_t OpenTextAnyCase(TextFile& file, std::string_view path);
// The program's standard input, read as a text file named name.
std::int32_t OpenStandardInputText(TextFile& file, std::string_view name);
// From now on, every byte read is watched for damage (file.damage).
void WatchDamage(TextFile& file);
// Reads what follows the Ctrl-Z that ended the lines, so that the watch has
// seen the whole file; the bytes are not used otherwise.
std::int32_t FinishDamageWatch(TextFile& file);
// Creates a new hidden temporary file beside dir/base for writing (see
// platform::CreateTemp); tempPath gets its name. Error lines of unchecked
// operations on it name shownName, the file it will replace.
std::int32_t CreateTempText(TextFile& file, std::string_view dir, std::string_view base,
                            std::string_view shownName, Str255& tempPath);
// True when no further line can be read. A read error while looking ahead
// leaves it false; the next ReadLine returns that error.
bool AtEnd(TextFile& file);
std::int32_t ReadLine(TextFile& file, Str255& line);
// The same without a copy: line is the line in the file's buffer, or in
// spare when it had to be put together (CRs dropped, a longer line cut, a
// line across two fills). It stays valid until the next read of file.
std::int32_t ReadLine(TextFile& file, Str255& spare, std::string_view& line);
// A file to write to that keeps nothing: its bytes only pass its tap. Never
// closed.
void CreateNowhereText(TextFile& file, std::string_view name);
// From the next byte written on, every byte passes tap before it goes to
// the system (nullptr: none).
void SetTap(TextFile& file, TTextTap* tap);
// Hands the bytes still buffered to the tap now.
void TapBuffered(TextFile& file);
// Writes the bytes as they are (no line end).
std::int32_t WriteText(TextFile& file, std::string_view text);
// The line end of every line written to a text file, on every system.
inline constexpr std::string_view kTextLineEnd = "\r\n";
// Hands buffered writes to the system.
std::int32_t FlushText(TextFile& file);
// Flushes (a file written to) and closes; the first error is returned.
std::int32_t CloseText(TextFile& file);

// Unchecked forms: a failure ends the program.
void MustReadLine(TextFile& file, Str255& line);
void MustReadLine(TextFile& file, Str255& spare, std::string_view& line);
// !AtEnd(file) followed by MustReadLine(file, spare, line), in one call for
// the segment's lines.
bool MustReadNextLine(TextFile& file, Str255& spare, std::string_view& line);
void MustWriteLine(TextFile& file, std::initializer_list<std::string_view> parts);
// Inline: every line of a segment and of a report is written here.
inline void MustWriteLine(TextFile& file, std::string_view line) {
  Unchecked(AppendLineBuffered(file.buffer, sizeof file.buffer, file.fill, line, kTextLineEnd,
                               [&file] { return FlushText(file); }),
            "write", file.name);
}
void MustWriteText(TextFile& file, std::string_view text);
void MustClose(TextFile& file);

// ---- Replacing a file --------------------------------------------------------
// A file that holds the only copy of its content (a segment, a report) is
// never written in place: the new content goes to a hidden temporary file
// beside it, which is renamed over it once complete and on the disk. Until
// the rename the file holds its old content, whatever happens to the run.
//
// The calling sequence:
//
// 1. BeginReplacement(r, name): follows a link to its target, removes the
//    temporary files a killed run left for it and creates a new one beside
//    it. On failure (the error number) nothing is created.
// 2. Write the new content to r.file. r.old may be set to the file actually
//    read, for ChangedMeanwhile to compare with.
// 3. CompleteReplacement(r): flushes and syncs the temporary file and gives
//    it the old file's access. A failure ends the program, which removes the
//    temporary file: the file keeps its old content.
// 4. OpenDirectoryFirst(r): opens the directory flushed after the rename. A
//    failure ends the program with nothing renamed.
// 5. ChangedMeanwhile(r): when the file is no longer the one begun with (a
//    delivery moved into place, a file written or removed), the caller
//    abandons the replacement instead of step 6.
// 6. PutInPlace(r): renames the temporary file over the file, flushes the
//    directory and closes. A failure before the rename ends the program with
//    the old content in place; one after it ends the program saying that the
//    file holds its new content (FailedAfterRename).
// 7. CloseDirectory(r), after step 6 or in its place.
//
// AbandonReplacement(r), at any point after a successful step 1 and before
// step 6, removes the temporary file and leaves the file as it was.

struct TReplacement {
  TextFile file;
  Str255 shown;   // the name as given: messages and error lines use it
  Str255 target;  // the file that is replaced (a link's target)
  Str255 temp;
  platform::FileInfo old;
  bool existed = false;
  platform::FileHandle dir = platform::kNoFile;  // flushed after the rename
};

// 0 or the error number.
std::int32_t BeginReplacement(TReplacement& r, std::string_view shown);
// For a dry run: 0, or the error number that step 1 would meet for shown as
// far as can be told without creating anything (a file that is not a
// regular file, a directory that is missing or may not be written to).
std::int32_t ForeseeReplacement(std::string_view shown);
void CompleteReplacement(TReplacement& r);
void OpenDirectoryFirst(TReplacement& r);
bool ChangedMeanwhile(const TReplacement& r);
void PutInPlace(TReplacement& r);
void CloseDirectory(TReplacement& r);
void AbandonReplacement(TReplacement& r);
// Ends the program after a failure that came once the file was in place,
// saying so: the file holds its new content.
[[noreturn]] void FailedAfterRename(const TReplacement& r, std::string_view what,
                                    std::int32_t error);

// ---- Configuration lines ---------------------------------------------------
// A line of the control or check-table file that is read on but not taken
// as written gets one console line, so a typo never passes unseen.

// Where a line stands: the file's name as given and the line's number,
// counting every line from 1.
struct TLinePlace {
  std::string_view File;
  std::int32_t Line = 0;
};

// Set by a line that would change the run if it went on: a value that is
// not a number, a keyword that is a typo of a known one. The run then stops
// before it changes anything.
extern bool ConfigMistakes;

// The number of single-character inserts, deletes and changes that turn a
// into b, a-z compared without regard to case.
int EditDistance(std::string_view a, std::string_view b);
// An unknown keyword within two edits of one of known (the nearest, the
// first of equals) is taken for a typo of it: "! Unknown keyword <keyword>
// in <file>, line <n> - did you mean <KNOWN>?", a mistake. Any other (a
// newer version's, say) gets "! Unknown keyword <keyword> in <file>, line
// <n> ignored" and is passed over.
void UnknownKeyword(std::string_view keyword, const TLinePlace& at,
                    std::initializer_list<std::string_view> known);
// A value that must be one of known and is not, always a mistake: "!
// Unknown <what> <word> in <file>, line <n> - did you mean <KNOWN>?" when
// it is within two edits of one, else "... - one of <KNOWN>, <KNOWN>, ...".
void UnknownWord(std::string_view what, std::string_view word, const TLinePlace& at,
                 const std::string_view* known, std::size_t count);
template <std::size_t N>
void UnknownWord(std::string_view what, std::string_view word, const TLinePlace& at,
                 const std::string_view (&known)[N]) {
  UnknownWord(what, word, at, known, N);
}
// The same with the known keywords in an array of count.
void UnknownKeyword(std::string_view keyword, const TLinePlace& at,
                    const std::string_view* known, std::size_t count);
// The value of word as StrToInt reads it; a word that is not wholly a number
// gives 0, "! Invalid number <word> in <file>, line <n>" and a mistake.
std::int32_t ConfigNumber(std::string_view word, const TLinePlace& at);

// ---- Console ---------------------------------------------------------------
// Buffered. A console that can no longer be written to (a closed pipe, a
// full disk) must not cut a segment off from its rewrite, report and
// notification: its first failure is kept in ConsoleLostError, and from
// then on console output is dropped. The program ends with that number
// (EndRun).

// 0 while the console can be written to; set only by the functions below.
extern std::int32_t ConsoleLostError;
// Notes a failed console write: output is dropped from now on.
void ConsoleLost(std::int32_t error);

// Quiet (--quiet, for cron): of everything written to the console below,
// only the lines beginning with "!" get through; a line's first character
// decides, however it is written in pieces. Set once, before the run.
extern bool ConsoleQuiet;
// The quiet form of ConsoleText and of a whole line.
void QuietText(std::string_view text);
void QuietLine(std::initializer_list<std::string_view> parts);

void ConsoleLine(std::initializer_list<std::string_view> parts);
inline void ConsoleLine(std::string_view line) {
  if (ConsoleLostError != 0) return;
  if (ConsoleQuiet) [[unlikely]] {
    QuietLine({line});
    return;
  }
  if (std::int32_t err = platform::ConsoleWriteLine(line); err != 0) [[unlikely]]
    ConsoleLost(err);
}
void ConsoleText(std::string_view text);  // without line end
// One line that gets through quiet too: the run's last line of status.
void ConsoleStatusLine(std::initializer_list<std::string_view> parts);
// Hands the buffered console output to the system now, as before a step
// that changes a file or starts a command, so the lines that lead up to it
// are out first.
void FlushConsole();
// Ends the program with code after the last console output; a console lost
// during the run ends it instead with the console's error number, after one
// line on standard error.
[[noreturn]] void EndRun(std::int32_t code);

// ---- Run log -----------------------------------------------------------------
// The dated record of a run that the control file's LOGFILE names: one line
// per event, each beginning with the local "YYYY-MM-DD HH:MM:SS" and, in a
// dry run, "dry run: ". Every line is appended with one write of its own,
// so the lines of two runs at once never mix. A log that cannot be opened
// or written gets one console line, "! Unable to write log <path> - error
// <n>", and the run goes on without it.

// Opens (creates) the log at path, relative to the current directory; the
// empty path keeps no log.
void OpenRunLog(std::string_view path, bool dryRun);
// One line of the log, its pieces one after the other, whatever its length.
// Nothing happens while no log is open.
void LogLine(std::initializer_list<std::string_view> parts);
// The last line of a run, "run ended with exit status <code>"; then the log
// is closed. Called on every way out that the program takes itself.
void LogEnd(std::int32_t code);
