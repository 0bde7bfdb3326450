// Program run: settings of the control file, the file-result convention,
// text files as every file of the program is read and written, console
// output, and the main sequence.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "platform/platform.h"
#include "text/text.h"

inline constexpr std::string_view kVersion = "2.15";

// ---- Settings of the control file ----------------------------------------

struct TSegmentEntry {
  Str13 SegmentFile;  // file name or pattern, as written
  Str13 ReportFile;   // never empty after reading
  Str24 Node;         // only stands in for %NODE%
};

inline constexpr int kMaxSegments = 200;

struct TRunSettings {
  Str13 ControlFile;
  Str13 CmtFile;
  Str13 TabFile;
  std::int32_t Zone = 0;
  std::int32_t Net = 0;
  TSegmentEntry Segments[kMaxSegments];  // slots 1..SegmentCount are [0..]
  std::uint8_t SegmentCount = 0;
  Str255 Inbound;  // empty or ending in the directory separator
  Str255 NotifyPath;
  Str255 Notify;
  Str255 NoErr;
  Str255 Uncompress;
  Str255 ExecutePath;
  Str255 Execute;
  bool Touch = true;
};

extern TRunSettings RunSettings;

// Reads the control file named by RunSettings.ControlFile into RunSettings.
// Ends the program with exit code 1 when the file cannot be opened or read.
void ReadControlFile();

// ---- File results ----------------------------------------------------------

// Result of the most recent checked file operation (0 = success).
extern std::int32_t LastIoResult;

// Checked operations: pass the operation's result at once; it is stored in
// LastIoResult and returned, and the caller handles a non-zero one.
std::int32_t CheckIoResult(std::int32_t result);

// Unchecked operations: a non-zero result ends the program at once, after one
// line on standard error naming the operation, the file and the error
// number, with that number as exit code (255 when it does not fit).
void Unchecked(std::int32_t result, std::string_view operation,
               std::string_view file);

// ---- Text files ------------------------------------------------------------
// Reading: a line ends at LF, every CR is dropped, 255 characters are kept
// and the rest of a longer line is skipped, a Ctrl-Z ends the file.
// Writing: every line ends with CR LF; no Ctrl-Z is ever written.

struct TextFile {
  platform::FileHandle handle = platform::kNoFile;
  Str255 name;                 // for the error line of unchecked operations
  std::int32_t pendingError = 0;  // a read error met while looking ahead
  std::uint32_t pos = 0, fill = 0;
  bool ended = false;          // end of data or Ctrl-Z seen
  char buffer[8192];
};

std::int32_t OpenText(TextFile& file, std::string_view path);
std::int32_t CreateText(TextFile& file, std::string_view path);
// True when no further line can be read. A read error while looking ahead
// leaves it false; the next ReadLine returns that error.
bool AtEnd(TextFile& file);
std::int32_t ReadLine(TextFile& file, Str255& line);
// Writes line and CR LF.
std::int32_t WriteLine(TextFile& file, std::string_view line);
// Writes the bytes as they are (no line end).
std::int32_t WriteText(TextFile& file, std::string_view text);
std::int32_t CloseText(TextFile& file);

// Unchecked forms: a failure ends the program.
void MustReadLine(TextFile& file, Str255& line);
void MustWriteLine(TextFile& file, std::initializer_list<std::string_view> parts);
void MustWriteText(TextFile& file, std::string_view text);
void MustClose(TextFile& file);

// ---- Console ---------------------------------------------------------------
// Unchecked: a failed console write ends the program.

void ConsoleLine(std::initializer_list<std::string_view> parts);
inline void ConsoleLine(std::string_view line) { ConsoleLine({line}); }
void ConsoleText(std::string_view text);  // without line end

// ---- Main sequence -----------------------------------------------------------

// The directory current at start-up; made current again after each command.
extern Str255 SavedDir;
// Set by the segment run when a segment reached its summary.
extern bool AnySegmentDone;

// Banner, help, control file, check tables, every segment, closing command,
// final report. Returns the exit code of a complete run (0) or of the help
// or version request; ends the program itself where a failure requires it.
int RunProgram();
