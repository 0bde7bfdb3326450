#include "io/io.h"
#include "control/control.h"

TRunSettings RunSettings;

namespace {

[[noreturn]] void ControlFileFails(std::string_view what) {
  ConsoleLine({"! ", what, " ", RunSettings.ControlFile, " - exiting..."});
  platform::Exit(1);
}

// Said once, at the first FILE line too many.
bool SegmentsFull = false;

// A tab counts as a blank around a value too: "ZONE 2<tab>" is zone 2.
Str255 TrimBlanks(std::string_view s) {
  std::size_t begin = 0, end = s.size();
  while (begin < end && (s[begin] == ' ' || s[begin] == '\t')) ++begin;
  while (end > begin && (s[end - 1] == ' ' || s[end - 1] == '\t')) --end;
  return Str255(s.substr(begin, end - begin));
}

void AddSegment(Str255 rest, const TLinePlace& at) {
  if (RunSettings.SegmentCount == kMaxSegments) {
    if (!SegmentsFull)
      ConsoleLine({"! More than 200 segments specified in ", RunSettings.ControlFile,
                   ", ignoring the rest..."});
    SegmentsFull = true;
    return;
  }
  TSegmentEntry& entry = RunSettings.Segments[RunSettings.SegmentCount++];
  entry.SegmentFile = CutWord(rest);
  entry.Node = CutWord(rest);
  // %NODE% of the notification would be empty.
  if (entry.Node.Empty())
    ConsoleLine({"! FILE line without a node address in ", at.File, ", line ", IntToStr(at.Line)});
  entry.ReportFile = CutWord(rest);
  if (entry.ReportFile.Empty()) {
    std::size_t dot = entry.SegmentFile.Find('.');
    Str255 report;
    if (dot != Str255::npos) report = entry.SegmentFile.View().substr(0, dot + 1);
    report += "RPT";
    entry.ReportFile = report;
  }
}

// "UNPACK <kind> <command>": a kind word the program does not know would
// leave that kind's archives unpacked in silence, so it stops the run.
void SetUnpack(Str255 rest, const TLinePlace& at) {
  Str255 word = CutWord(rest);
  Str255 kind = UpStr(word);
  for (int i = 0; i < kArchiveKindCount; ++i) {
    if (kind == kArchiveKinds[i]) {
      RunSettings.Unpack[i] = TrimBlanks(rest);
      return;
    }
  }
  UnknownWord("archive kind", word, at, kArchiveKinds);
}

}  // namespace

void ReadControlFile() {
  TRunSettings& s = RunSettings;
  s.SegmentCount = 0;
  SegmentsFull = false;
  s.TabFile = "LISTWARD.TAB";
  s.CmtFile = "LISTWARD.CMT";
  s.ExecutePath = s.Execute = s.NotifyPath = s.Notify = s.NoErr = "";
  for (Str255& command : s.Unpack) command = "";
  s.Touch = true;

  TextFile file;
  if (OpenTextAnyCase(file, s.ControlFile) != 0) ControlFileFails("Unable to open");
  TLinePlace at{s.ControlFile};
  while (!AtEnd(file)) {
    Str255 line;
    if (ReadLine(file, line) != 0) ControlFileFails("Error reading");
    ++at.Line;
    if (line.Empty() || line[0] == ';') continue;
    Str255 word = CutWord(line);
    Str255 keyword = UpStr(word);
    Str255 value = TrimBlanks(line);
    if (keyword == "ZONE") s.Zone = ConfigNumber(value, at);
    else if (keyword == "NET") s.Net = ConfigNumber(value, at);
    else if (keyword == "NOTOUCH") s.Touch = false;
    else if (keyword == "FILE") AddSegment(line, at);
    else if (keyword == "INBOUND") s.Inbound = s.InboundWritten = value;
    else if (keyword == "NOTIFY") s.Notify = value;
    else if (keyword == "NOERR") s.NoErr = value;
    else if (keyword == "NOTIFYPATH") s.NotifyPath = value;
    else if (keyword == "EXECUTE") s.Execute = value;
    else if (keyword == "EXECUTEPATH") s.ExecutePath = value;
    else if (keyword == "TABFILE") s.TabFile = value;
    else if (keyword == "CMTFILE") s.CmtFile = value;
    else if (keyword == "UNCOMPRESS") s.Uncompress = value;
    else if (keyword == "UNPACK") SetUnpack(line, at);
    else if (!keyword.Empty())
      UnknownKeyword(word, at, {"ZONE", "NET", "NOTOUCH", "FILE", "INBOUND", "NOTIFY", "NOERR",
                                "NOTIFYPATH", "EXECUTE", "EXECUTEPATH", "TABFILE", "CMTFILE",
                                "UNCOMPRESS", "UNPACK"});
  }
  if (!s.Inbound.Empty() && !platform::IsDirSeparator(s.Inbound.Last()))
    s.Inbound += platform::DirSeparator();
  MustClose(file);
}
