// Segment processing: one FILE entry located, checked line by line,
// rewritten with a header line and the nodelist CRC, reported, and followed
// by its notification command.
#pragma once

#include <cstdint>
#include <string_view>

#include "check/check.h"
#include "platform/platform.h"
#include "control/control.h"
#include "tables/tables.h"
#include "text/text.h"

// How long a run waits for another run to let go of its working directory
// or of a segment before it gives up.
inline constexpr int kLockWaitSeconds = 60;

// What became of one FILE entry.
struct TSegmentOutcome {
  // Reached its summary, and its counts were added to the totals; a run
  // that ends early adds nothing.
  bool completed = false;
  // A file was found but not processed as asked: not rewritten because of
  // an error, damaged, changed during the run, its report not written, an
  // archive not unpacked, a file that is no segment. In a dry run, what the
  // real run would meet. No file this week is no failure, and neither are
  // findings.
  bool failed = false;
};

// Checks one FILE entry: locate, check every line, rewrite (unless
// NOTOUCH), report, add its counts to totals, notify.
TSegmentOutcome ProcessSegment(const TRunSettings& settings, const TSegmentEntry& entry,
                               const TCheckTables& tables, std::string_view savedDir,
                               TErrorCounters& totals);

// Says once on the console when the current directory holds the temporary
// file of an older version's interrupted run, which is kept.
void ReportOldTempFile();

// ---- Locating ----------------------------------------------------------------

// path unchanged when empty or ending in the directory separator, else with
// the separator appended.
Str255 AddBackslash(std::string_view path);

// The run's own files (every FILE entry's report, the control, check-table
// and comment files), which a search for a segment or an archive passes
// over: a report matches a pattern such as NET999.* as well.
struct TOwnFiles {
  platform::FileInfo files[kMaxSegments + 3];
  std::size_t count = 0;
  // Every one of them, existing or not, as the directory that holds it and
  // its name there: an unpacked file of such a name is never taken.
  platform::FileInfo dirs[kMaxSegments + 3];
  Str255 names[kMaxSegments + 3];
  std::size_t nameCount = 0;
};
// Fills own with those of the files that exist now, and the places of all.
void FindOwnFiles(const TRunSettings& settings, TOwnFiles& own);

// The path of the segment to process for the entry's file name in the
// inbound directory (empty or ending in the separator), unpacking an archive
// first with the UNCOMPRESS command where the name asks for it; empty when
// there is nothing to process. A failed unpacking keeps the archive, says so
// on the console, sets reported and gives the empty path. Of several matches the newest is
// taken, never one of own; a literal name not found as written is looked up
// without regard to letter case.
Str255 LocateSegmentFile(std::string_view inbound, std::string_view segmentFile,
                         std::string_view uncompress, const TOwnFiles& own, bool& reported);
// The same for a dry run, which changes nothing in the inbound directory: an
// archive is copied into a new private directory under the temporary
// directory (privateDir, remembered for removal on a signal; empty when
// none was made) and unpacked there. The result is the path a real run
// would use, for messages; readPath is the file to read, in privateDir when
// it came from the archive. The caller removes privateDir.
Str255 LocateSegmentApart(std::string_view inbound, std::string_view segmentFile,
                          std::string_view uncompress, const TOwnFiles& own, bool& reported,
                          Str255& readPath, Str255& privateDir);

// ---- Unpacking apart ---------------------------------------------------------
// An unpack command runs in a private directory of its own, so that what an
// archive holds (links to any file, files named like the run's own, whole
// directories) can be looked at before anything of it is taken.

// The prefix of private directories; hidden, so no pattern takes one.
inline constexpr std::string_view kUnpackDirPrefix = ".lw-unpack-";

// Removes the private directories that killed runs left in dir (empty: the
// current one); one that a live run holds is left alone.
void RemoveStaleUnpackDirs(std::string_view dir);
// Makes a new private directory in dir (empty: the current one) and locks
// it for as long as held stays open; 0 or the error number.
std::int32_t MakeUnpackDir(std::string_view dir, Str255& path, platform::FileHandle& held);
// Runs uncompress in directory privateDir, "%FILE%" standing for archive,
// the archive's path as seen from there. True when the command ran and
// ended with status 0.
bool RunUnpackCommand(std::string_view uncompress, std::string_view archive,
                      std::string_view privateDir);
// Moves the regular files with a single link that the command left at the
// top of privateDir into intoDir (empty: the current directory), each under
// its name there, replacing only a regular file that is none of own and not
// the archive (a bare name in intoDir). Every other entry gets "! <name>
// from <archive> not taken - <reason>". Returns how many were taken.
int TakeUnpackedFiles(std::string_view privateDir, std::string_view intoDir,
                      std::string_view archive, const TOwnFiles& own);
// Removes privateDir with all it holds and lets go of its lock.
void RemoveUnpackDir(std::string_view privateDir, platform::FileHandle held);

// command with the first occurrence of placeholder, found without regard to
// a-z case, replaced by value; the rest keeps its letter case. Cut to 255.
Str255 ReplacePlaceholder(std::string_view command, std::string_view placeholder,
                          std::string_view value);

// ---- Header line and CRC -------------------------------------------------------

std::int32_t DateToDayCount(std::int32_t year, std::int32_t month, std::int32_t day);
void DayCountToDate(std::int32_t count, std::int32_t& year, std::int32_t& month,
                    std::int32_t& day);
// Date text and day number of the first Friday strictly after the given day.
void NodelistDateAfter(const platform::LocalDate& today, Str18& date, Str3& dayNumber);
// The same for today's local date.
void BuildNodelistDate(Str18& date, Str3& dayNumber);
// ";A Fidonet Nodelist for Friday, <date> -- Day number <day> : 00000"
Str255 NodelistHeaderLine(std::string_view date, std::string_view dayNumber);
// CRC-16/XMODEM of bytes, going on from crc.
std::uint16_t UpdateCrc16(std::string_view bytes, std::uint16_t crc);
// Five decimal digits with leading zeros.
Str5 CrcText(std::uint16_t crc);

// ---- Commands ------------------------------------------------------------------

// The errors of counts that call for NOTIFY rather than NOERR; the other
// findings are warnings.
std::int64_t NotifyErrors(const TErrorCounters& counts);
// Runs NOTIFY or NOERR for the segment just completed, chosen by its
// counts, in NOTIFYPATH; savedDir is made current again afterwards. A dry
// run names the command instead of running it.
void RunNotification(const TRunSettings& settings, const TErrorCounters& counts,
                     std::string_view node, std::string_view reportFile,
                     std::string_view savedDir);
// Runs EXECUTE in EXECUTEPATH when a segment was completed (a dry run
// names it).
void RunClosingCommand(const TRunSettings& settings, bool anySegmentDone,
                       std::string_view savedDir);
