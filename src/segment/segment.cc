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
// run).
class TSegmentFindings final : public TFindingSink {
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

 private:
  TextFile* report_;
};

// ---- What is not a segment ---------------------------------------------------

// The archive formats met in FidoNet and beyond, by the first bytes of the
// file; a shorter file is none of them.
std::string_view ArchiveKind(const unsigned char* b, std::size_t n) {
  auto starts = [&](std::size_t at, std::string_view magic) {
    if (n < at + magic.size()) return false;
    for (std::size_t i = 0; i < magic.size(); ++i)
      if (b[at + i] != static_cast<unsigned char>(magic[i])) return false;
    return true;
  };
  if (starts(0, "PK\x03\x04") || starts(0, "PK\x05\x06")) return "ZIP";
  if (starts(0, "Rar!\x1a\x07")) return "RAR";
  if (starts(0, std::string_view("7z\xbc\xaf\x27\x1c", 6))) return "7z";
  if (starts(0, std::string_view("\xfd" "7zXZ\x00", 6))) return "xz";
  if (starts(0, "\x28\xb5\x2f\xfd")) return "zstd";
  if (starts(0, "\x1f\x8b")) return "gzip";
  if (starts(0, "BZh")) return "bzip2";
  if (starts(0, "\x60\xea")) return "ARJ";
  if (n >= 7 && b[2] == '-' && b[3] == 'l' && (b[4] == 'h' || b[4] == 'z') && b[6] == '-')
    return "LHA";
  // ARC: a mark, a method of 1 to 11 and the stored name, which ends at a NUL
  // or with the bytes read.
  if (n >= 3 && b[0] == 0x1a && b[1] >= 1 && b[1] <= 11) {
    std::size_t i = 2;
    while (i < n && b[i] > 0x20 && b[i] < 0x7f) ++i;
    if (i > 2 && (i == n || b[i] == 0)) return "ARC";
  }
  return "";
}

// A line of a nodelist difference file's edit script: A, C or D and a
// number, alone on the line.
bool IsDiffCommand(const Str255& line) {
  std::size_t end = line.Length();
  while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
  if (end < 2 || (line[0] != 'A' && line[0] != 'C' && line[0] != 'D')) return false;
  for (std::size_t i = 1; i < end; ++i)
    if (line[i] < '0' || line[i] > '9') return false;
  return true;
}

// True, after its console line, when the file at readPath is an archive or
// a difference file: checked as a segment, every line of it would be a
// finding, and rewritten it would be lost. A file that cannot be read here
// is left to the opening of the segment, which reports it.
bool NotASegment(std::string_view readPath, std::string_view path) {
  platform::FileHandle handle;
  if (platform::OpenRead(readPath, handle, /*regularOnly=*/true) != 0) return false;
  unsigned char head[16];
  std::size_t n = 0, got = 0;
  while (n < sizeof head &&
         platform::Read(handle, reinterpret_cast<char*>(head) + n, sizeof head - n, got) == 0 &&
         got > 0)
    n += got;
  platform::Close(handle);
  std::string_view kind = ArchiveKind(head, n);
  if (!kind.empty()) {
    ConsoleLine({"! ", path, " is a ", kind, " archive, not a segment - skipped"});
    return true;
  }
  // A 64 KiB buffer: static, off the stack, with no heap.
  static TextFile probe;
  if (OpenRegularText(probe, readPath) != 0) return false;
  bool diff = false;
  Str255 line;
  while (!AtEnd(probe) && ReadLine(probe, line) == 0) {
    if (IsBlank(line) || line[0] == ';') continue;
    diff = IsDiffCommand(line);
    break;
  }
  CloseText(probe);
  if (diff) ConsoleLine({"! ", path, " is a nodelist difference file, not a segment - skipped"});
  return diff;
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

void CopyComment(std::string_view cmtFile, TextFile& report) {
  // A 64 KiB buffer: static, off the stack, with no heap.
  static TextFile comment;
  if (OpenTextAnyCase(comment, cmtFile) != 0) return;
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
// NOTOUCH; in a dry run a file written to nowhere), and what follows the
// header line into the CRC. The first line that is not blank decides the
// header: the segment's own, or a new one in front of it. An empty segment
// gets a new one too.
TLinePass CheckLines(TextFile& source, TextFile* out, const Str255& newHeader,
                     TSegmentState& state, const TCheckTables& tables) {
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

// The line that says a damaged segment was left as it was.
void NotRewritten(std::string_view path, const TDamageWatch& damage, TextFile* report) {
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
  if (report != nullptr) MustWriteLine(*report, {text});
}

// The line that says a segment replaced during the run was left as it was.
void ChangedDuringRun(std::string_view path, TextFile* report) {
  Str255 text("! ");
  text += path;
  text += " changed during the run - not rewritten";
  ConsoleLine(text);
  if (report != nullptr) MustWriteLine(*report, {text});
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

// Opens and locks the segment, unless it is no segment or is not there.
bool OpenStep(const TSegmentJob& job) {
  if (NotASegment(job.readPath, job.path)) return false;
  switch (OpenSegment(job.readPath, job.path, job.rewrite, !job.dry, job.source)) {
    case TOpened::Open: return true;
    case TOpened::Missing: NoFileFound(job.settings, job.entry); return false;
    case TOpened::Failed: return false;
  }
  return false;
}

// Begins the replacements of the segment (unless only checked) and of the
// report (unless a dry run); on failure the segment is closed and nothing
// is left behind.
bool BeginStep(const TSegmentJob& job) {
  const Str255& path = job.path;
  const Str255& reportFile = job.entry.ReportFile;
  if (std::int32_t err = job.touch ? BeginReplacement(job.segment, path) : 0; err != 0) {
    ConsoleLine({"! Unable to rename ", path, " - error ", IntToStr(err)});
    MustClose(job.source);
    return false;
  }
  // The file that may be replaced is the one read, not whatever the path
  // names by now: a delivery renamed into place since the segment was
  // opened must count as a change.
  if (job.touch) Unchecked(platform::StatFile(job.source.handle, job.segment.old), "read", path);
  // A report named like the segment would be written over the segment
  // itself: the file is in use, as a system that locks open files would say.
  std::int32_t reportErr = 0;
  if (!job.dry)
    reportErr = platform::SameFile(reportFile, path) ? platform::kSharingViolation
                                                     : BeginReplacement(job.report, reportFile);
  if (reportErr != 0) {
    ConsoleLine({"! Unable to create ", reportFile, " - error ", IntToStr(reportErr)});
    MustClose(job.source);
    if (job.touch) AbandonReplacement(job.segment);
    return false;
  }
  return true;
}

// The report's opening lines, then every line of the segment checked.
TLinePass CheckStep(const TSegmentJob& job, const Str255& header, TSegmentState& state,
                    const TCheckTables& tables) {
  if (!job.dry) CopyComment(job.settings.CmtFile, job.report.file);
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
  TLinePass pass = CheckLines(job.source, out, header, state, tables);
  if (job.rewrite) Unchecked(FinishDamageWatch(job.source), "read", job.path);
  return pass;
}

// Whether the new segment is to replace the old one: not when it is damaged
// or changed meanwhile. A segment to be rewritten gets its CRC in the header
// and its header line on the console.
bool SealStep(const TSegmentJob& job, TLinePass& pass) {
  const Str255& path = job.path;
  const TDamageWatch damage = job.source.damage;
  bool replace = job.touch && damage.found == TDamage::None;
  if (job.rewrite && damage.found != TDamage::None) {
    if (job.touch) AbandonReplacement(job.segment);
    NotRewritten(path, damage, job.ReportText());
  } else if (job.touch && ChangedMeanwhile(job.segment)) {
    // A new segment arrived while the old one was checked: it stays, and
    // is checked by the next run.
    replace = false;
    AbandonReplacement(job.segment);
    ChangedDuringRun(path, job.ReportText());
  } else if (job.rewrite) {
    Str5 crcText = CrcText(pass.crc);
    if (job.touch) {
      Unchecked(FlushText(job.segment.file), "write", path);
      Unchecked(platform::WriteAt(job.segment.file.handle, pass.firstLine.Length() - 5,
                                  crcText.View().data(), crcText.Length()),
                "write", path);
    }
    pass.firstLine.Truncate(pass.firstLine.Length() - 5);
    pass.firstLine += crcText;
    if (job.touch)
      ConsoleLine(pass.firstLine);
    else
      ConsoleLine({"# Dry run: ", path, " would be rewritten with header ", pass.firstLine});
  }
  return replace;
}

// Puts the report and (when replace) the segment in place, then lets go of
// the segment.
void FinishStep(const TSegmentJob& job, bool replace) {
  if (!job.dry) {
    // Both files are complete and on the disk, and the directories to
    // flush are open, before anything is renamed: a failure up to here
    // leaves the segment and the report as they were, so the findings are
    // found again by the next run.
    CompleteReplacement(job.report);
    if (replace) CompleteReplacement(job.segment);
    OpenDirectoryFirst(job.report);
    if (replace) OpenDirectoryFirst(job.segment);
    // A console that can no longer be written to ends the run before
    // anything is changed.
    Unchecked(platform::ConsoleFlush(), "write", "standard output");
    // The report goes first: once the segment is replaced, its findings
    // are in the report whatever happens next.
    if (ChangedMeanwhile(job.report)) {
      AbandonReplacement(job.report);
      ConsoleLine({"! ", job.entry.ReportFile, " changed during the run - not replaced"});
    } else {
      PutInPlace(job.report);
    }
    CloseDirectory(job.report);
    if (replace && ChangedMeanwhile(job.segment)) {
      AbandonReplacement(job.segment);
      ChangedDuringRun(job.path, nullptr);
    } else if (replace) {
      PutInPlace(job.segment);
    }
  }
  CloseDirectory(job.segment);
  // Closing lets go of the segment's lock, so only now, when the new
  // segment is in place.
  std::int32_t closed = CloseText(job.source);
  if (closed != 0 && replace) FailedAfterRename(job.segment, "closing it failed", closed);
  Unchecked(closed, "close", job.path);
}

// Everything after locating: open, begin, check, finish.
bool CheckSegment(const TRunSettings& settings, const TSegmentEntry& entry,
                  const TCheckTables& tables, std::string_view savedDir, TErrorCounters& totals,
                  const Str255& path, const Str255& readPath) {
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

  if (!OpenStep(job) || !BeginStep(job)) return false;
  TSegmentFindings findings(job.ReportText());
  TSegmentState state;
  state.CurrentZone = settings.Zone;
  state.CurrentNet = settings.Net;
  state.Findings = &findings;
  TLinePass pass = CheckStep(job, header, state, tables);
  bool replace = SealStep(job, pass);
  Summary(state.Counts, tables, job.ReportText());
  FinishStep(job, replace);
  AddCounts(totals, state.Counts);
  RunNotification(settings, state.Counts, entry.Node, entry.ReportFile, savedDir);
  return true;
}

}  // namespace

bool ProcessSegment(const TRunSettings& settings, const TSegmentEntry& entry,
                    const TCheckTables& tables, std::string_view savedDir,
                    TErrorCounters& totals) {
  // Some 76 KiB: static, off the stack, as the program allocates nothing
  // on the heap.
  static TOwnFiles own;
  FindOwnFiles(settings, own);
  bool reported = false;
  Str255 readPath, privateDir;
  Str255 path = settings.DryRun
                    ? LocateSegmentApart(settings.Inbound, entry.SegmentFile, settings.Uncompress,
                                         own, reported, readPath, privateDir)
                    : LocateSegmentFile(settings.Inbound, entry.SegmentFile, settings.Uncompress,
                                        own, reported);
  if (!settings.DryRun) readPath = path;
  bool done = false;
  if (path.Empty()) {
    if (!reported) NoFileFound(settings, entry);
  } else {
    done = CheckSegment(settings, entry, tables, savedDir, totals, path, readPath);
  }
  if (!privateDir.Empty()) {
    std::int32_t err = platform::RemoveTree(privateDir);
    if (err != 0) ConsoleLine({"! Unable to remove ", privateDir, " - error ", IntToStr(err)});
    platform::ForgetPrivateDir();
  }
  return done;
}

void ReportOldTempFile() {
  if (platform::EntryExists(kOldTempName))
    ConsoleLine({"! Found ", kOldTempName, " of an interrupted run - kept"});
}
