#include "segment/segment.h"

#include "check/check.h"
#include "run/io.h"

namespace {

// In the current directory: the segment's old content during the line pass,
// its checked lines during the header pass.
constexpr std::string_view kTempName = "NLSEGtmp.$$$";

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

// After an early end with the segment moved aside: the empty new file is
// replaced by the old content, so the segment on disk is as it was. A
// failure here ends the program, which leaves the content in the temporary
// file instead of letting the next segment erase it.
void PutBack(TextFile& newSegment, std::string_view path) {
  MustClose(newSegment);
  Unchecked(platform::Rename(kTempName, path), "rename", kTempName);
}

[[noreturn]] void CannotCreateSegment(std::string_view path) {
  ConsoleLine({"! Unable to create ", path, " - error ", IntToStr(LastIoResult)});
  platform::Exit(LastIoResult <= 255 ? LastIoResult : 255);
}

void CopyComment(std::string_view cmtFile, TextFile& report) {
  static TextFile comment;
  if (CheckIoResult(OpenText(comment, cmtFile)) != 0) return;
  Str255 line;
  while (!AtEnd(comment)) {
    MustReadLine(comment, line);
    MustWriteLine(report, {line});
  }
  MustWriteLine(report, {""});
  MustClose(comment);
}

// Writes firstLine, then the checked lines of the temporary file, leaving out
// the segment's own header where the line pass wrote it. False when the
// temporary file cannot be erased at the end.
bool HeaderPass(TextFile& newSegment, std::string_view path, Str255 firstLine,
                bool ownHeader, std::uint16_t crc) {
  Unchecked(platform::Erase(kTempName), "erase", kTempName);
  MustClose(newSegment);
  firstLine.Truncate(firstLine.Length() - 5);
  firstLine += CrcText(crc);
  ConsoleLine(firstLine);
  Unchecked(platform::Rename(path, kTempName), "rename", path);
  if (CheckIoResult(CreateText(newSegment, path)) != 0) CannotCreateSegment(path);
  static TextFile checked;
  Unchecked(OpenText(checked, kTempName), "open", kTempName);
  MustWriteLine(newSegment, {firstLine});
  Str255 line;
  bool skip = ownHeader;
  while (!AtEnd(checked)) {
    MustReadLine(checked, line);
    if (!skip) MustWriteLine(newSegment, {line});
    skip = false;
  }
  MustClose(checked);
  MustClose(newSegment);
  if (CheckIoResult(platform::Erase(kTempName)) != 0) {
    ConsoleLine({"! Unable to delete temporary file - error ", IntToStr(LastIoResult)});
    return false;
  }
  return true;
}

void Summary(const TErrorCounters& counts, TextFile& report) {
  ConsoleLine("");
  ConsoleLine("* SUMMARY REPORT FOR THIS NODELIST SEGMENT:");
  MustWriteLine(report, {""});
  MustWriteLine(report, {" SUMMARY REPORT FOR THIS NODELIST SEGMENT:"});
  for (const TCounterRow& row : kCounterRows) {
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
  Str255 path = LocateSegmentFile(settings.Inbound, entry.SegmentFile, settings.Uncompress);
  if (path.Empty()) return false;
  static TextFile report;
  TSegmentFindings findings(report);
  TSegmentState state;
  state.CurrentZone = settings.Zone;
  state.CurrentNet = settings.Net;
  state.Findings = &findings;
  Str18 date;
  Str3 dayNumber;
  BuildNodelistDate(date, dayNumber);
  Str255 header = NodelistHeaderLine(date, dayNumber);
  const bool touch = settings.Touch;
  const Str255 reportFile = entry.ReportFile;

  static TextFile newSegment;
  if (touch) {
    CheckIoResult(platform::Erase(kTempName));
    if (CheckIoResult(platform::Rename(path, kTempName)) != 0) {
      if (LastIoResult != platform::kFileNotFound && LastIoResult != platform::kPathNotFound)
        ConsoleLine({"! Unable to rename ", path, " - error ", IntToStr(LastIoResult)});
      return false;
    }
    if (CheckIoResult(CreateText(newSegment, path)) != 0) {
      Unchecked(platform::Rename(kTempName, path), "rename", kTempName);
      CannotCreateSegment(path);
    }
  }

  static TextFile source;
  if (CheckIoResult(OpenText(source, touch ? kTempName : path.View())) != 0) {
    if (LastIoResult != platform::kFileNotFound)
      ConsoleLine({"! Unable to open ", path, " - error ", IntToStr(LastIoResult)});
    if (touch) PutBack(newSegment, path);
    return false;
  }
  // A report named like the segment would be written into the segment
  // itself and destroy it: the file is in use, as a system that locks open
  // files would say.
  if (CheckIoResult(platform::SameFile(reportFile, path)
                        ? platform::kSharingViolation
                        : CreateText(report, reportFile)) != 0) {
    ConsoleLine({"! Unable to create ", reportFile, " - error ", IntToStr(LastIoResult)});
    MustClose(source);
    if (touch) PutBack(newSegment, path);
    return false;
  }
  CopyComment(settings.CmtFile, report);
  ConsoleText("\n");
  ConsoleLine({"# Processing file ", path});
  MustWriteText(report, "\n");
  MustWriteLine(report, {" Processing file ", path});

  // The first line that is not blank decides the header: the segment's own,
  // or a new one in front of it. An empty segment gets a new one too.
  Str255 firstLine = header;
  bool firstRead = false;
  bool ownHeader = false;
  std::uint16_t crc = 0;
  Str255 line;
  while (!AtEnd(source)) {
    MustReadLine(source, line);
    if (IsBlank(line)) continue;
    bool isOwnHeader = !firstRead && IsOwnHeader(line);
    if (!firstRead) {
      firstRead = true;
      ownHeader = isOwnHeader;
      if (ownHeader) firstLine = line;
    }
    if (line[0] != ';') line = CheckEntry(line, state, tables);
    if (!touch || line.Empty()) continue;
    MustWriteLine(newSegment, {line});
    // The own header is replaced in the header pass, so it stays out of the CRC.
    if (!isOwnHeader) crc = FeedLine(crc, line);
  }
  MustClose(source);

  if (touch && !HeaderPass(newSegment, path, firstLine, ownHeader, crc)) {
    MustClose(report);
    return false;
  }
  Summary(state.Counts, report);
  MustClose(report);
  AddCounts(totals, state.Counts);
  RunNotification(settings, state.Counts, entry.Node, reportFile, savedDir);
  return true;
}
