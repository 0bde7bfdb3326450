#include "segment/segment.h"

#include "check/check.h"

TErrorCounters SegmentCounts;
std::int32_t CurrentZone = 0;
std::int32_t CurrentNet = 0;
TextFile ReportText;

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
  for (char c : line) crc = UpdateCrc16(static_cast<std::uint8_t>(c), crc);
  crc = UpdateCrc16(13, crc);
  return UpdateCrc16(10, crc);
}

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

void CopyComment() {
  TextFile comment;
  if (CheckIoResult(OpenText(comment, RunSettings.CmtFile)) != 0) return;
  Str255 line;
  while (!AtEnd(comment)) {
    MustReadLine(comment, line);
    MustWriteLine(ReportText, {line});
  }
  MustWriteLine(ReportText, {""});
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
  TextFile checked;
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

void Summary() {
  struct Row {
    const char* label;
    std::int32_t TErrorCounters::*counter;
  };
  static const Row kRows[] = {
      {"Prefix errors           : ", &TErrorCounters::PrefixErrors},
      {"Pvt/phone errors        : ", &TErrorCounters::PvtPhoneErrors},
      {"Phonenumber errors      : ", &TErrorCounters::PhoneErrors},
      {"Baudrate errors         : ", &TErrorCounters::BaudErrors},
      {"Flag errors             : ", &TErrorCounters::FlagErrors},
      {"User flag errors        : ", &TErrorCounters::UserFlagErrors},
      {"Redundant flags         : ", &TErrorCounters::RedundantFlags},
      {"Duplicate flags         : ", &TErrorCounters::DuplicateFlags},
      {"Case conversions        : ", &TErrorCounters::CaseConversions},
      {"Entries with spaces     : ", &TErrorCounters::SpaceEntries},
      {"Entries with tail commas: ", &TErrorCounters::TailCommaEntries},
  };
  ConsoleLine("");
  ConsoleLine("* SUMMARY REPORT FOR THIS NODELIST SEGMENT:");
  MustWriteLine(ReportText, {""});
  MustWriteLine(ReportText, {" SUMMARY REPORT FOR THIS NODELIST SEGMENT:"});
  for (const Row& row : kRows) {
    Str11 value = IntToStr(SegmentCounts.*row.counter);
    ConsoleLine({"> ", row.label, value});
    MustWriteLine(ReportText, {" ", row.label, value});
  }
  MustWriteLine(ReportText, {""});
  MustWriteLine(ReportText, {" // ListWard ", kVersion, " - nodelist segment checker"});
}

void AddToTotals() {
  TErrorCounters& t = TotalCounts;
  const TErrorCounters& s = SegmentCounts;
  t.PrefixErrors += s.PrefixErrors;
  t.PvtPhoneErrors += s.PvtPhoneErrors;
  t.PhoneErrors += s.PhoneErrors;
  t.BaudErrors += s.BaudErrors;
  t.FlagErrors += s.FlagErrors;
  t.UserFlagErrors += s.UserFlagErrors;
  t.RedundantFlags += s.RedundantFlags;
  t.DuplicateFlags += s.DuplicateFlags;
  t.CaseConversions += s.CaseConversions;
  t.TailCommaEntries += s.TailCommaEntries;
  t.SpaceEntries += s.SpaceEntries;
}

}  // namespace

void ProcessSegment(Str255 inbound, Str13 segmentFile, Str13 reportFile, Str24 node) {
  Str255 path = LocateSegmentFile(inbound, segmentFile);
  if (path.Empty()) return;
  CurrentZone = RunSettings.Zone;
  CurrentNet = RunSettings.Net;
  SegmentCounts = TErrorCounters();
  Str18 date;
  Str3 dayNumber;
  BuildNodelistDate(date, dayNumber);
  Str255 header = NodelistHeaderLine(date, dayNumber);
  const bool touch = RunSettings.Touch;

  TextFile newSegment;
  if (touch) {
    CheckIoResult(platform::Erase(kTempName));
    if (CheckIoResult(platform::Rename(path, kTempName)) != 0) {
      if (LastIoResult != platform::kFileNotFound && LastIoResult != platform::kPathNotFound)
        ConsoleLine({"! Unable to rename ", path, " - error ", IntToStr(LastIoResult)});
      return;
    }
    if (CheckIoResult(CreateText(newSegment, path)) != 0) {
      Unchecked(platform::Rename(kTempName, path), "rename", kTempName);
      CannotCreateSegment(path);
    }
  }

  TextFile source;
  if (CheckIoResult(OpenText(source, touch ? kTempName : path.View())) != 0) {
    if (LastIoResult != platform::kFileNotFound)
      ConsoleLine({"! Unable to open ", path, " - error ", IntToStr(LastIoResult)});
    if (touch) PutBack(newSegment, path);
    return;
  }
  // A report named like the segment would be written into the segment
  // itself and destroy it: the file is in use, as a system that locks open
  // files would say.
  if (CheckIoResult(platform::SameFile(reportFile, path)
                        ? platform::kSharingViolation
                        : CreateText(ReportText, reportFile)) != 0) {
    ConsoleLine({"! Unable to create ", reportFile, " - error ", IntToStr(LastIoResult)});
    MustClose(source);
    if (touch) PutBack(newSegment, path);
    return;
  }
  CopyComment();
  ConsoleText("\n");
  ConsoleLine({"# Processing file ", path});
  MustWriteText(ReportText, "\n");
  MustWriteLine(ReportText, {" Processing file ", path});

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
    if (line[0] != ';') line = CheckEntry(line);
    if (!touch || line.Empty()) continue;
    MustWriteLine(newSegment, {line});
    // The own header is replaced in the header pass, so it stays out of the CRC.
    if (!isOwnHeader) crc = FeedLine(crc, line);
  }
  MustClose(source);

  if (touch && !HeaderPass(newSegment, path, firstLine, ownHeader, crc)) {
    MustClose(ReportText);
    return;
  }
  Summary();
  MustClose(ReportText);
  AddToTotals();
  AnySegmentDone = true;
  RunNotification(node, reportFile);
}
