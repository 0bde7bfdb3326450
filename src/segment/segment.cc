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

// A blank line would turn into a made-up entry in a published nodelist. A
// tab is a blank like a space, as in the entry check.
bool IsBlank(std::string_view line) {
  for (char c : line)
    if (c != ' ' && c != '\t') return false;
  return true;
}

// Only a comment can be the segment's own header; an entry never is, whatever
// its text.
bool IsOwnHeader(std::string_view line) {
  return line[0] == ';' && line.find("Day number") != std::string_view::npos;
}

// Sums what is written after the header line into the nodelist CRC, a
// whole buffer at a time.
class TCrcTap final : public TTextTap {
 public:
  void Passing(std::string_view bytes) override { crc = UpdateCrc16(bytes, crc); }
  std::uint16_t crc = 0;
};

// Findings go to the console and the segment's report file (none in a dry
// run); the changes, when shown, to the report alone.
class TSegmentFindings final : public TFindingSink, public TChangeLines {
 public:
  explicit TSegmentFindings(TextFile* report) : report_(report) {}
  void Finding(std::string_view consoleLine, std::string_view reportLine) override {
    ConsoleLine(consoleLine);
    if (report_ != nullptr) MustWriteLine(*report_, reportLine);
  }
  TLineEnds LineEnds() const override { return {platform::ConsoleLineEnd(), kTextLineEnd}; }
  void Findings(std::string_view consoleLines, std::string_view reportLines) override {
    ConsoleText(consoleLines);
    if (report_ != nullptr) MustWriteText(*report_, reportLines);
  }
  void ChangeLine(std::string_view label, std::string_view line) override {
    MustWriteLine(*report_, {label, line});
  }

 private:
  TextFile* report_;
};

// ---- What is not a segment ---------------------------------------------------

// True, after its console line, when the file at readPath is an archive or
// a difference file: checked as a segment, every line of it would be a
// finding, and rewritten it would be lost. A file that cannot be read here
// is left to the opening of the segment, which reports it. An archive
// comes here only when no command unpacks its kind.
bool NotASegment(std::string_view readPath, std::string_view path) {
  int kind = ArchiveKindOf(readPath);
  if (kind >= 0) {
    ConsoleLine({"! ", path, " is a ", ArchiveKindName(kind),
                 " archive, not a segment - skipped - set UNPACK ", kArchiveKinds[kind],
                 " or UNCOMPRESS"});
    return true;
  }
  if (!IsDifferenceFile(readPath)) return false;
  ConsoleLine({"! ", path, " is a nodelist difference file, not a segment - skipped"});
  return true;
}

enum class TOpened : std::uint8_t { Open, Missing, Failed };

// Opens the segment at readPath and locks it (unless lock is false). A run
// that waited for the lock may find that the other run has replaced the
// segment meanwhile: then the new file is the one to check. Missing when
// there is no such file (a missing directory too when touch is set); any
// other failure has its console line.
TOpened OpenSegment(std::string_view readPath, std::string_view path, bool touch, bool lock,
                    TextFile& source) {
  for (;;) {
    if (std::int32_t err = OpenRegularText(source, readPath); err != 0) {
      if (err == platform::kFileNotFound || (touch && err == platform::kPathNotFound))
        return TOpened::Missing;
      ConsoleLine({"! Unable to open ", path, " - error ", IntToStr(err)});
      return TOpened::Failed;
    }
    if (!lock) return TOpened::Open;
    std::int32_t locked = platform::LockFile(source.handle, kLockWaitSeconds);
    if (locked != 0) LockFailed(path, locked);
    platform::FileInfo opened, named;
    if (platform::StatFile(source.handle, opened) == 0 &&
        platform::StatPath(readPath, named) == 0 && platform::SameFile(opened, named))
      return TOpened::Open;
    CloseText(source);
  }
}

// Copies the comment file to the top of report; with none (a dry run) it
// is read all the same, so that one that cannot be read ends a dry run as
// it ends the real one.
void CopyComment(std::string_view cmtFile, TextFile* report) {
  // A 64 KiB buffer: static, off the stack, with no heap.
  static TextFile comment;
  if (OpenTextAnyCase(comment, cmtFile) != 0) return;
  Str255 line;
  while (!AtEnd(comment)) {
    MustReadLine(comment, line);
    if (report != nullptr) MustWriteLine(*report, {line});
  }
  if (report != nullptr) MustWriteLine(*report, {""});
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

// An entry that the check changed, after its findings.
void ShowChange(TChangeLines& changes, std::string_view arrived, std::string_view checked) {
  if (checked == arrived) return;
  if (checked.empty()) {
    changes.ChangeLine("  removed: ", arrived);
    return;
  }
  changes.ChangeLine("  was: ", arrived);
  changes.ChangeLine("  now: ", checked);
}

// Checks every line of source; the lines to keep go to out (none under
// NOTOUCH; in a dry run a file written to nowhere), and what follows the
// header line into the CRC. The first line that is not blank decides the
// header: the segment's own, or a new one in front of it. An empty segment
// gets a new one too. Changed entries are shown to changes unless it is
// nullptr.
TLinePass CheckLines(TextFile& source, TextFile* out, const Str255& newHeader,
                     TSegmentState& state, const TCheckTables& tables,
                     TChangeLines* changes) {
  TLinePass pass;
  pass.firstLine = newHeader;
  TCrcTap crc;
  bool firstRead = false;
  Str255 spare, rebuilt;
  std::string_view line;  // in source's buffer or in spare
  while (MustReadNextLine(source, spare, line)) {
    if (IsBlank(line)) continue;
    if (!firstRead) {
      firstRead = true;
      // The segment's own header keeps its date and day number; it stays
      // out of the CRC.
      const bool own = IsOwnHeader(line);
      if (own) pass.firstLine = line;
      WriteHeader(out, pass.firstLine);
      if (out != nullptr) SetTap(*out, &crc);
      if (own) continue;
    }
    if (line[0] == ';') {
      if (out != nullptr) MustWriteLine(*out, line);
      continue;
    }
    const std::string_view checked = CheckEntry(line, rebuilt, state, tables);
    if (changes != nullptr) [[unlikely]] ShowChange(*changes, line, checked);
    if (out != nullptr && !checked.empty()) MustWriteLine(*out, checked);
  }
  if (!firstRead) WriteHeader(out, pass.firstLine);
  if (out != nullptr) {
    TapBuffered(*out);
    SetTap(*out, nullptr);
  }
  pass.crc = crc.crc;
  return pass;
}

std::string_view DamageText(TDamage damage) {
  switch (damage) {
    case TDamage::LongLine: return " is longer than 255 characters";
    case TDamage::LoneCr: return " ends with CR alone";
    default: return "";
  }
}

// The line that says a damaged segment was left as it was. Written in
// pieces: with a long path it is longer than any short string.
void NotRewritten(std::string_view path, const TDamageWatch& damage, TextFile* report) {
  Str11 line = IntToStr(static_cast<std::int32_t>(damage.foundLine));
  const bool afterEnd = damage.found == TDamage::TextAfterEnd;
  const std::string_view what = afterEnd
                                    ? " not rewritten: text after the end-of-file mark at line "
                                    : " not rewritten: line ";
  const std::string_view tail = afterEnd ? "" : DamageText(damage.found);
  ConsoleLine({"! ", path, what, line, tail});
  if (report != nullptr) MustWriteLine(*report, {"! ", path, what, line, tail});
  LogLine({path, ":", what, line, tail});
}

// The line that says a segment replaced during the run was left as it was.
void ChangedDuringRun(std::string_view path, TextFile* report) {
  constexpr std::string_view kChanged = " changed during the run - not rewritten";
  ConsoleLine({"! ", path, kChanged});
  if (report != nullptr) MustWriteLine(*report, {"! ", path, kChanged});
  LogLine({path, ": changed during the run - not rewritten, not notified"});
}

void Summary(const TErrorCounters& counts, const TCheckTables& tables, TextFile* report) {
  ConsoleLine("");
  ConsoleLine("* SUMMARY REPORT FOR THIS NODELIST SEGMENT:");
  for (const TCounterRow& row : ShownCounterRows(tables))
    ConsoleLine({"> ", row.SummaryLabel, IntToStr(counts.*row.Counter)});
  if (report == nullptr) return;
  MustWriteLine(*report, {""});
  MustWriteLine(*report, {" SUMMARY REPORT FOR THIS NODELIST SEGMENT:"});
  for (const TCounterRow& row : ShownCounterRows(tables))
    MustWriteLine(*report, {" ", row.SummaryLabel, IntToStr(counts.*row.Counter)});
  MustWriteLine(*report, {""});
  MustWriteLine(*report, {" // ListWard ", kVersion, " - nodelist segment checker"});
}

// Console only: the cron log of a weekly run names the segment that did not
// come.
void NoFileFound(const TRunSettings& settings, const TSegmentEntry& entry) {
  LogLine({entry.SegmentFile, ": no file found"});
  if (settings.InboundWritten.Empty())
    ConsoleLine({"# No file found for ", entry.SegmentFile});
  else
    ConsoleLine({"# No file found for ", entry.SegmentFile, " in ", settings.InboundWritten});
}

}  // namespace

namespace {

// What the steps of one segment share.
struct TSegmentJob {
  const TRunSettings& settings;
  const TSegmentEntry& entry;
  const Str255& path;      // names the segment in messages and in every change
  const Str255& readPath;  // the file read, another in a dry run's private directory
  // A dry run reads what a real run would and writes nothing: the segment
  // is checked as a real run would check it, CRC and damage included.
  bool dry;
  bool rewrite;  // not NOTOUCH: a new header and CRC, damage watched
  bool touch;    // the segment itself is replaced
  TextFile& source;
  TReplacement& segment;
  TReplacement& report;
  TextFile* ReportText() const { return dry ? nullptr : &report.file; }
};

// Opens and locks the segment, unless it is no segment or is not there;
// Failed after the console line of what was found instead.
TOpened OpenStep(const TSegmentJob& job) {
  if (NotASegment(job.readPath, job.path)) {
    LogLine({job.path, ": skipped - an archive or a difference file, not a segment"});
    return TOpened::Failed;
  }
  TOpened opened = OpenSegment(job.readPath, job.path, job.rewrite, !job.dry, job.source);
  if (opened == TOpened::Missing) NoFileFound(job.settings, job.entry);
  if (opened == TOpened::Failed) LogLine({job.path, ": skipped - it cannot be opened"});
  return opened;
}

// Begins the replacements of the segment (unless only checked) and of the
// report; a dry run looks whether a real run could begin them. On failure
// the segment is closed and nothing is left behind.
bool BeginStep(const TSegmentJob& job) {
  const Str255& path = job.path;
  const Str255& reportFile = job.entry.ReportFile;
  std::int32_t err = 0;
  if (job.touch)
    err = BeginReplacement(job.segment, path);
  else if (job.dry && job.rewrite)
    err = ForeseeReplacement(path);
  if (err != 0) {
    ConsoleLine({"! Unable to create ", path, " - error ", IntToStr(err)});
    LogLine({path, ": not rewritten - unable to create ", path, " - error ", IntToStr(err)});
    MustClose(job.source);
    return false;
  }
  // The file that may be replaced is the one read, not whatever the path
  // names by now: a delivery renamed into place since the segment was
  // opened must count as a change.
  if (job.touch) Unchecked(platform::StatFile(job.source.handle, job.segment.old), "read", path);
  // A report named like the segment would be written over the segment
  // itself: the file is in use, as a system that locks open files would say.
  std::int32_t reportErr = platform::SameFile(reportFile, path) ? platform::kSharingViolation
                           : job.dry ? ForeseeReplacement(reportFile)
                                     : BeginReplacement(job.report, reportFile);
  if (reportErr != 0) {
    ConsoleLine({"! Unable to create ", reportFile, " - error ", IntToStr(reportErr)});
    LogLine({path, ": not processed - unable to create its report ", reportFile, " - error ",
             IntToStr(reportErr)});
    MustClose(job.source);
    if (job.touch) AbandonReplacement(job.segment);
    return false;
  }
  return true;
}

// The report's opening lines, then every line of the segment checked.
TLinePass CheckStep(const TSegmentJob& job, const Str255& header, TSegmentState& state,
                    const TCheckTables& tables, TChangeLines* changes) {
  CopyComment(job.settings.CmtFile, job.ReportText());
  // A line feed alone, without CR on Windows too, as in the report.
  ConsoleText("\n");
  ConsoleLine({"# Processing file ", job.path});
  if (!job.dry) {
    MustWriteText(job.report.file, "\n");
    MustWriteLine(job.report.file, {" Processing file ", job.path});
  }
  // A dry run writes nothing but checks what a real run would write: its
  // lines go nowhere, passing the CRC on the way. A 64 KiB buffer: static,
  // off the stack, with no heap.
  static TextFile nowhere;
  TextFile* out = nullptr;
  if (job.touch) {
    out = &job.segment.file;
  } else if (job.rewrite) {
    CreateNowhereText(nowhere, job.path);
    out = &nowhere;
  }
  if (job.rewrite) WatchDamage(job.source);
  TLinePass pass = CheckLines(job.source, out, header, state, tables, changes);
  if (job.rewrite) Unchecked(FinishDamageWatch(job.source), "read", job.path);
  return pass;
}

// What becomes of the new segment, as the check pass leaves it.
enum class TSeal : std::uint8_t { Replace, Keep, Damaged, Changed };

// Replace unless the segment is only checked, damaged or changed meanwhile.
// A segment to be rewritten gets its CRC in the header and its header line
// on the console.
TSeal SealStep(const TSegmentJob& job, TLinePass& pass) {
  const Str255& path = job.path;
  const TDamageWatch damage = job.source.damage;
  if (job.rewrite && damage.found != TDamage::None) {
    if (job.touch) AbandonReplacement(job.segment);
    NotRewritten(path, damage, job.ReportText());
    return TSeal::Damaged;
  }
  if (job.touch && ChangedMeanwhile(job.segment)) {
    // A new segment arrived while the old one was checked: it stays, and
    // is checked by the next run.
    AbandonReplacement(job.segment);
    ChangedDuringRun(path, job.ReportText());
    return TSeal::Changed;
  }
  if (!job.rewrite) {
    LogLine({path, ": checked and left as it was (NOTOUCH)"});
    return TSeal::Keep;
  }
  Str5 crcText = CrcText(pass.crc);
  if (job.touch) {
    Unchecked(FlushText(job.segment.file), "write", path);
    Unchecked(platform::WriteAt(job.segment.file.handle, pass.firstLine.Length() - 5,
                                crcText.View().data(), crcText.Length()),
              "write", path);
  }
  pass.firstLine.Truncate(pass.firstLine.Length() - 5);
  pass.firstLine += crcText;
  if (!job.touch) {
    ConsoleLine({"# Dry run: ", path, " would be rewritten with header ", pass.firstLine});
    LogLine({path, ": would be rewritten, header CRC ", crcText});
    return TSeal::Keep;
  }
  ConsoleLine(pass.firstLine);
  return TSeal::Replace;
}

// What the last step made of the segment and its report.
enum class TFinish : std::uint8_t { Done, ReportLost, Changed };

// Puts the report and (when replace) the segment in place, then lets go of
// the segment. crcText: the new header's, for the log.
TFinish FinishStep(const TSegmentJob& job, bool replace, std::string_view crcText) {
  TFinish end = TFinish::Done;
  bool placed = false;
  if (!job.dry) {
    // Both files are complete and on the disk, and the directories to
    // flush are open, before anything is renamed: a failure up to here
    // leaves the segment and the report as they were, so the findings are
    // found again by the next run.
    CompleteReplacement(job.report);
    if (replace) CompleteReplacement(job.segment);
    OpenDirectoryFirst(job.report);
    if (replace) OpenDirectoryFirst(job.segment);
    // The lines that lead up to the renames are out before them.
    FlushConsole();
    // The report goes first: once the segment is replaced, its findings
    // are in the report whatever happens next. A report that cannot be put
    // in place keeps the segment as it was, so that the next run finds the
    // findings again.
    if (ChangedMeanwhile(job.report)) {
      AbandonReplacement(job.report);
      ConsoleLine({"! ", job.entry.ReportFile, " changed during the run - not replaced"});
      end = TFinish::ReportLost;
      if (replace) {
        AbandonReplacement(job.segment);
        ConsoleLine({"! ", job.path, " not rewritten - its report ", job.entry.ReportFile,
                     " could not be written"});
      }
      LogLine({job.path, replace ? ": not rewritten" : ": checked", " - its report ",
               job.entry.ReportFile, " changed during the run and was not replaced, not notified"});
    } else {
      PutInPlace(job.report);
    }
    CloseDirectory(job.report);
    if (replace && end == TFinish::Done) {
      if (ChangedMeanwhile(job.segment)) {
        AbandonReplacement(job.segment);
        ChangedDuringRun(job.path, nullptr);
        end = TFinish::Changed;
      } else {
        PutInPlace(job.segment);
        placed = true;
        LogLine({job.path, ": rewritten, header CRC ", crcText});
      }
    }
  }
  CloseDirectory(job.segment);
  // Closing lets go of the segment's lock, so only now, when the new
  // segment is in place.
  std::int32_t closed = CloseText(job.source);
  if (closed != 0 && placed) FailedAfterRename(job.segment, "closing it failed", closed);
  Unchecked(closed, "close", job.path);
  return end;
}

// Everything after locating: open, begin, check, finish.
TSegmentOutcome CheckSegment(const TRunSettings& settings, const TSegmentEntry& entry,
                             const TCheckTables& tables, std::string_view savedDir,
                             TErrorCounters& totals, const Str255& path, const Str255& readPath) {
  // Each holds a 64 KiB buffer: static, off the stack, as the program
  // allocates nothing on the heap.
  static TextFile source;
  static TReplacement segment;
  static TReplacement report;
  const bool dry = settings.DryRun;
  const TSegmentJob job{settings, entry, path, readPath, dry, settings.Touch,
                        settings.Touch && !dry, source, segment, report};
  Str18 date;
  Str3 dayNumber;
  BuildNodelistDate(date, dayNumber);
  const Str255 header = NodelistHeaderLine(date, dayNumber);

  TSegmentOutcome outcome;
  const TOpened opened = OpenStep(job);
  if (opened != TOpened::Open) {
    outcome.failed = opened == TOpened::Failed;
    return outcome;
  }
  if (!BeginStep(job)) {
    outcome.failed = true;
    return outcome;
  }
  TSegmentFindings findings(job.ReportText());
  TSegmentState state;
  state.CurrentZone = settings.Zone;
  state.CurrentNet = settings.Net;
  state.Findings = &findings;
  // A dry run writes no report to show the changes in.
  TLinePass pass = CheckStep(job, header, state, tables,
                             settings.ShowChanges && !dry ? &findings : nullptr);
  const TSeal seal = SealStep(job, pass);
  Summary(state.Counts, tables, job.ReportText());
  const TFinish end = FinishStep(job, seal == TSeal::Replace,
                                 pass.firstLine.View().substr(pass.firstLine.Length() - 5));
  AddCounts(totals, state.Counts);
  const std::int64_t errors = SegmentErrors(state.Counts);
  std::int64_t counted = 0;
  for (const TCounterRow& row : ShownCounterRows(tables)) counted += state.Counts.*row.Counter;
  LogLine({path, ": ", IntToStr(static_cast<std::int32_t>(errors)), " errors, ",
           IntToStr(static_cast<std::int32_t>(counted - errors)), " warnings, report ",
           entry.ReportFile, dry ? " (not written)" : ""});
  outcome.completed = true;
  // A segment that changed meanwhile is checked anew by the next run, and
  // a report that is not this run's tells the node nothing of it: neither
  // is sent now.
  const bool changed = seal == TSeal::Changed || end == TFinish::Changed;
  bool mailed = true;
  if (!changed && end != TFinish::ReportLost) {
    RunNotification(settings, state.Counts, entry.Node, entry.ReportFile, savedDir);
    mailed = WriteNetmail(settings, state.Counts, entry, path, entry.ReportFile);
  }
  outcome.failed = seal == TSeal::Damaged || changed || end != TFinish::Done || !mailed;
  return outcome;
}

}  // namespace

TSegmentOutcome ProcessSegment(const TRunSettings& settings, const TSegmentEntry& entry,
                               const TCheckTables& tables, std::string_view savedDir,
                               TErrorCounters& totals) {
  // Some 76 KiB: static, off the stack, as the program allocates nothing
  // on the heap.
  static TOwnFiles own;
  // The last segment's lines are out before anything of this one is done;
  // a console lost here is noticed here, not by a step that must succeed.
  FlushConsole();
  FindOwnFiles(settings, own);
  TLocated located = LocateSegment(settings, entry.SegmentFile, own);
  TSegmentOutcome outcome;
  if (located.path.Empty()) {
    // Reported: an archive that could not be unpacked or held no segment,
    // which is no week without a file.
    if (!located.reported) NoFileFound(settings, entry);
    else LogLine({entry.SegmentFile, ": skipped - no segment taken from its archive"});
    outcome.failed = located.reported;
  } else {
    outcome = CheckSegment(settings, entry, tables, savedDir, totals, located.path,
                           located.readPath);
  }
  ReleaseLocated(located);
  return outcome;
}

void CheckSegmentText(TextFile& source, TSegmentState& state, const TCheckTables& tables,
                      TChangeLines* changes) {
  CheckLines(source, nullptr, Str255(), state, tables, changes);
}

void ReportOldTempFile() {
  if (platform::EntryExists(kOldTempName))
    ConsoleLine({"! Found ", kOldTempName, " of an interrupted run - kept"});
}
