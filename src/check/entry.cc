#include <cstddef>
#include <cstdint>

#include "check/check.h"
#include "run/run.h"
#include "segment/segment.h"
#include "tables/tables.h"

namespace {

constexpr std::string_view kUnpublished = "-Unpublished-";
// MAKENL refuses longer entry lines.
constexpr std::size_t kMaxEntryLength = 157;

bool IsAcceptedPrefix(std::string_view prefix) {
  return prefix.empty() || prefix == "Zone" || prefix == "Region" ||
         prefix == "Host" || prefix == "Hub" || prefix == "Pvt" ||
         prefix == "Hold" || prefix == "Down";
}

bool IsListedSysOp(std::string_view sysOp) {
  Str255 wanted = UpStr(sysOp);
  for (int i = 0; i < CheckTables.DelEntryCount; ++i) {
    if (UpStr(CheckTables.DelEntries[i]) == wanted.View()) return true;
  }
  return false;
}

bool IsValidBaudRate(std::int32_t value) {
  // Unfilled slots hold 0 and are searched too, so 0 passes whenever the
  // table has fewer than twelve rates.
  for (std::int32_t rate : CheckTables.BaudRates) {
    if (rate == value) return true;
  }
  return false;
}

// Shortens text by up to excess characters from its end, always keeping its
// first character, and returns what is left of the excess.
std::size_t ShortenKeepingFirst(Str255& text, std::size_t excess) {
  if (text.Length() > excess) {
    text.Truncate(text.Length() - excess);
    return 0;
  }
  std::size_t removed = text.Empty() ? 0 : text.Length() - 1;
  text.Truncate(1);
  return excess - removed;
}

}  // namespace

void WriteFinding(std::string_view consoleMark,
                  std::initializer_list<std::string_view> parts) {
  ConsoleText(consoleMark);
  ConsoleLine(parts);
  MustWriteText(ReportText, " ");
  MustWriteLine(ReportText, parts);
}

Str255 Capitalise(std::string_view text) {
  Str255 out(text);
  if (out.Empty()) return out;
  out[0] = UpChar(out[0]);
  for (std::size_t i = 1; i < out.Length(); ++i) out[i] = char(out[i] | 0x20);
  return out;
}

bool CheckPhoneNumber(Str255& phone) {
  if (phone.Empty()) return false;
  if (phone[0] == '-') {
    if (UpStr(phone) != "-UNPUBLISHED-") return false;
    phone = kUnpublished;
    return true;
  }
  if (phone.View().substr(0, 3) == "000") return false;
  for (char c : phone.View()) {
    if (c != '-' && (c < '0' || c > '9')) return false;
  }
  return true;
}

Str255 CheckEntry(Str255 line) {
  TErrorCounters& counts = SegmentCounts;

  bool hadSpaces = false;
  for (std::size_t i = line.Find(' '); i != Str255::npos; i = line.Find(' ', i)) {
    line.Erase(i, 1);
    hadSpaces = true;
  }
  bool hadTailCommas = line.Last() == ',';
  while (line.Last() == ',') line.Truncate(line.Length() - 1);

  Str10 prefix = Capitalise(CutField(line));
  Str5 number = CutField(line);

  Str25 node = IntToStr(CurrentZone);
  node += ':';
  node += IntToStr(CurrentNet);
  node += '/';
  node += number;

  if (prefix == "Zone") {
    CurrentZone = StrToInt(number);
    node = number;
    node += ':';
    node += number;
    node += "/0";
  } else if (prefix == "Region" || prefix == "Host") {
    CurrentNet = StrToInt(number);
    node = IntToStr(CurrentZone);
    node += ':';
    node += number;
    node += "/0";
  } else if (!IsAcceptedPrefix(prefix)) {
    WriteFinding("# ", {"ERROR  : unknown prefix \"", prefix, "\" for ", node, "!"});
    prefix = "";
    ++counts.PrefixErrors;
  }
  if (hadSpaces) {
    WriteFinding("# ", {"WARNING: space(s) removed for ", node, "!"});
    ++counts.SpaceEntries;
  }
  if (hadTailCommas) {
    WriteFinding("# ", {"WARNING: tail comma(s) removed for ", node, "!"});
    ++counts.TailCommaEntries;
  }

  Str255 name = CutField(line);
  Str255 location = CutField(line);
  Str255 sysOp = CutField(line);

  if (IsListedSysOp(sysOp)) {
    WriteFinding("# ", {"WARNING: entry for ", node, ", SysOp ", sysOp, ", removed."});
    return Str255();
  }

  Str255 phone = CutField(line);
  if (!CheckPhoneNumber(phone)) {
    WriteFinding("# ", {"WARNING: invalid phonenumber \"", phone, "\" for ", node});
    phone = kUnpublished;
    if (prefix.Empty()) prefix = "Pvt";
    ++counts.PhoneErrors;
  }
  if (phone == kUnpublished && prefix.Empty()) {
    WriteFinding("# ", {"WARNING: unpublished phonenumber with empty instead of Pvt prefix for ",
                        node});
    prefix = "Pvt";
    ++counts.PvtPhoneErrors;
  }
  if (prefix == "Pvt" && phone != kUnpublished) {
    WriteFinding("# ", {"WARNING: Pvt prefix should have unpublished phonenumber for ", node});
    phone = kUnpublished;
    ++counts.PvtPhoneErrors;
  }

  Str10 baudText = CutField(line);
  std::int32_t baud = StrToInt(baudText);
  if (!IsValidBaudRate(baud)) {
    WriteFinding("# ", {"WARNING: invalid baudrate ", baudText, " for ", node});
    baud = CheckTables.BaudDefault;
    ++counts.BaudErrors;
  }
  Str11 baudOut = IntToStr(baud);

  Str255 flagsField = ",";
  flagsField += line;
  Str255 flags = CheckFlags(flagsField, node);

  // Six commas separate the seven fields in front of the flags text.
  std::size_t length = prefix.Length() + number.Length() + name.Length() +
                       location.Length() + sysOp.Length() + phone.Length() +
                       baudOut.Length() + flags.Length() + 6;
  if (length > kMaxEntryLength) {
    WriteFinding("# ", {"WARNING: entry for ", node, " of ",
                        IntToStr(std::int32_t(length)), " chars cut to 157 for MAKENL"});
    std::size_t excess = length - kMaxEntryLength;
    excess = ShortenKeepingFirst(name, excess);
    if (excess > 0) excess = ShortenKeepingFirst(location, excess);
    if (excess > 0) {
      WriteFinding("= ", {"BEWARE: cut ", IntToStr(std::int32_t(excess)),
                          " chars from Flags as well!"});
      flags.Truncate(excess < flags.Length() ? flags.Length() - excess : 0);
      flags = CheckFlags(flags, node);
    }
  }

  Str255 result = prefix;
  for (std::string_view field : {number.View(), name.View(), location.View(),
                                 sysOp.View(), phone.View(), baudOut.View()}) {
    result += ',';
    result += field;
  }
  result += flags;
  return result;
}
