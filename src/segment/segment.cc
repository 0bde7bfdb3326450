// The segment run. A segment is the only copy of a week's work, so it is
// never written in place: the new content goes to a hidden temporary file
// beside it, which replaces it in one step once it is complete and on the
// disk. Until then the segment path holds the old content, whatever happens
// to the run.
#include "segment/segment.h"

#include "check/check.h"
#include "io/io.h"

namespace {

// What an older version left in the current directory while it rewrote a
// segment; it may hold the only copy of one, so it is never touched.
constexpr std::string_view kOldTempName = "NLSEGtmp.$$$";

// A blank line would turn into a made-up entry in a published nodelist.
bool IsBlank(const Str255& line) {
  for (std::size_t i = 0; i < line.Length(); ++i)
    if (line[i] != ' ') return false;
  return true;
}

// Only a comment can be the segment's own header; an entry never is, whatever
// its text.
bool IsOwnHeader(const Str255& line) { return line[0] == ';' && line.Contains("Day number"); }

std::uint16_t FeedLine(std::uint16_t crc, std::string_view line) {
  return UpdateCrc16("\r\n", UpdateCrc16(line, crc));
}

// Findings go to the console and the segment's report file.
class TSegmentFindings final : public TFindingSink {
 public:
  explicit TSegmentFindings(TextFile& report) : report_(report) {}
  void Finding(std::string_view consoleLine, std::string_view reportLine) override {
    ConsoleLine(consoleLine);
    MustWriteLine(report_, {reportLine});
  }

 private:
  TextFile& report_;
};

// A file that replaces the file named shown once it is complete: written to
// a temporary file beside the file itself (beside a link's target, so the
// link stays a link), then flushed, given the old file's access and renamed
// over it.
struct TReplacement {
  TextFile file;
  Str255 shown;   // the name as given: messages and error lines use it
  Str255 target;  // the file that is replaced
  Str255 temp;
  platform::FileInfo old;
  bool existed = false;
  platform::FileHandle dir = platform::kNoFile;  // flushed after the rename
};

// Starts a replacement of shown; 0 or the error number. Temporary files that
// a killed run left for the same file go first: the file itself still holds
// the content they were meant to replace.
std::int32_t BeginReplacement(TReplacement& r, std::string_view shown) {
  r.shown = shown;
  r.target = shown;
  platform::FileInfo info;
  if (platform::StatPath(shown, info, false) == 0 && info.link) {
    std::int32_t err = platform::ResolveLinks(shown, r.target);
    if (err != 0) return err;
  }
  r.existed = platform::StatPath(r.target, r.old) == 0;
  if (r.existed && !r.old.regular) return platform::kAccessDenied;
  std::string_view dir, base;
  platform::SplitDirectory(r.target, dir, base);
  platform::RemoveStaleTemps(dir, base);
  return CreateTempText(r.file, dir, base, r.shown, r.temp);
}

void AbandonReplacement(TReplacement& r) {
  platform::DiscardTemp(r.file.handle, r.temp);
  r.file.handle = platform::kNoFile;
}

// Every step must succeed before the rename; a failure ends the program
// (which removes the temporary file) with the file as it was. The file
// stays open, and so locked, until it is in place: another run that finds
// it takes it for a leftover only once it is closed.
void CompleteReplacement(TReplacement& r) {
  Unchecked(FlushText(r.file), "write", r.shown);
  Unchecked(platform::SyncFile(r.file.handle), "write", r.shown);
  Unchecked(r.existed ? platform::CopyAccess(r.file.handle, r.old)
                      : platform::DefaultAccess(r.file.handle),
            "write", r.shown);
}

// Whether the file to be replaced is no longer the one the run began with:
// a delivery moved into place, or a file written or removed meanwhile. It
// is then left as it is.
bool ChangedMeanwhile(const TReplacement& r) {
  platform::FileInfo now;
  bool exists = platform::StatPath(r.target, now, false) == 0;
  if (!r.existed) return exists;
  return !exists || !now.regular || !platform::Unchanged(r.old, now);
}

// Ends the program after a failure that came once the file was in place,
// saying so: the file holds its new content.
[[noreturn]] void FailedAfterRename(const TReplacement& r, std::string_view what,
                                    std::int32_t error) {
  Str11 number = IntToStr(error);
  Str255 line("! ");
  line += r.shown;
  line += " was rewritten, but ";
  line += what;
  line += " - error ";
  line += number;
  platform::ErrorLine(line);
  platform::Exit(error >= 1 && error <= 255 ? error : 255);
}

// The directory flushed after the rename is opened first: a directory that
// cannot be opened must stop the run while nothing is renamed yet.
void OpenDirectoryFirst(TReplacement& r) {
  Unchecked(platform::OpenParentDirectory(r.target, r.dir), "rename", r.shown);
}

void CloseDirectory(TReplacement& r) {
  if (r.dir != platform::kNoFile) platform::Close(r.dir);
  r.dir = platform::kNoFile;
}

void PutInPlace(TReplacement& r) {
  bool renamed = false;
  std::int32_t err = platform::ReplaceFile(r.temp, r.target, r.dir, renamed);
  if (err != 0 && renamed) FailedAfterRename(r, "its directory could not be flushed", err);
  Unchecked(err, "rename", r.shown);
  err = CloseText(r.file);
  if (err != 0) FailedAfterRename(r, "closing it failed", err);
}

// Opens the segment and locks it. A run that waited for the lock may find
// that the other run has replaced the segment meanwhile: then the new file
// is the one to check. False when the segment is to be skipped.
bool OpenSegment(std::string_view path, bool touch, TextFile& source) {
  for (;;) {
    if (CheckIoResult(OpenRegularText(source, path)) != 0) {
      bool silent = LastIoResult == platform::kFileNotFound ||
                    (touch && LastIoResult == platform::kPathNotFound);
      if (!silent) ConsoleLine({"! Unable to open ", path, " - error ", IntToStr(LastIoResult)});
      return false;
    }
    std::int32_t locked = platform::LockFile(source.handle, kLockWaitSeconds);
    if (locked != 0) LockFailed(path, locked);
    platform::FileInfo opened, named;
    if (platform::StatFile(source.handle, opened) == 0 &&
        platform::StatPath(path, named) == 0 && platform::SameFile(opened, named))
      return true;
    CloseText(source);
  }
}

void CopyComment(std::string_view cmtFile, TextFile& report) {
  static TextFile comment;
  if (CheckIoResult(OpenTextAnyCase(comment, cmtFile)) != 0) return;
  Str255 line;
  while (!AtEnd(comment)) {
    MustReadLine(comment, line);
    MustWriteLine(report, {line});
  }
  MustWriteLine(report, {""});
  MustClose(comment);
}

// What the line pass leaves for the end of the segment.
struct TLinePass {
  Str255 firstLine;  // the header line, its last five characters the CRC's place
  std::uint16_t crc = 0;
};

// Writes the header line; the five digits of the CRC are put in later.
void WriteHeader(TextFile* out, const Str255& firstLine) {
  if (out == nullptr) return;
  MustWriteText(*out, firstLine.View().substr(0, firstLine.Length() - 5));
  MustWriteLine(*out, {"00000"});
}

// Checks every line of source; the lines to keep go to out (none under
// NOTOUCH). The first line that is not blank decides the header: the
// segment's own, or a new one in front of it. An empty segment gets a new
// one too.
TLinePass CheckLines(TextFile& source, TextFile* out, const Str255& newHeader,
                     TSegmentState& state, const TCheckTables& tables) {
  TLinePass pass;
  pass.firstLine = newHeader;
  bool firstRead = false;
  Str255 line;
  while (!AtEnd(source)) {
    MustReadLine(source, line);
    if (IsBlank(line)) continue;
    if (!firstRead) {
      firstRead = true;
      if (IsOwnHeader(line)) {
        // The segment's own header keeps its date and day number; it stays
        // out of the CRC.
        pass.firstLine = line;
        WriteHeader(out, pass.firstLine);
        continue;
      }
      WriteHeader(out, pass.firstLine);
    }
    if (line[0] != ';') line = CheckEntry(line, state, tables);
    if (out == nullptr || line.Empty()) continue;
    MustWriteLine(*out, {line});
    pass.crc = FeedLine(pass.crc, line);
  }
  if (!firstRead) WriteHeader(out, pass.firstLine);
  return pass;
}

std::string_view DamageText(TDamage damage) {
  switch (damage) {
    case TDamage::LongLine: return " is longer than 255 characters";
    case TDamage::LoneCr: return " ends with CR alone";
    default: return "";
  }
}

// The line that says a damaged segment was left as it was.
void NotRewritten(std::string_view path, const TDamageWatch& damage, TextFile& report) {
  Str11 line = IntToStr(static_cast<std::int32_t>(damage.foundLine));
  Str255 text("! ");
  text += path;
  if (damage.found == TDamage::TextAfterEnd) {
    text += " not rewritten: text after the end-of-file mark at line ";
    text += line;
  } else {
    text += " not rewritten: line ";
    text += line;
    text += DamageText(damage.found);
  }
  ConsoleLine(text);
  MustWriteLine(report, {text});
}

// The line that says a segment replaced during the run was left as it was.
void ChangedDuringRun(std::string_view path, TextFile* report) {
  Str255 text("! ");
  text += path;
  text += " changed during the run - not rewritten";
  ConsoleLine(text);
  if (report != nullptr) MustWriteLine(*report, {text});
}

void Summary(const TErrorCounters& counts, const TCheckTables& tables, TextFile& report) {
  ConsoleLine("");
  ConsoleLine("* SUMMARY REPORT FOR THIS NODELIST SEGMENT:");
  MustWriteLine(report, {""});
  MustWriteLine(report, {" SUMMARY REPORT FOR THIS NODELIST SEGMENT:"});
  for (const TCounterRow& row : ShownCounterRows(tables)) {
    Str11 value = IntToStr(counts.*row.Counter);
    ConsoleLine({"> ", row.SummaryLabel, value});
    MustWriteLine(report, {" ", row.SummaryLabel, value});
  }
  MustWriteLine(report, {""});
  MustWriteLine(report, {" // ListWard ", kVersion, " - nodelist segment checker"});
}

}  // namespace

bool ProcessSegment(const TRunSettings& settings, const TSegmentEntry& entry,
                    const TCheckTables& tables, std::string_view savedDir,
                    TErrorCounters& totals) {
  static TOwnFiles own;
  FindOwnFiles(settings, own);
  Str255 path = LocateSegmentFile(settings.Inbound, entry.SegmentFile, settings.Uncompress, own);
  if (path.Empty()) return false;
  const bool touch = settings.Touch;
  const Str255 reportFile = entry.ReportFile;
  Str18 date;
  Str3 dayNumber;
  BuildNodelistDate(date, dayNumber);
  const Str255 header = NodelistHeaderLine(date, dayNumber);

  static TextFile source;
  if (!OpenSegment(path, touch, source)) return false;
  static TReplacement segment;
  if (touch && CheckIoResult(BeginReplacement(segment, path)) != 0) {
    ConsoleLine({"! Unable to rename ", path, " - error ", IntToStr(LastIoResult)});
    MustClose(source);
    return false;
  }
  // A report named like the segment would be written over the segment
  // itself: the file is in use, as a system that locks open files would say.
  static TReplacement report;
  if (CheckIoResult(platform::SameFile(reportFile, path)
                        ? platform::kSharingViolation
                        : BeginReplacement(report, reportFile)) != 0) {
    ConsoleLine({"! Unable to create ", reportFile, " - error ", IntToStr(LastIoResult)});
    MustClose(source);
    if (touch) AbandonReplacement(segment);
    return false;
  }
  TSegmentFindings findings(report.file);
  TSegmentState state;
  state.CurrentZone = settings.Zone;
  state.CurrentNet = settings.Net;
  state.Findings = &findings;

  CopyComment(settings.CmtFile, report.file);
  // A line feed alone, without CR on Windows too, as in the report.
  ConsoleText("\n");
  ConsoleLine({"# Processing file ", path});
  MustWriteText(report.file, "\n");
  MustWriteLine(report.file, {" Processing file ", path});

  if (touch) WatchDamage(source);
  TLinePass pass = CheckLines(source, touch ? &segment.file : nullptr, header, state, tables);
  if (touch) Unchecked(FinishDamageWatch(source), "read", path);
  const TDamageWatch damage = source.damage;

  bool rewrite = touch && damage.found == TDamage::None;
  if (touch && damage.found != TDamage::None) {
    AbandonReplacement(segment);
    NotRewritten(path, damage, report.file);
  } else if (touch && ChangedMeanwhile(segment)) {
    // A new segment arrived while the old one was checked: it stays, and
    // is checked by the next run.
    rewrite = false;
    AbandonReplacement(segment);
    ChangedDuringRun(path, &report.file);
  } else if (touch) {
    Str5 crcText = CrcText(pass.crc);
    Unchecked(FlushText(segment.file), "write", path);
    Unchecked(platform::WriteAt(segment.file.handle, pass.firstLine.Length() - 5,
                                crcText.View().data(), crcText.Length()),
              "write", path);
    pass.firstLine.Truncate(pass.firstLine.Length() - 5);
    pass.firstLine += crcText;
    ConsoleLine(pass.firstLine);
  }
  Summary(state.Counts, tables, report.file);
  // Both files are complete and on the disk, and the directories to flush
  // are open, before anything is renamed: a failure up to here leaves the
  // segment and the report as they were, so the findings are found again
  // by the next run.
  CompleteReplacement(report);
  if (rewrite) CompleteReplacement(segment);
  OpenDirectoryFirst(report);
  if (rewrite) OpenDirectoryFirst(segment);
  // A console that can no longer be written to ends the run before
  // anything is changed.
  Unchecked(platform::ConsoleFlush(), "write", "standard output");
  // The report goes first: once the segment is replaced, its findings are
  // in the report whatever happens next.
  if (ChangedMeanwhile(report)) {
    AbandonReplacement(report);
    ConsoleLine({"! ", reportFile, " changed during the run - not replaced"});
  } else {
    PutInPlace(report);
  }
  CloseDirectory(report);
  if (rewrite && ChangedMeanwhile(segment)) {
    AbandonReplacement(segment);
    ChangedDuringRun(path, nullptr);
  } else if (rewrite) {
    PutInPlace(segment);
  }
  CloseDirectory(segment);
  // Closing lets go of the segment's lock, so only now, when the new
  // segment is in place.
  std::int32_t closed = CloseText(source);
  if (closed != 0 && rewrite) FailedAfterRename(segment, "closing it failed", closed);
  Unchecked(closed, "close", path);
  AddCounts(totals, state.Counts);
  RunNotification(settings, state.Counts, entry.Node, reportFile, savedDir);
  return true;
}

void ReportOldTempFile() {
  if (platform::EntryExists(kOldTempName))
    ConsoleLine({"! Found ", kOldTempName, " of an interrupted run - kept"});
}
