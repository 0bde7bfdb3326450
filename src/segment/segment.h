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

// Where the lines that show how an entry was changed go: the report under
// SHOWCHANGES, the console for listward --check --diff. After the findings
// of each changed entry, "  was: <line>" and "  now: <line>", or for a
// removed one "  removed: <line>"; each line comes as its pieces.
class TChangeLines {
 public:
  virtual void ChangeLine(std::string_view label, std::string_view line) = 0;

 protected:
  ~TChangeLines() = default;
};

struct TextFile;

// Checks every entry of source as a run checks it and writes nothing:
// findings go to state.Findings and, when changes is not nullptr, the
// changes there. Zone, Region and Host lines change state's address.
void CheckSegmentText(TextFile& source, TSegmentState& state, const TCheckTables& tables,
                      TChangeLines* changes);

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

// What a FILE entry's file name comes to.
struct TLocated {
  // Names the segment in messages and every change; empty when there is
  // nothing to process.
  Str255 path;
  // The file to read: path, or in a dry run the file in privateDir that an
  // archive brought.
  Str255 readPath;
  // A dry run's private directory (empty: none), locked while privateHeld
  // is open and remembered for removal on a signal; ReleaseLocated removes it.
  Str255 privateDir;
  platform::FileHandle privateHeld = platform::kNoFile;
  // Nothing to process, and the console said why (an archive that could not
  // be unpacked or held no segment, or could not be deleted).
  bool reported = false;
};

// The segment for the entry's file name in the inbound directory. A fixed
// name is taken as it is (a literal name not found as written is looked up
// without regard to letter case); a pattern takes the newest match, never
// one of own. A pattern whose extension starts with a capital A names an
// archive: the newest match is unpacked if there is one. Any other file
// found that is an archive by its first bytes is unpacked when UNPACK or
// UNCOMPRESS gives a command for its kind. Unpacking takes only the newest
// file named like the segment (as a new file of the run's own) and deletes
// the archive only then, and only while it is still the file unpacked. A
// dry run unpacks a copy of the archive outside the inbound directory and
// changes nothing there.
TLocated LocateSegment(const TRunSettings& settings, std::string_view segmentFile,
                       const TOwnFiles& own);
// Removes a dry run's private directory and lets go of it.
void ReleaseLocated(TLocated& located);

// One archive found for a FILE line.
struct TUnpackJob {
  const TRunSettings& settings;
  const TOwnFiles& own;
  Str255 archive;            // its bare name in the inbound directory
  int kind;                  // of kArchiveKinds, -1 when of no known kind
  Str255 pattern;            // of the segment search, without directory
  std::string_view exclude;  // the FILE line's archive pattern, if it is one
};
// Unpacks it (in a dry run a copy of it) and takes its segment, as
// LocateSegment describes; located gets the segment, or reported and an
// empty path with the console line that says why.
void UnpackArchiveFound(const TUnpackJob& job, TLocated& located);

// ---- What a file is --------------------------------------------------------------

// The kind of archive the file at path is by its first bytes, as an index
// of kArchiveKinds; -1 when it is none or cannot be read.
int ArchiveKindOf(std::string_view path);
// The console's name of a kind ("ZIP", "7z", "gzip", ...).
std::string_view ArchiveKindName(int kind);
// Whether the file at path is a nodelist difference file: the first line
// that is neither blank nor a comment is an edit command (A, C or D and a
// number).
bool IsDifferenceFile(std::string_view path);
// The command that unpacks an archive of kind (-1: of no known kind): its
// UNPACK line's, else UNCOMPRESS; empty when there is neither.
std::string_view UnpackCommand(const TRunSettings& settings, int kind);

// ---- Unpacking apart ---------------------------------------------------------
// An unpack command runs in a private directory of its own, so that what an
// archive holds (links to any file, files named like the run's own, whole
// directories) can be looked at before anything of it is taken.

// The prefix of private directories; hidden, so no pattern takes one.
inline constexpr std::string_view kUnpackDirPrefix = ".lw-unpack-";

// Removes the private directories named prefix... that killed runs left in
// dir (empty: the current one); one that a live run holds is left alone,
// one that cannot be removed is named.
void RemoveStaleDirs(std::string_view dir, std::string_view prefix);
// Makes a new private directory named prefix and 6 letters or digits in
// dir (empty: the current one) and locks it for as long as held stays open;
// 0 or the error number.
std::int32_t MakeUnpackDir(std::string_view dir, std::string_view prefix, Str255& path,
                           platform::FileHandle& held);
// Runs uncompress in directory privateDir, "%FILE%" standing for archive,
// the archive's path as seen from there. True when the command ran and
// ended with status 0.
bool RunUnpackCommand(std::string_view uncompress, std::string_view archive,
                      std::string_view privateDir);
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
// Runs NOTIFY or NOERR for the segment just completed, chosen by its
// counts, in NOTIFYPATH; savedDir is made current again afterwards. A dry
// run names the command instead of running it.
void RunNotification(const TRunSettings& settings, const TErrorCounters& counts,
                     std::string_view node, std::string_view reportFile,
                     std::string_view savedDir);
// The errors of a segment that choose NOTIFY over NOERR; the other
// findings are warnings.
std::int64_t SegmentErrors(const TErrorCounters& counts);
// Runs EXECUTE in EXECUTEPATH when a segment was completed (a dry run
// names it).
void RunClosingCommand(const TRunSettings& settings, bool anySegmentDone,
                       std::string_view savedDir);

// ---- Netmail -------------------------------------------------------------------

// Writes the findings of the segment just completed as netmail to the FILE
// line's node, when NETMAIL names an area and asks for it (ERRORS: the
// counts hold errors; ALL: always): FTS-0001 stored messages (the report
// file's text, in parts of at most 60,000 bytes), each under a temporary
// name first and then put at the area's highest message number + 1 (at
// least 2), or the next free one, never over a message. The first entry
// line of the segment at segmentPath gives the addressee. A dry run only
// names the message. A failure is said on the console and in the log, and
// the run goes on; false then, so the week's outcome shows it.
bool WriteNetmail(const TRunSettings& settings, const TErrorCounters& counts,
                  const TSegmentEntry& entry, std::string_view segmentPath,
                  std::string_view reportFile);
