// The flags checker: a flags field converted, split into flags and user
// flags, tested against the tables, cleared of what is invalid, redundant or
// repeated, and rebuilt.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "check/check.h"
#include "tables/tables.h"

namespace {

// Capacity of the flag lists of one entry. Only runs of empty fields could
// pass it, and those are never stored (below), so it is never reached: a
// field of 255 characters holds at most 128 non-empty flags.
constexpr std::size_t kMaxEntryFlags = 200;

// One flag of the entry: where it stands in the text it was taken from. A
// flag that is removed keeps its place with length 0.
struct TFlagSlot {
  std::uint8_t pos;
  std::uint8_t len;    // 0 once the flag is removed
  std::uint8_t size;   // the length it had, to find it by its text
  std::uint32_t hash;  // HashText of the flag as it stands
};

// The flags of one kind (ordinary or user) and the text they stand in; the
// text is changed only where matching upper-cases a letter.
struct TFlagList {
  char* text = nullptr;
  TFlagSlot slots[kMaxEntryFlags];
  std::size_t count = 0;

  std::string_view At(std::size_t i) const { return {text + slots[i].pos, slots[i].len}; }
  // The text a slot had, also after its flag was removed.
  std::string_view Was(std::size_t i) const { return {text + slots[i].pos, slots[i].size}; }
  void Add(std::size_t pos, std::size_t len) {
    slots[count] = {static_cast<std::uint8_t>(pos), static_cast<std::uint8_t>(len),
                    static_cast<std::uint8_t>(len), 0};
    slots[count].hash = HashText(At(count), false);
    ++count;
  }
};

// Equality of two short texts (flags are a few characters long) without a
// library call.
// The next comma of text from pos on, or its length.
inline std::size_t NextComma(std::string_view text, std::size_t pos) {
  while (pos < text.size() && text[pos] != ',') ++pos;
  return pos;
}

// Where ",U" first stands in text from pos on, or npos.
inline std::size_t FindMarker(std::string_view text, std::size_t pos = 0) {
  for (; pos + 1 < text.size(); ++pos)
    if (text[pos] == ',' && text[pos + 1] == 'U') return pos;
  return std::string_view::npos;
}

inline bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWildcard(char c) { return c == '$' || c == '@' || c == '?' || c == '*'; }

bool HasSmallLetter(std::string_view text) {
  for (char c : text)
    if (c >= 'a' && c <= 'z') return true;
  return false;
}

// The patterns of one table and their lookup parts.
struct TPatterns {
  const TFlag* all;
  int count;
  const TPatternIndex& index;
};

bool MatchesGroup(std::string_view flag, const TPatterns& p, int group) {
  for (int k = p.index.WildStart[group]; k < p.index.WildStart[group + 1]; ++k)
    if (MatchFlag(flag, p.all[p.index.WildOrder[k]].View()).Match) return true;
  return false;
}

// Whether a pattern of the table accepts the flag at slot i, up-casing its
// letters as matching does (see TPatternIndex).
bool MatchesAny(TFlagList& list, std::size_t i, const TPatterns& p, TErrorCounters& counts) {
  std::string_view flag = list.At(i);
  if (!HasSmallLetter(flag)) {
    if (FindIndexed(p.index.Plain, list.slots[i].hash, [&](int slot) {
          return EqualIgnoringCase(p.all[slot].View(), flag);
        }) >= 0)
      return true;
    return (!flag.empty() && MatchesGroup(flag, p, static_cast<unsigned char>(flag[0]))) ||
           MatchesGroup(flag, p, TPatternIndex::kAnyFirst);
  }
  char* text = list.text + list.slots[i].pos;
  const std::size_t length = flag.size();
  // Only the patterns of the flag's length and those with a "*" shorter than
  // it are compared at all (TPatternIndex), merged back into table order. One
  // whose first character differs from a first character that is no small
  // letter fails there without a change.
  const TPatternIndex& x = p.index;
  const char first = length > 0 && !(flag[0] >= 'a' && flag[0] <= 'z') ? flag[0] : '\0';
  int a = x.LengthStart[length], aEnd = x.LengthStart[length + 1];
  int b = 0;
  while (a < aEnd || b < x.StarredCount) {
    int k;
    if (b == x.StarredCount || (a < aEnd && x.ByLength[a] < x.Starred[b])) {
      k = x.ByLength[a++];
    } else {
      k = x.Starred[b++];
      if (x.Length[k] >= length) continue;  // same length: among ByLength
    }
    std::string_view pattern = p.all[k].View();
    if (first != '\0' && !pattern.empty() && !IsWildcard(pattern[0]) &&
        UpChar(pattern[0]) != first)
      continue;
    TFlagMatch m = MatchFlag(flag, pattern);
    if (m.Conversions > 0) {
      UpCaseCompared(text, pattern, m.Compared);
      counts.CaseConversions += m.Conversions;
      list.slots[i].hash = HashText(flag, false);
    }
    if (m.Match) return true;
  }
  return false;
}

// Each piece, in table order, is cut out once where it first occurs; a
// combined flag is one that nothing is left of (V32BV42B with the pieces
// V32B and V42B, but not V32BV32B).
bool IsCombinedFlag(std::string_view flag, const TCheckTables& tables) {
  TFlag rest = flag;
  for (int i = 0; i < tables.CFlagCount && !rest.Empty(); ++i) {
    const TFlag& piece = tables.CFlags[i];
    std::size_t at = rest.Find(piece);
    if (at != TFlag::npos) rest.Erase(at, piece.Length());
  }
  return rest.Empty();
}

// False when no CONVERT text can occur in field; then none applies, and
// none could apply to what another one made of the field.
bool MayConvert(const Str255& field, const TCheckTables& tables) {
  if (tables.ConversionCount == 0) return false;
  if (tables.ConvertTestOff) return true;
  std::string_view text = field.View();
  for (std::size_t i = 0; i + 4 <= text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (!(tables.ConvertFirsts[c >> 6] & (std::uint64_t{1} << (c & 63)))) continue;
    std::uint32_t h = ConvertStart(text.data() + i);
    if (!(tables.ConvertStarts[h >> 6] & (std::uint64_t{1} << (h & 63)))) continue;
    // Four characters agree with some text: see whether one is there whole.
    for (int k = 0; k < tables.ConversionCount; ++k)
      if (text.substr(i).starts_with(tables.Conversions[k].FromText.View())) return true;
  }
  return false;
}

void ApplyConversions(Str255& field, const TCheckTables& tables) {
  if (!MayConvert(field, tables)) return;
  for (int i = 0; i < tables.ConversionCount; ++i) {
    const TConversion& conversion = tables.Conversions[i];
    std::size_t at = field.Find(conversion.FromText);
    if (at == Str255::npos) continue;
    Str255 converted = field.View().substr(0, at);
    converted += conversion.ToText;
    converted += field.View().substr(at + conversion.FromText.Length());
    field = converted;
  }
}

// Cuts text at its first ",U" into the ordinary part (left in text) and the
// user part, without its marker and the comma behind it. A repeated marker
// leaves only its comma, so its flags join the others.
void SplitUserPart(Str255& text, Str255& user) {
  std::size_t marker = FindMarker(text);
  if (marker == Str255::npos) return;
  user = text.View().substr(marker);
  text.Truncate(marker);
  bool commaBehind = user.Length() > 2 && user[2] == ',';
  user.Erase(0, commaBehind ? 3 : 2);
  for (std::size_t at = FindMarker(user); at != Str255::npos; at = FindMarker(user, at))
    user.Erase(at + 1, 1);
}

void TestFlags(TFlagList& flags, std::string_view node, TSegmentState& state,
               const TCheckTables& tables) {
  const TPatterns patterns = {tables.ValidFlags, tables.ValidFlagCount, tables.FlagIndex};
  for (std::size_t i = 0; i < flags.count; ++i) {
    if (MatchesAny(flags, i, patterns, state.Counts)) continue;
    if (IsCombinedFlag(flags.At(i), tables)) continue;
    // The only pair whose forms differ beyond their lead: the console
    // quotes the flag, the report does not.
    Str255 console("# ERROR  : invalid flag \"");
    Str255 report(" ERROR  : invalid flag ");
    for (Str255* line : {&console, &report}) {
      *line += flags.At(i);
      if (line == &console) *line += '"';
      *line += " for ";
      *line += node;
    }
    state.Findings->Finding(console, report);
    ++state.Counts.FlagErrors;
    flags.slots[i].len = 0;
  }
}

// User flags are tested as they are taken off, in field order, and only
// valid ones are kept: every invalid one (empty ones too) is reported
// however many there are.
void TakeUserFlags(Str255& user, TFlagList& flags, std::string_view node,
                   TSegmentState& state, const TCheckTables& tables) {
  const TPatterns patterns = {tables.ValidUserFlags, tables.ValidUserFlagCount,
                              tables.UserFlagIndex};
  flags.text = &user[0];
  std::size_t pos = 0;
  const std::size_t end = user.Length();
  while (pos < end && flags.count < kMaxEntryFlags) {
    std::size_t stop = NextComma(user, pos);
    flags.Add(pos, stop - pos);
    pos = stop == end ? end : stop + 1;
    std::size_t i = flags.count - 1;
    if (MatchesAny(flags, i, patterns, state.Counts)) continue;
    ++state.Counts.UserFlagErrors;
    WriteFinding(state, "# ", {"ERROR  : invalid user flag ", flags.At(i), " for ", node});
    --flags.count;
  }
}

// The flags of an entry by their text: each text's slots in order, found
// by hash, so that neither the redundancy nor the duplicate test compares
// every flag with every other. Built once the invalid flags are gone;
// removals later only empty slots, so the texts stay where they are.
struct TFlagIndex {
  static constexpr std::size_t kMaxBuckets = 1024;  // four a flag at most
  std::size_t mask = 0;
  std::int16_t bucket[kMaxBuckets];        // the first slot of a text, or -1
  std::int16_t firstOf[kMaxEntryFlags];   // the first slot of the same text
  std::int16_t nextCopy[kMaxEntryFlags];  // the next slot of the same text, or -1
};

void BuildFlagIndex(const TFlagList& flags, TFlagIndex& index) {
  std::size_t buckets = 16;
  while (buckets < 4 * flags.count) buckets *= 2;
  index.mask = buckets - 1;
  std::memset(index.bucket, -1, buckets * sizeof index.bucket[0]);
  std::int16_t lastCopy[kMaxEntryFlags];
  for (std::size_t j = 0; j < flags.count; ++j) {
    index.firstOf[j] = static_cast<std::int16_t>(j);
    index.nextCopy[j] = -1;
    lastCopy[j] = static_cast<std::int16_t>(j);
    if (flags.slots[j].len == 0) continue;
    std::string_view flag = flags.Was(j);
    std::size_t b = flags.slots[j].hash & index.mask;
    for (; index.bucket[b] >= 0; b = (b + 1) & index.mask) {
      std::int16_t first = index.bucket[b];
      if (!SameText(flags.Was(first), flag)) continue;
      index.firstOf[j] = first;
      index.nextCopy[lastCopy[first]] = static_cast<std::int16_t>(j);
      lastCopy[first] = static_cast<std::int16_t>(j);
      break;
    }
    if (index.bucket[b] < 0) index.bucket[b] = static_cast<std::int16_t>(j);
  }
}

// The first slot holding text (removed or not), or -1.
int FindFlag(const TFlagList& flags, const TFlagIndex& index, std::string_view text,
             std::uint32_t hash) {
  for (std::size_t b = hash & index.mask; index.bucket[b] >= 0; b = (b + 1) & index.mask)
    if (SameText(flags.Was(index.bucket[b]), text)) return index.bucket[b];
  return -1;
}

void RemoveRedundant(TFlagList& flags, const TFlagIndex& index, std::string_view node,
                     TSegmentState& state, const TCheckTables& tables) {
  for (std::size_t i = 0; i < flags.count; ++i) {
    if (flags.slots[i].len == 0) continue;
    std::string_view flag = flags.At(i);
    int r = FindIndexed(tables.RedundancyFlags, flags.slots[i].hash, [&](int slot) {
      return SameText(tables.Redundancies[slot].Flag.View(), flag);
    });
    // Slot i is read anew for every pair: a pair naming a flag redundant
    // beside itself empties it.
    for (; r >= 0 && flags.slots[i].len != 0; r = tables.NextSameFlag[r] - 1) {
      int k = FindFlag(flags, index, tables.Redundancies[r].RedundantFlag.View(),
                       tables.RedundantHash[r]);
      for (; k >= 0; k = index.nextCopy[k]) {
        if (flags.slots[k].len == 0) continue;
        WriteFinding(state, "# ", {"WARNING: redundant flag ", flags.At(k), " due to ",
                                   flags.At(i), " for ", node});
        flags.slots[k].len = 0;
        ++state.Counts.RedundantFlags;
      }
    }
  }
}

// Every later copy of a flag is reported under its first copy still there,
// in the order of those first copies, then in their own order.
void RemoveDuplicates(TFlagList& flags, const TFlagIndex& index, std::string_view node,
                      TSegmentState& state) {
  for (std::size_t i = 0; i < flags.count; ++i) {
    if (flags.slots[i].len == 0) continue;
    bool first = true;
    for (int k = index.firstOf[i]; k >= 0 && k < static_cast<int>(i) && first;
         k = index.nextCopy[k])
      first = flags.slots[k].len == 0;
    if (!first) continue;
    for (int j = index.nextCopy[i]; j >= 0; j = index.nextCopy[j]) {
      if (flags.slots[j].len == 0) continue;
      WriteFinding(state, "# ", {"WARNING: duplicate flag ", flags.At(i), " for ", node});
      flags.slots[j].len = 0;
      ++state.Counts.DuplicateFlags;
    }
  }
}

Str255 Rebuild(const TFlagList& flags, const TFlagList& userFlags) {
  Str255 result;
  for (std::size_t i = 0; i < flags.count; ++i) {
    if (flags.slots[i].len == 0) continue;
    result += ',';
    result += flags.At(i);
  }
  if (userFlags.count > 0) result += ",U";
  for (std::size_t i = 0; i < userFlags.count; ++i) {
    result += ',';
    result += userFlags.At(i);
  }
  return result;
}

}  // namespace

TFlagMatch MatchFlag(std::string_view flag, std::string_view pattern) {
  TFlagMatch m;
  if (flag.size() != pattern.size() &&
      !(flag.size() > pattern.size() && pattern.find('*') != std::string_view::npos)) {
    return m;
  }
  // A "*" comes before the end of the pattern is passed, so the pattern is
  // never read beyond its length.
  m.Match = true;
  for (std::size_t i = 0; i < flag.size() && m.Match; ++i) {
    char p = pattern[i];
    if (p == '*') break;
    m.Compared = i + 1;
    if (p == '$') {
      m.Match = IsLetter(flag[i]);
    } else if (p == '@') {
      m.Match = IsDigit(flag[i]);
    } else if (p != '?') {
      char upper = UpChar(flag[i]);
      if (upper != flag[i]) ++m.Conversions;
      m.Match = UpChar(p) == upper;
    }
  }
  return m;
}

void UpCaseCompared(char* flag, std::string_view pattern, std::size_t compared) {
  for (std::size_t i = 0; i < compared; ++i)
    if (!IsWildcard(pattern[i])) flag[i] = UpChar(flag[i]);
}

Str255 CheckFlags(std::string_view field, std::string_view nodeText, TSegmentState& state,
                  const TCheckTables& tables) {
  Str255 text(field);
  ApplyConversions(text, tables);
  Str255 user;
  SplitUserPart(text, user);

  TFlagList flags;
  flags.text = &text[0];
  // The leading comma goes, whatever character stands there. An empty
  // ordinary flag is always valid, matches no redundancy or duplicate and is
  // dropped by the rebuild, so it is not stored at all: that keeps a long
  // run of commas from pushing real flags off the list.
  for (std::size_t pos = 1; pos < text.Length() && flags.count < kMaxEntryFlags;) {
    std::size_t stop = NextComma(text, pos);
    if (stop > pos) flags.Add(pos, stop - pos);
    pos = stop + 1;
  }
  TestFlags(flags, nodeText, state, tables);
  TFlagList userFlags;
  TakeUserFlags(user, userFlags, nodeText, state, tables);
  static TFlagIndex index;
  BuildFlagIndex(flags, index);
  RemoveRedundant(flags, index, nodeText, state, tables);
  RemoveDuplicates(flags, index, nodeText, state);
  return Rebuild(flags, userFlags);
}
