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
    "NOTIFYPATH", "EXECUTE", "EXECUTEPATH", "TABFILE", "CMTFILE", "UNCOMPRESS", "LOGFILE",
    "UNPACK", "NETMAIL", "NETMAILFROM", "SHOWCHANGES"};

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

constexpr std::string_view kNetmailFor[] = {"ERRORS", "ALL"};

// "NETMAIL <directory> [ERRORS|ALL]": without a directory, or with a word
// the program does not know, messages the coordinator asked for would not
// go out, so either stops the run.
void SetNetmail(Str255 rest, const TLinePlace& at) {
  RunSettings.Netmail = CutWord(rest);
  if (RunSettings.Netmail.Empty()) {
    ConsoleLine({"! NETMAIL line without a directory in ", at.File, ", line ", IntToStr(at.Line)});
    ConfigMistakes = true;
    return;
  }
  Str255 word = CutWord(rest);
  Str255 choice = UpStr(word);
  if (choice.Empty() || choice == "ERRORS") RunSettings.NetmailFor = TNetmailFor::Errors;
  else if (choice == "ALL") RunSettings.NetmailFor = TNetmailFor::All;
  else UnknownWord("NETMAIL choice", word, at, kNetmailFor);
}

// "NETMAILFROM <zone:net/node[.point]> [<name>]": a wrong address would
// send every reply astray.
void SetNetmailFrom(Str255 rest, const TLinePlace& at) {
  Str255 word = CutWord(rest);
  if (!ParseFidoAddress(word, 0, RunSettings.NetmailFrom)) {
    ConsoleLine({"! Invalid address ", word, " in ", at.File, ", line ", IntToStr(at.Line)});
    ConfigMistakes = true;
    return;
  }
  RunSettings.NetmailFromSet = true;
  Str255 name = TrimBlanks(rest);
  if (!name.Empty()) RunSettings.NetmailFromName = name.View();
}

// One number of an address: digits only, 0 to 65535.
bool AddressNumber(std::string_view text, std::uint16_t& number) {
  if (text.empty() || text.size() > 5) return false;
  std::uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (value > 65535) return false;
  number = static_cast<std::uint16_t>(value);
  return true;
}

}  // namespace

bool ParseFidoAddress(std::string_view text, std::uint16_t defaultZone, TFidoAddress& address) {
  TFidoAddress a;
  std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    if (defaultZone == 0) return false;
    a.Zone = defaultZone;
  } else {
    if (!AddressNumber(text.substr(0, colon), a.Zone)) return false;
    text.remove_prefix(colon + 1);
  }
  std::size_t slash = text.find('/');
  if (slash == std::string_view::npos || !AddressNumber(text.substr(0, slash), a.Net))
    return false;
  text.remove_prefix(slash + 1);
  std::size_t dot = text.find('.');
  if (!AddressNumber(text.substr(0, dot), a.Node)) return false;
  if (dot != std::string_view::npos && !AddressNumber(text.substr(dot + 1), a.Point))
    return false;
  address = a;
  return true;
}

Str25 FidoAddressText(const TFidoAddress& a) {
  Str25 text(IntToStr(a.Zone).View());
  text += ":";
  text += IntToStr(a.Net);
  text += "/";
  text += IntToStr(a.Node);
  if (a.Point != 0) {
    text += ".";
    text += IntToStr(a.Point);
  }
  return text;
}

bool ReadControlFile() {
  TRunSettings& s = RunSettings;
  s.SegmentCount = 0;
  SegmentsFull = false;
  s.TabFile = "LISTWARD.TAB";
  s.CmtFile = "LISTWARD.CMT";
  s.ExecutePath = s.Execute = s.NotifyPath = s.Notify = s.NoErr = s.LogFile = "";
  for (Str255& command : s.Unpack) command = "";
  s.Netmail = "";
  s.NetmailFor = TNetmailFor::Errors;
  s.NetmailFromSet = false;
  s.NetmailFromName = "ListWard";
  s.Touch = true;
  s.ShowChanges = false;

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
    else if (keyword == "SHOWCHANGES") s.ShowChanges = true;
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
    else if (keyword == "NETMAIL") SetNetmail(line, at);
    else if (keyword == "NETMAILFROM") SetNetmailFrom(line, at);
    else if (keyword == "LOGFILE") s.LogFile = value;
    else if (!keyword.Empty())
      UnknownKeyword(word, at, kKeywords, std::size(kKeywords));
  }
  if (!s.Inbound.Empty() && !platform::IsDirSeparator(s.Inbound.Last()))
    s.Inbound += platform::DirSeparator();
  MustClose(file);
  return true;
}
