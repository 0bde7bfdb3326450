// The entry checker: one entry line taken apart, repaired and rebuilt.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "check/check.h"
#include "check/words.h"
#include "tables/tables.h"

namespace {

constexpr std::string_view kUnpublished = "-Unpublished-";
// MAKENL refuses longer entry lines.
constexpr std::size_t kMaxEntryLength = 157;

// The text before the first comma of rest; rest keeps what follows that
// comma, or becomes empty.
std::string_view NextField(std::string_view& rest) {
  // Fields are a few characters long: a plain loop beats a library search.
  std::size_t comma = 0;
  while (comma < rest.size() && rest[comma] != ',') ++comma;
  std::string_view field = rest.substr(0, comma);
  rest = comma == rest.size() ? std::string_view() : rest.substr(comma + 1);
  return field;
}

// Capitalised into a string of the caller's size: the prefix needs no
// 255-character one.
template <typename TString>
TString CapitaliseInto(std::string_view text) {
  TString out(text);
  if (out.Empty()) return out;
  out[0] = UpChar(out[0]);
  for (std::size_t i = 1; i < out.Length(); ++i) out[i] = char(out[i] | 0x20);
  return out;
}

// The fields of an entry line as they stand, worked out from its commas
// where they are needed: the seven in front of the flags, empty where the
// line ends before them, and the flags text, beginning with its comma, or
// empty when the line ends with the baud rate.
struct TLineFields {
  std::string_view line;
  const TFieldCommas& commas;

  std::size_t Start(int n) const {
    return n == 0 ? 0 : std::min<std::size_t>(commas.At[n - 1] + 1, line.size());
  }
  std::string_view Field(int n) const {
    return std::string_view(line.data() + Start(n), commas.At[n] - Start(n));
  }
  // Where field n ends: a view that ends there as well is the field whole.
  const char* End(int n) const { return line.data() + commas.At[n]; }
  std::size_t HeadLength() const { return commas.At[6]; }  // seven fields, six commas
  std::string_view Flags() const {
    return std::string_view(line.data() + HeadLength(), line.size() - HeadLength());
  }
  bool Complete() const { return commas.Count >= 6; }  // all seven fields stand in the line
};

// The fields of an entry while it is checked. The texts are views into the
// line being checked, or into constants once repaired.
struct TEntry {
  explicit TEntry(const TLineFields& raw)
      : prefix(CapitaliseInto<Str10>(raw.Field(0).substr(0, Str10::kCapacity))),
        number(raw.Field(1)),
        name(raw.Field(2)),
        location(raw.Field(3)),
        sysOp(raw.Field(4)),
        phone(raw.Field(5)),
        baudText(raw.Field(6).substr(0, Str10::kCapacity)),
        lineEnd(raw.line.data() + raw.line.size()) {}

  Str10 prefix;
  std::string_view number, name, location, sysOp, phone;
  std::string_view baudText;
  std::int32_t baud = 0;
  // The node text of the messages, at most 25 characters, in nodeChars.
  std::string_view node;
  char nodeChars[32];
  const char* lineEnd;  // of the line the fields are views into
};

void SetNode(TEntry& e, const Str25& node) {
  std::memcpy(e.nodeChars, node.View().data(), node.Length());
  e.node = std::string_view(e.nodeChars, node.Length());
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Outside "!" to "~": a blank, another control character, DEL, or a byte
// above 127.
bool IsUnusual(char c) { return static_cast<unsigned char>(c - 0x21) >= 0x5E; }

// Every blank goes, inside fields too; then the commas at the end. A tab
// is a blank like a space: a compiler trims it or takes it for part of a
// field, and 9600 with a tab behind it is no number.
void RemoveSpacesAndTailCommas(Str255& line, bool& hadSpaces, bool& hadTailCommas) {
  std::size_t at = 0;
  while (at < line.Length() && !IsBlank(line[at])) ++at;
  hadSpaces = at < line.Length();
  if (hadSpaces) {
    std::size_t kept = at;
    for (std::size_t i = at; i < line.Length(); ++i)
      if (!IsBlank(line[i])) line[kept++] = line[i];
    line.Truncate(kept);
  }
  hadTailCommas = line.Last() == ',';
  std::size_t length = line.Length();
  while (length > 0 && line[length - 1] == ',') --length;
  line.Truncate(length);
}

bool IsAcceptedPrefix(std::string_view prefix) {
  return prefix.empty() || prefix == "Zone" || prefix == "Region" ||
         prefix == "Host" || prefix == "Hub" || prefix == "Pvt" ||
         prefix == "Hold" || prefix == "Down";
}

Str25 NodeText(std::int32_t zone, std::string_view net, std::string_view number) {
  Str25 node = IntToStr(zone);
  node += ':';
  node += net;
  node += '/';
  node += number;
  return node;
}

// "<zone>:<net>/" of the lines between Zone, Region and Host lines, made
// once for all of them. It depends only on zone and net, so a stale one is
// never given out; the check state has no place for it.
struct TZoneNetText {
  std::int32_t zone = 0, net = 0;
  std::size_t length = 4;
  char chars[32] = "0:0/";  // at most 24 in use, the rest copied blindly
};
TZoneNetText zoneNetMade;

[[gnu::noinline]] void MakeZoneNetText(std::int32_t zone, std::int32_t net) {
  const Str25 made = NodeText(zone, IntToStr(net), "");
  zoneNetMade.zone = zone;
  zoneNetMade.net = net;
  zoneNetMade.length = made.Length();
  std::memcpy(zoneNetMade.chars, made.View().data(), made.Length());
}

// The node text of most entries: the zone and net in force and the number,
// cut to 25 like every node text.
[[gnu::always_inline]] inline void SetNodeInNet(TEntry& e, const TSegmentState& state) {
  if (state.CurrentZone != zoneNetMade.zone || state.CurrentNet != zoneNetMade.net)
    MakeZoneNetText(state.CurrentZone, state.CurrentNet);
  // A fixed length copies in a few moves, whatever part of it is in use.
  std::memcpy(e.nodeChars, zoneNetMade.chars, sizeof zoneNetMade.chars);
  const std::size_t length = zoneNetMade.length;  // at most 24
  const std::string_view number = e.number.substr(0, Str25::kCapacity - length);
  if (number.size() <= 8 && e.lineEnd - number.data() >= 8)
    std::memcpy(e.nodeChars + length, number.data(), 8);  // the rest of the line is there
  else
    for (std::size_t i = 0; i < number.size(); ++i) e.nodeChars[length + i] = number[i];
  e.node = std::string_view(e.nodeChars, length + number.size());
}

// A Zone, Region or Host line begins a net of its own, removed for its
// SysOp too: the numbers noted before it are of another net. Only the words
// that can hold a bit are cleared, none without the structure checks.
void ForgetNumbers(TSegmentState& state) {
  if (state.NotedWords == 0) return;
  std::memset(state.NotedNumbers, 0, state.NotedWords * sizeof state.NotedNumbers[0]);
  state.NotedWords = 0;
}

// The node text, and the zone or net a Zone, Region or Host line sets; an
// unknown prefix is reported and dropped. A zone is a net of its own too, so
// the nodes listed directly under a Zone line are <zone>:<zone>/<node>.
void CheckPrefix(TEntry& e, TSegmentState& state) {
  if (e.prefix.Empty()) {  // most entries
    SetNodeInNet(e, state);
    return;
  }
  if (e.prefix == "Zone") {
    ForgetNumbers(state);
    state.CurrentZone = StrToInt(e.number);
    state.CurrentNet = state.CurrentZone;
    state.OutsideNet = true;
    Str25 node = e.number;
    node += ':';
    node += e.number;
    node += "/0";
    SetNode(e, node);
    return;
  }
  if (e.prefix == "Region" || e.prefix == "Host") {
    ForgetNumbers(state);
    state.CurrentNet = StrToInt(e.number);
    state.OutsideNet = e.prefix == "Region";
    SetNode(e, NodeText(state.CurrentZone, e.number, "0"));
    return;
  }
  SetNodeInNet(e, state);
  if (!IsAcceptedPrefix(e.prefix)) {
    WriteFinding(state, "# ", {"ERROR  : unknown prefix \"", e.prefix, "\" for ", e.node, "!"});
    e.prefix = "";
    ++state.Counts.PrefixErrors;
  } else if (e.prefix == "Pvt" && state.OutsideNet) {
    // A compiler drops a Pvt entry that is not a member of a local network,
    // and the node with it: without the prefix it stays in the list.
    WriteFinding(state, "# ",
                 {"WARNING: Pvt prefix not allowed outside a net, removed for ", e.node});
    e.prefix = "";
    ++state.Counts.PrefixErrors;
  }
}

// A node number as the nodelist writes it: digits only, leading zeros
// allowed. -1 for anything else, and for a number above what a net holds.
std::int32_t NodeNumber(std::string_view number) {
  if (number.empty()) return -1;
  std::int32_t value = 0;
  for (char c : number) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
    if (value > kMaxNodeNumber) return -1;
  }
  return value;
}

// True when the node number was noted since the last Zone, Region or Host
// line; notes it otherwise.
bool NotedBefore(TSegmentState& state, std::int32_t number) {
  const auto word = static_cast<std::uint32_t>(number) / 64;
  const std::uint64_t bit = std::uint64_t{1} << (number % 64);
  if (word >= state.NotedWords) state.NotedWords = word + 1;
  const bool noted = (state.NotedNumbers[word] & bit) != 0;
  state.NotedNumbers[word] |= bit;
  return noted;
}

TSegmentLevel LevelOf(const Str10& prefix) {
  if (prefix.Empty()) return TSegmentLevel::Other;  // most entries
  if (prefix == "Zone") return TSegmentLevel::Zone;
  if (prefix == "Region") return TSegmentLevel::Region;
  if (prefix == "Host") return TSegmentLevel::Net;
  return TSegmentLevel::Other;
}

// The first entry line says what the segment is. A compiler one tier up
// takes it for the segment's own line and rejects the whole file for a
// later line of the same level or one above it.
void CheckLevel(const TEntry& e, TSegmentState& state) {
  const TSegmentLevel level = LevelOf(e.prefix);
  if (state.Level == TSegmentLevel::NotYet) {
    state.Level = level;
    return;
  }
  if (level == TSegmentLevel::Other || state.Level == TSegmentLevel::Other || level > state.Level)
    return;
  const std::string_view segment = state.Level == TSegmentLevel::Zone     ? "zone"
                                   : state.Level == TSegmentLevel::Region ? "region"
                                                                          : "net";
  WriteFinding(state, "# ", {"ERROR  : ", e.prefix.View(), " line inside a ", segment,
                             " segment for ", e.node});
  ++state.Counts.StructureErrors;
}

// The hierarchy that a nodelist compiler takes on trust. The entry stays as
// it is: only its maintainer knows which number is meant.
void CheckStructure(const TEntry& e, TSegmentState& state) {
  std::int32_t number = NodeNumber(e.number);
  if (number < 1) {
    WriteFinding(state, "# ", {"ERROR  : node number out of range for ", e.node});
    ++state.Counts.StructureErrors;
  } else if (e.prefix != "Zone" && e.prefix != "Region" && e.prefix != "Host" &&
             NotedBefore(state, number)) {
    // Zone, Region and Host lines are the node 0 of the net they begin,
    // which no node in range can be.
    WriteFinding(state, "# ", {"ERROR  : duplicate node number for ", e.node});
    ++state.Counts.StructureErrors;
  }
  if (e.prefix == "Hub" && state.OutsideNet) {
    WriteFinding(state, "# ", {"ERROR  : Hub outside a net for ", e.node});
    ++state.Counts.StructureErrors;
  }
  CheckLevel(e, state);
}

// A control character, DEL or a byte above 127: a compiler turns it into
// "?" or cuts the field there, since a nodelist is printable 7-bit text.
bool HasOddByte(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) return true;
  return false;
}

// What a compiler keeps only as "-Unknown-" or changes: an empty name,
// location or SysOp, and an odd byte in a field as it is written (prefix,
// phone and baud rate are written anew where they held one, and the number
// is out of range with it).
void CheckFieldTexts(const TEntry& e, std::string_view flags, bool oddBytes,
                     TSegmentState& state) {
  if (!oddBytes && !e.name.empty() && !e.location.empty() && !e.sysOp.empty()) return;  // most
  const std::pair<std::string_view, std::string_view> fields[] = {
      {"system name", e.name}, {"location", e.location}, {"SysOp", e.sysOp}, {"flags", flags}};
  for (const auto& [field, text] : fields) {
    if (text.empty() && field != "flags")
      WriteFinding(state, "# ", {"WARNING: empty ", field, " for ", e.node});
    else if (oddBytes && HasOddByte(text))
      WriteFinding(state, "# ", {"WARNING: character outside printable 7-bit ASCII in ", field,
                                 " for ", e.node});
  }
}

bool IsListedSysOp(std::string_view sysOp, const TCheckTables& tables) {
  for (int i = 0; i < tables.DelEntryCount; ++i)
    if (EqualIgnoringCase(tables.DelEntries[i].View(), sysOp)) return true;
  return false;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// An entry is an Internet node when a text of its flags field (user flags
// too) is accepted by an IPFLAGS pattern. The field is taken as written, so
// a CONVERT line neither makes nor unmakes one.
bool IsInternetNode(std::string_view flagsField, const TCheckTables& tables) {
  if (tables.IpFlagCount == 0) return false;
  while (!flagsField.empty()) {
    std::string_view flag = NextField(flagsField);
    if (flag.empty()) continue;
    const TPatternIndex& index = tables.IpFlagIndex;
    if (FindIndexed(index.Plain, HashText(flag, true), [&](int slot) {
          return EqualIgnoringCase(tables.IpFlags[slot].View(), flag);
        }) >= 0)
      return true;
    // Letters compare without regard to case, so the group of the flag's
    // first letter in upper case holds every pattern that can match it.
    for (int group : {static_cast<int>(static_cast<unsigned char>(UpChar(flag[0]))),
                      TPatternIndex::kAnyFirst}) {
      for (int k = index.WildStart[group]; k < index.WildStart[group + 1]; ++k)
        if (MatchFlag(flag, tables.IpFlags[index.WildOrder[k]].View()).Match) return true;
    }
  }
  return false;
}

// "000-a-b-c-d": an IP address where the phone number stands, each of the
// four numbers 0 to 255 in 1 to 3 digits.
bool IsIpPhone(std::string_view phone) {
  if (phone.substr(0, 3) != "000") return false;
  std::size_t i = 3;
  for (int group = 0; group < 4; ++group) {
    if (i == phone.size() || phone[i] != '-') return false;
    ++i;
    std::size_t digits = 0;
    int value = 0;
    for (; digits < 3 && i < phone.size() && IsDigit(phone[i]); ++digits, ++i)
      value = value * 10 + (phone[i] - '0');
    if (digits == 0 || value > 255) return false;
  }
  return i == phone.size();
}

// Whether the entry is an Internet node, found out only when a phone rule
// asks: most entries never need the test. Without tables it answers no.
class TInternetTest {
 public:
  TInternetTest() = default;
  TInternetTest(std::string_view flagsField, const TCheckTables& tables)
      : flagsField_(flagsField), tables_(&tables) {}
  bool operator()() {
    if (known_ < 0) known_ = tables_ != nullptr && IsInternetNode(flagsField_, *tables_) ? 1 : 0;
    return known_ == 1;
  }

 private:
  std::string_view flagsField_;
  const TCheckTables* tables_ = nullptr;
  int known_ = -1;
};

// The high bit of each byte of w (eight characters) that is neither a
// digit nor a dash.
std::uint64_t NotDigitOrDash(std::uint64_t w) {
  const std::uint64_t digits = w ^ (kOnes * '0');  // a digit is now 0 to 9
  const std::uint64_t notDigit = ((digits & kLows) + kOnes * (0x80 - 10)) | digits;
  const std::uint64_t dashes = w ^ (kOnes * '-');  // a dash is now 0
  const std::uint64_t isDash = ~(((dashes & kLows) + kLows) | dashes);
  return notDigit & ~isDash & ~kLows;
}

// Whether text holds digits and dashes only. A phone is some fifteen
// characters: eight at a time, the last eight overlapping the ones before.
bool DigitsAndDashes(std::string_view text) {
  if (text.size() < 8) {
    for (char c : text)
      if (c != '-' && !IsDigit(c)) return false;
    return true;
  }
  std::uint64_t bad = NotDigitOrDash(LoadWord(text.data() + text.size() - 8));
  for (std::size_t at = 0; at + 8 < text.size() && bad == 0; at += 8)
    bad = NotDigitOrDash(LoadWord(text.data() + at));
  return bad == 0;
}

// Whether text, which does not begin with a dash, is numbers separated by
// dashes: of digits and dashes, with no dash next to another or at its end.
// A compiler rejects a phone with an empty part.
bool DashedNumbers(std::string_view text) {
  if (!DigitsAndDashes(text) || text.back() == '-') return false;
  for (std::size_t i = 1; i < text.size(); ++i)
    if (text[i] == '-' && text[i - 1] == '-') return false;
  return true;
}

// DashedNumbers of a text of 1 to 16 characters with 16 bytes readable from
// its start, all at once.
bool DashedNumbersOf16(std::string_view text) {
#ifdef __SSE2__
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data()));
  const __m128i values = _mm_sub_epi8(x, _mm_set1_epi8('0'));  // a digit is now 0 to 9
  const __m128i digits = _mm_cmpeq_epi8(_mm_min_epu8(values, _mm_set1_epi8(9)), values);
  const __m128i dashes = _mm_cmpeq_epi8(x, _mm_set1_epi8('-'));
  const unsigned good = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(digits, dashes)));
  const unsigned inText = (1u << text.size()) - 1;
  const unsigned dash = static_cast<unsigned>(_mm_movemask_epi8(dashes)) & inText;
  // A dash with another dash or the end of the text right behind it.
  const unsigned emptyPart = dash & ((dash | (inText + 1)) >> 1);
  return (good & inText) == inText && emptyPart == 0;
#else
  return DashedNumbers(text);
#endif
}

// Whether phone is "-Unpublished-" in any letter case: as two words, the
// letters' bit 5 set to make them small.
bool IsUnpublished(std::string_view phone) {
  static_assert(kUnpublished.size() == 13);
  if (phone.size() != 13) return false;
  // Characters 0 to 7, "-unpubli", and 5 to 12, "blished-".
  constexpr std::uint64_t kFront = 0x696C6275706E752Du, kBack = 0x2D64656873696C62u;
  return (LoadWord(phone.data()) | 0x2020202020202000u) == kFront &&
         (LoadWord(phone.data() + 5) | 0x0020202020202020u) == kBack;
}

// False for an invalid phone (the empty one included); a valid unpublished
// one, in any letter case, becomes the view of its normal form. An Internet
// node may have an IP address instead. The line the phone is a view into
// ends at lineEnd.
bool IsValidPhone(std::string_view& phone, const char* lineEnd, TInternetTest& internetNode) {
  if (phone.empty()) return false;
  if (phone[0] == '-') {
    if (!IsUnpublished(phone)) return false;
    phone = kUnpublished;
    return true;
  }
  if (phone.size() >= 3 && phone[0] == '0' && phone[1] == '0' && phone[2] == '0')
    return IsIpPhone(phone) && internetNode();
  return phone.size() <= 16 && lineEnd - phone.data() >= 16 ? DashedNumbersOf16(phone)
                                                             : DashedNumbers(phone);
}

// Pvt entries are members of a local network only: outside a net an
// unpublished phone with an empty prefix is valid as it stands (a node
// reached over the Internet, or one without a phone to publish). Made part
// of its one caller, which the compiler no longer does by itself: the call
// cost some thirty instructions an entry.
[[gnu::always_inline]] inline void CheckPhoneAndPvt(TEntry& e, TInternetTest& internetNode,
                                                    TSegmentState& state) {
  if (!IsValidPhone(e.phone, e.lineEnd, internetNode)) {
    WriteFinding(state, "# ", {"WARNING: invalid phonenumber \"", e.phone, "\" for ", e.node});
    e.phone = kUnpublished;
    if (e.prefix.Empty() && !state.OutsideNet) e.prefix = "Pvt";
    ++state.Counts.PhoneErrors;
  }
  // The prefix step took a Pvt prefix away outside a net.
  if (state.OutsideNet) return;
  // An Internet node is reached without a phone: an unpublished one does
  // not make it private.
  if (e.phone == kUnpublished && e.prefix.Empty() && !internetNode()) {
    WriteFinding(state, "# ",
                 {"WARNING: unpublished phonenumber with empty instead of Pvt prefix for ",
                  e.node});
    e.prefix = "Pvt";
    ++state.Counts.PvtPhoneErrors;
  }
  if (e.prefix == "Pvt" && e.phone != kUnpublished) {
    WriteFinding(state, "# ",
                 {"WARNING: Pvt prefix should have unpublished phonenumber for ", e.node});
    e.phone = kUnpublished;
    ++state.Counts.PvtPhoneErrors;
  }
}

// A number as IntToStr writes it, of at most nine digits (so it cannot run
// over): its value; -1 for any other text.
std::int32_t PlainNumber(std::string_view text) {
  if (text.empty() || text.size() > 9 || (text[0] == '0' && text.size() > 1)) return -1;
  std::int32_t value = 0;
  for (char c : text) {
    if (!IsDigit(c)) return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// PlainNumber of a text of one to eight characters with at least eight
// bytes readable from its start: all of them at once.
std::int32_t PlainNumberOfEight(std::string_view text) {
  if (text[0] == '0' && text.size() > 1) return -1;
  std::uint64_t w = LoadWord(text.data());
  // A digit becomes its value, any other byte above 9; the digits then
  // stand in the top bytes, the first the highest, zeros in front of them.
  w = (w ^ (kOnes * '0')) << (8 * (8 - text.size()));
  if (((((w & (kOnes * 0x7F)) + kOnes * (0x80 - 10)) | w) & (kOnes * 0x80)) != 0) return -1;
  w = (w * (10 * 256 + 1)) >> 8 & 0x00FF00FF00FF00FFu;             // pairs of digits
  w = (w * (100 * 65536 + 1)) >> 16 & 0x0000FFFF0000FFFFu;         // fours
  return static_cast<std::int32_t>((w * (10000 * (std::uint64_t{1} << 32) + 1)) >> 32);
}

// True when the baud rate stays as it is written, so that its text can be
// kept instead of being written anew.
bool CheckBaudRate(TEntry& e, TSegmentState& state, const TCheckTables& tables) {
  const std::int32_t plain =
      e.baudText.size() - 1 < 8 && e.lineEnd - e.baudText.data() >= 8
          ? PlainNumberOfEight(e.baudText)
          : PlainNumber(e.baudText);
  e.baud = plain;
  // An empty or non-numeric field is no rate at all, and an unfilled slot's
  // 0 none of the table's: a compiler rejects the entry for either.
  if (plain >= 0 || TryStrToInt(e.baudText, e.baud))
    for (int i = 0; i < tables.BaudRateCount; ++i)
      if (tables.BaudRates[i] == e.baud) return plain >= 0;
  WriteFinding(state, "# ", {"WARNING: invalid baudrate ", e.baudText, " for ", e.node});
  e.baud = tables.BaudDefault;
  ++state.Counts.BaudErrors;
  return false;
}

// Shortens text by up to excess characters from its end, always keeping its
// first character, and returns what is left of the excess.
std::size_t ShortenKeepingFirst(std::string_view& text, std::size_t excess) {
  if (text.size() > excess) {
    text.remove_suffix(excess);
    return 0;
  }
  std::size_t removed = text.empty() ? 0 : text.size() - 1;
  text = text.substr(0, 1);
  return excess - removed;
}

// Length of the line the entry is rebuilt into: six commas separate the
// seven fields in front of the flags text.
std::size_t EntryLength(const TEntry& e, std::string_view baudOut, std::size_t flagsLength) {
  return e.prefix.Length() + e.number.size() + e.name.size() + e.location.size() +
         e.sysOp.size() + e.phone.size() + baudOut.size() + flagsLength + 6;
}

// MAKENL's limit: name first, then location, then the flags give way.
void CutTo157(TEntry& e, std::string_view baudOut, Str255& flags, TSegmentState& state,
              const TCheckTables& tables) {
  std::size_t length = EntryLength(e, baudOut, flags.Length());
  if (length <= kMaxEntryLength) return;
  WriteFinding(state, "# ", {"WARNING: entry for ", e.node, " of ",
                             IntToStr(std::int32_t(length)), " chars cut to 157 for MAKENL"});
  std::size_t excess = length - kMaxEntryLength;
  excess = ShortenKeepingFirst(e.name, excess);
  if (excess > 0) excess = ShortenKeepingFirst(e.location, excess);
  if (excess == 0) return;
  WriteFinding(state, "= ", {"BEWARE: cut ", IntToStr(std::int32_t(excess)),
                             " chars from Flags as well!"});
  flags.Truncate(excess < flags.Length() ? flags.Length() - excess : 0);
  flags = CheckFlags(flags, e.node, state, tables);
}

// Repairs can push a line of 255 characters past what a line holds (a Pvt
// prefix, "-Unpublished-", a baud rate where none stood). Cutting the
// rebuilt line would drop its phone and baud rate and leave no valid entry,
// so the SysOp gives way instead, then the phone, then the flags; name and
// location are down to their first character once a line is this long.
// Last of all a number field of some two hundred characters, which no node
// has: only it can still hold the line past its end. True when it was cut.
bool FitInLine(TEntry& e, std::string_view baudOut, Str255& flags) {
  std::size_t length = EntryLength(e, baudOut, flags.Length());
  if (length <= Str255::kCapacity) return false;
  std::size_t excess = ShortenKeepingFirst(e.sysOp, length - Str255::kCapacity);
  if (excess > 0) excess = ShortenKeepingFirst(e.phone, excess);
  const std::size_t fromFlags = excess < flags.Length() ? excess : flags.Length();
  flags.Truncate(flags.Length() - fromFlags);
  excess -= fromFlags;
  if (excess == 0) return false;
  e.number = e.number.substr(0, e.number.size() > excess ? e.number.size() - excess : 0);
  return true;
}

}  // namespace

Str255 Capitalise(std::string_view text) { return CapitaliseInto<Str255>(text); }

namespace {

// A view still at its place is its field without a look.
bool Same(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         (a.data() == b.data() || a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// Whether the checked entry spells the seven fields of its line in front of
// the flags as they stand. The fields are views into the line, name,
// location and SysOp shortened at most, the number whole, except the
// prefix, the phone and the baud rate, which may have been written anew.
bool SpellsHead(const TLineFields& raw, const TEntry& e, std::string_view baudOut) {
  return raw.Complete() && e.name.data() + e.name.size() == raw.End(2) &&
         e.location.data() + e.location.size() == raw.End(3) &&
         e.sysOp.data() + e.sysOp.size() == raw.End(4) && Same(e.prefix.View(), raw.Field(0)) &&
         Same(e.phone, raw.Field(5)) && Same(baudOut, raw.Field(6));
}

// What was taken out of a line before its checks.
constexpr unsigned kNothingTakenOut = 0, kSpacesTakenOut = 1, kTailCommasTakenOut = 2;

// The checks of a line without blanks and tail commas (or with them taken
// out, as takenOut says), whose commas are given: line itself when nothing
// has changed, else the line rebuilt in spare (empty when removed). Only a
// line with oddBytes may hold a byte outside printable 7-bit ASCII.
std::string_view CheckLine(std::string_view line, const TFieldCommas& commas, unsigned takenOut,
                           bool oddBytes, Str255& spare, TSegmentState& state,
                           const TCheckTables& tables) {
  const bool hadSpaces = (takenOut & kSpacesTakenOut) != 0;
  const bool hadTailCommas = (takenOut & kTailCommasTakenOut) != 0;
  const TLineFields raw{line, commas};
  TEntry e(raw);
  CheckPrefix(e, state);
  if (hadSpaces) {
    WriteFinding(state, "# ", {"WARNING: space(s) removed for ", e.node, "!"});
    ++state.Counts.SpaceEntries;
  }
  if (hadTailCommas) {
    WriteFinding(state, "# ", {"WARNING: tail comma(s) removed for ", e.node, "!"});
    ++state.Counts.TailCommaEntries;
  }

  if (IsListedSysOp(e.sysOp, tables)) {
    WriteFinding(state, "# ", {"WARNING: entry for ", e.node, ", SysOp ", e.sysOp, ", removed."});
    return std::string_view();
  }
  if (tables.Structure) CheckStructure(e, state);

  // What follows the comma after the baud rate, user flags included.
  const std::string_view rawFlags = raw.Flags();
  std::string_view flagsText = rawFlags.empty() ? rawFlags : rawFlags.substr(1);
  TInternetTest internetNode(flagsText, tables);
  CheckPhoneAndPvt(e, internetNode, state);
  // The baud rate as written while it stands, so that it is found in place.
  std::string_view baudOut = e.baudText;
  Str11 baudMade{std::string_view()};
  if (!CheckBaudRate(e, state, tables)) {
    baudMade = IntToStr(e.baud);
    baudOut = baudMade.View();
  }

  // A line that ended with the baud rate hands on a lone comma.
  std::string_view field = rawFlags.empty() ? std::string_view(",") : rawFlags;
  // Most fields pass as they stand: they are used where they stand, unless
  // the line must be cut.
  Str255 flags{std::string_view()};
  const bool kept = CheckFlags(field, e.node, state, tables, flags);
  std::string_view flagsOut = field;
  bool numberCut = false;
  if (!kept || EntryLength(e, baudOut, field.size()) > kMaxEntryLength) {
    if (kept) flags = field;
    CutTo157(e, baudOut, flags, state, tables);
    numberCut = FitInLine(e, baudOut, flags);
    flagsOut = flags.View();
  }
  if (tables.Structure) CheckFieldTexts(e, flagsOut, oddBytes, state);

  if (!numberCut && SpellsHead(raw, e, baudOut)) {
    if (takenOut == kNothingTakenOut && Same(flagsOut, rawFlags)) return line;
    // Most repairs are in the flags: the fields in front stay in one piece.
    spare = line.substr(0, raw.HeadLength());
  } else {
    spare = e.prefix;
    for (std::string_view part : {e.number, e.name, e.location, e.sysOp, e.phone, baudOut}) {
      spare += ',';
      spare += part;
    }
  }
  spare += flagsOut;
  return spare.View();
}

// FindFieldCommas, made part of the caller where every entry line passes.
[[gnu::always_inline]] inline TFieldCommas ScanFieldCommas(std::string_view line) {
  TFieldCommas found;
  const char* const p = line.data();
  const std::size_t n = line.size();
  std::size_t i = 0;
  int count = 0;
  bool unusual = false;
#ifdef __SSE2__
  // SSE2 is in every x86-64 processor. Entry lines are some fifty to a
  // hundred characters, their seven fields some sixty: 16 at a time, the
  // commas until the seventh, the unusual bytes to the end. Those lie
  // outside "!" to "~", so with 0x21 taken off they are the ones of 0x5E
  // and above, and the highest byte seen tells whether there was one.
  if (n >= 16) {
    const __m128i commas = _mm_set1_epi8(','), bias = _mm_set1_epi8(0x21);
    auto shifted = [&](__m128i x) { return _mm_sub_epi8(x, bias); };
    __m128i highest = _mm_setzero_si128();
    bool seventh = false;
    if (n >= 64) {
      // The seven fields of most lines lie in their first 64 bytes: their
      // commas are taken from one mask without a count.
      const auto* block = reinterpret_cast<const __m128i*>(p);
      const __m128i a = _mm_loadu_si128(block), b = _mm_loadu_si128(block + 1),
                    c = _mm_loadu_si128(block + 2), d = _mm_loadu_si128(block + 3);
      highest = _mm_max_epu8(_mm_max_epu8(shifted(a), shifted(b)),
                             _mm_max_epu8(shifted(c), shifted(d)));
      auto mask = [&](__m128i x) {
        const int bits = _mm_movemask_epi8(_mm_cmpeq_epi8(x, commas));
        return std::uint64_t{static_cast<std::uint16_t>(bits)};
      };
      std::uint64_t bits = mask(a) | mask(b) << 16 | mask(c) << 32 | mask(d) << 48;
      for (std::uint32_t& at : found.At) {
        at = static_cast<std::uint32_t>(std::countr_zero(bits));  // 64 once none is left
        bits &= bits - 1;
      }
      seventh = found.At[6] < 64;
      if (!seventh)
        while (found.At[count] < 64) ++count;
      else
        count = 7;
      i = 64;
    }
    for (; i + 16 <= n && !seventh; i += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      highest = _mm_max_epu8(highest, shifted(x));
      for (unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, commas)));
           bits != 0; bits &= bits - 1) {
        found.At[count] = static_cast<std::uint32_t>(i + std::countr_zero(bits));
        if (++count == 7) {
          seventh = true;
          break;
        }
      }
    }
    // The commas of the last few bytes one by one.
    for (std::size_t k = i; k < n && count < 7; ++k)
      if (p[k] == ',') found.At[count++] = static_cast<std::uint32_t>(k);
    // The unusual bytes to the end, the last 16 bytes overlapping the ones
    // before.
    for (; i < n; i += 16) {
      const __m128i x =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + (n - i >= 16 ? i : n - 16)));
      highest = _mm_max_epu8(highest, shifted(x));
    }
    const __m128i usual = _mm_cmpeq_epi8(_mm_min_epu8(highest, _mm_set1_epi8(0x5D)), highest);
    unusual = _mm_movemask_epi8(usual) != 0xFFFF;
    i = n;
  }
#endif
  for (; i < n; ++i) {
    if (p[i] == ',' && count < 7)
      found.At[count++] = static_cast<std::uint32_t>(i);
    else if (IsUnusual(p[i]))
      unusual = true;
  }
  found.Count = count;
  found.Unusual = unusual;
  for (int k = count; k < 7; ++k) found.At[k] = static_cast<std::uint32_t>(n);
  return found;
}

}  // namespace

TFieldCommas FindFieldCommas(std::string_view line) { return ScanFieldCommas(line); }

namespace {

// A line with spaces or tail commas, or one too long: checked as a copy
// without them.
[[gnu::noinline]] std::string_view CheckCopy(std::string_view text, Str255& spare,
                                             TSegmentState& state, const TCheckTables& tables) {
  Str255 line(text);
  bool hadSpaces, hadTailCommas;
  RemoveSpacesAndTailCommas(line, hadSpaces, hadTailCommas);
  const bool oddBytes = tables.Structure && HasOddByte(line.View());
  const std::string_view checked =
      CheckLine(line.View(), FindFieldCommas(line.View()),
                (hadSpaces ? kSpacesTakenOut : 0u) | (hadTailCommas ? kTailCommasTakenOut : 0u),
                oddBytes, spare, state, tables);
  // Unchanged, the line is what came, cut to what a line holds.
  return checked.data() == line.View().data() ? text.substr(0, Str255::kCapacity) : checked;
}

}  // namespace

std::string_view CheckEntry(std::string_view text, Str255& spare, TSegmentState& state,
                            const TCheckTables& tables) {
  // Most lines need neither change: they are checked where they stand.
  if (text.size() <= Str255::kCapacity) {
    const TFieldCommas commas = ScanFieldCommas(text);
    if (!commas.Unusual && (text.empty() || text.back() != ','))
      return CheckLine(text, commas, kNothingTakenOut, false, spare, state, tables);
  }
  return CheckCopy(text, spare, state, tables);
}

Str255 CheckEntry(std::string_view text, TSegmentState& state, const TCheckTables& tables) {
  Str255 checked{std::string_view()};
  const std::string_view result = CheckEntry(text, checked, state, tables);
  if (result.data() != checked.View().data()) checked = result;
  return checked;
}
