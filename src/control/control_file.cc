#include "io/io.h"
#include "control/control.h"

TRunSettings RunSettings;

namespace {

[[noreturn]] void ControlFileFails(std::string_view what) {
  ConsoleLine({"! ", what, " ", RunSettings.ControlFile, " - exiting..."});
  platform::Exit(1);
}

// Every keyword of the file; a near miss of any of them is a mistake.
constexpr std::string_view kKeywords[] = {
    "ZONE",    "NET",         "NOTOUCH", "FILE",    "INBOUND",    "NOTIFY", "NOERR",
    "NOTIFYPATH", "EXECUTE", "EXECUTEPATH", "TABFILE", "CMTFILE", "UNCOMPRESS", "LOGFILE"};

bool IsKeyword(std::string_view upper) {
  for (std::string_view keyword : kKeywords)
    if (upper == keyword) return true;
  return false;
}

// A nodelist entry: a prefix keyword or none, a comma and a node number.
bool LooksLikeEntry(std::string_view line) {
  std::size_t comma = line.find(',');
  if (comma == std::string_view::npos) return false;
  const Str255 prefix = UpStr(line.substr(0, comma));
  if (!prefix.Empty() && prefix != "ZONE" && prefix != "REGION" && prefix != "HOST" &&
      prefix != "HUB" && prefix != "PVT" && prefix != "HOLD" && prefix != "DOWN")
    return false;
  std::string_view number = line.substr(comma + 1);
  number = number.substr(0, number.find(','));
  if (number.empty()) return false;
  for (char c : number)
    if (c < '0' || c > '9') return false;
  return true;
}

// A segment named as the control file would give a line of "Unknown keyword"
// for each of its entries and a run over nothing: true, after its console
// line, when no line holds a keyword of this file and some look like
// nodelist entries.
bool RefuseSegment(const Str255& controlFile) {
  TextFile file;
  if (OpenTextAnyCase(file, controlFile) != 0) return false;
  bool keyword = false, entry = false;
  Str255 line;
  while (!keyword && !AtEnd(file) && ReadLine(file, line) == 0) {
    if (line.Empty() || line[0] == ';') continue;
    Str255 rest = line;
    keyword = IsKeyword(UpStr(CutWord(rest)));
    entry = entry || LooksLikeEntry(line);
  }
  CloseText(file);
  if (keyword || !entry) return false;
  ConsoleLine({"! ", controlFile,
               " looks like a nodelist segment, not a control file - exiting..."});
  return true;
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

}  // namespace

bool ReadControlFile() {
  TRunSettings& s = RunSettings;
  s.SegmentCount = 0;
  SegmentsFull = false;
  s.TabFile = "LISTWARD.TAB";
  s.CmtFile = "LISTWARD.CMT";
  s.ExecutePath = s.Execute = s.NotifyPath = s.Notify = s.NoErr = s.LogFile = "";
  s.Touch = true;

  if (RefuseSegment(s.ControlFile)) return false;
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
    else if (keyword == "LOGFILE") s.LogFile = value;
    else if (!keyword.Empty())
      UnknownKeyword(word, at, kKeywords, std::size(kKeywords));
  }
  if (!s.Inbound.Empty() && !platform::IsDirSeparator(s.Inbound.Last()))
    s.Inbound += platform::DirSeparator();
  MustClose(file);
  return true;
}
