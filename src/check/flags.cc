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
constexpr std::uint8_t kNoFlag = 0xFF;  // the end of a chain of copies

// One flag of the entry: where it stands in the text it was taken from. A
// flag that is removed keeps its place with length 0.
struct TFlagSlot {
  std::uint8_t pos;
  std::uint8_t len;         // 0 once the flag is removed
  std::uint8_t size;        // the length it had, to name it in messages
  std::uint8_t nextCopy;    // the next slot with the same text, or kNoFlag
  std::uint16_t text;       // memo entry of the text after matching
  std::int16_t firstPair;   // first REDUNDANT pair headed by that text, or -1
  std::uint32_t hash;       // HashText of the flag as written
};

// The flags of one kind (ordinary or user) and the text they stand in; the
// text is changed only where matching upper-cases a letter.
struct TFlagList {
  char* text = nullptr;
  TFlagSlot slots[kMaxEntryFlags];
  std::size_t count = 0;

  std::string_view At(std::size_t i) const { return {text + slots[i].pos, slots[i].len}; }
  void Add(std::size_t pos, std::size_t len, std::uint32_t hash) {
    slots[count].pos = static_cast<std::uint8_t>(pos);
    slots[count].len = slots[count].size = static_cast<std::uint8_t>(len);
    slots[count].hash = hash;
    ++count;
  }
};

// The next comma of text from pos on, or its length; hash gets HashText of
// what lies between, in the same pass.
inline std::size_t NextComma(std::string_view text, std::size_t pos, std::uint32_t& hash) {
  std::uint32_t h = kHashStart;
  for (; pos < text.size() && text[pos] != ','; ++pos) h = HashStep(h, text[pos]);
  hash = HashEnd(h);
  return pos;
}

// Where ",U" first stands in text from pos on, or npos. The U is looked
// for: it is rarer in a field than the comma.
inline std::size_t FindMarker(std::string_view text, std::size_t pos = 0) {
  for (std::size_t u = pos + 1; u < text.size(); ++u) {
    const void* at = std::memchr(text.data() + u, 'U', text.size() - u);
    if (at == nullptr) break;
    u = static_cast<std::size_t>(static_cast<const char*>(at) - text.data());
    if (text[u - 1] == ',') return u - 1;
  }
  return std::string_view::npos;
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

// MatchFlag once the lengths are known to allow a match. A "*" comes
// before the end of the pattern is passed, so the pattern is never read
// beyond its length.
TFlagMatch ComparePattern(std::string_view flag, std::string_view pattern) {
  TFlagMatch m;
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

// A pattern without "*" takes only flags of its length, one with a "*"
// also longer ones (MatchFlag); the others are not even compared.
bool MatchesGroup(std::string_view flag, const TPatterns& p, int group) {
  const TPatternIndex& x = p.index;
  for (int g = x.WildStart[group]; g < x.WildStart[group + 1]; ++g) {
    int k = x.WildOrder[g];
    if (x.Star[k] ? x.Length[k] > flag.size() : x.Length[k] != flag.size()) continue;
    if (ComparePattern(flag, p.all[k].View()).Match) return true;
  }
  return false;
}

// Whether a pattern of the table accepts flag (whose HashText is hash),
// and how many letters matching up-cased on the way (see TPatternIndex);
// upCased receives the flag as matching leaves it.
struct TPatternsFound {
  bool accepted = false;
  std::int32_t conversions = 0;
};

TPatternsFound MatchesAny(std::string_view flag, std::uint32_t hash, const TPatterns& p,
                          char* upCased) {
  if (!flag.empty()) std::memcpy(upCased, flag.data(), flag.size());
  if (!HasSmallLetter(flag)) {
    bool plain = FindIndexed(p.index.Plain, hash, [&](int slot) {
                   return EqualIgnoringCase(p.all[slot].View(), flag);
                 }) >= 0;
    return {plain || (!flag.empty() && MatchesGroup(flag, p, static_cast<unsigned char>(flag[0]))) ||
                MatchesGroup(flag, p, TPatternIndex::kAnyFirst),
            0};
  }
  TPatternsFound found;
  const std::string_view text(upCased, flag.size());
  const std::size_t length = flag.size();
  // Only the patterns of the flag's length and those with a "*" shorter than
  // it are compared at all (TPatternIndex), merged back into table order. One
  // whose first character differs from a first character that is no small
  // letter fails there without a change.
  const TPatternIndex& x = p.index;
  const char first = !(flag[0] >= 'a' && flag[0] <= 'z') ? flag[0] : '\0';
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
    TFlagMatch m = ComparePattern(text, pattern);
    if (m.Conversions > 0) {
      UpCaseCompared(upCased, pattern, m.Compared);
      found.conversions += m.Conversions;
    }
    if (m.Match) {
      found.accepted = true;
      return found;
    }
  }
  return found;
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

// ---- The memo of verdicts (TFlagMemo) ----

// Flags are a few characters long: a plain loop beats a library call.
bool SameText(const char* a, std::string_view b) {
  for (std::size_t i = 0; i < b.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

std::string_view MemoText(const TFlagMemo& memo, const TFlagMemo::TEntry& entry) {
  return {memo.Arena + entry.textAt, entry.length};
}

// The entry of text, or where it would go (an entry of another generation).
std::size_t MemoPlace(const TFlagMemo& memo, std::string_view text, std::uint32_t hash) {
  for (std::size_t i = hash & (TFlagMemo::kSlots - 1);; i = (i + 1) & (TFlagMemo::kSlots - 1)) {
    const TFlagMemo::TEntry& entry = memo.Entries[i];
    if (entry.generation != memo.Generation) return i;
    if (entry.hash == hash && entry.length == text.size() &&
        SameText(memo.Arena + entry.textAt, text))
      return i;
  }
}

bool InMemo(const TFlagMemo& memo, std::size_t slot) {
  return memo.Entries[slot].generation == memo.Generation;
}

// The entry of text, added without a verdict when it is new. Room is made
// before each field (MakeRoom), so it never runs out here.
std::size_t MemoEntry(TFlagMemo& memo, std::string_view text, std::uint32_t hash) {
  std::size_t slot = MemoPlace(memo, text, hash);
  if (InMemo(memo, slot)) return slot;
  TFlagMemo::TEntry& entry = memo.Entries[slot];
  entry = TFlagMemo::TEntry();
  entry.generation = memo.Generation;
  entry.hash = hash;
  entry.textAt = memo.ArenaUsed;
  entry.length = static_cast<std::uint8_t>(text.size());
  if (!text.empty()) std::memcpy(memo.Arena + memo.ArenaUsed, text.data(), text.size());
  memo.ArenaUsed += static_cast<std::uint32_t>(text.size());
  ++memo.Kept;
  return slot;
}

// Starts a field: the memo is emptied when the field might not fit (or was
// never emptied: tables not prepared), and the field gets its own stamp.
void MakeRoom(TFlagMemo& memo) {
  if (memo.Generation == 0 || memo.Kept + TFlagMemo::kFieldTexts > TFlagMemo::kMaxKept ||
      memo.ArenaUsed + TFlagMemo::kFieldChars > TFlagMemo::kArenaSize)
    ClearFlagMemo(memo);
  if (++memo.Field != 0) return;
  // The stamps start over once in four billion fields: old ones must not
  // pass for the new field's.
  for (std::uint32_t& seen : memo.SeenIn) seen = 0;
  for (std::uint32_t& done : memo.DoneIn) done = 0;
  memo.Field = 1;
}

// The verdict on flag from the memo, made by matching the first time the
// text is met. Ordinary flags that no pattern accepts may still be combined
// ones; only they can head a REDUNDANT pair.
[[gnu::noinline]] const TFlagMemo::TEntry& Verdict(TFlagMemo& memo, std::string_view flag, std::uint32_t hash,
                                 const TPatterns& p, const TCheckTables& tables, bool ordinary) {
  std::size_t slot = MemoEntry(memo, flag, hash);
  TFlagMemo::TEntry& entry = memo.Entries[slot];
  if (entry.classified) return entry;
  char upCased[Str255::kCapacity];
  TPatternsFound found = MatchesAny(flag, hash, p, upCased);
  std::string_view after(upCased, flag.size());
  entry.classified = true;
  entry.conversions = static_cast<std::uint8_t>(found.conversions);
  entry.accepted = found.accepted || (ordinary && IsCombinedFlag(after, tables));
  std::uint32_t afterHash = found.conversions == 0 ? hash : HashText(after, false);
  entry.finalSlot = static_cast<std::uint16_t>(
      found.conversions == 0 ? slot : MemoEntry(memo, after, afterHash));
  entry.firstPair = static_cast<std::int16_t>(
      !ordinary ? -1 : FindIndexed(tables.RedundancyFlags, afterHash, [&](int pair) {
        return tables.Redundancies[pair].Flag.View() == after;
      }));
  return entry;
}

// Matching's verdict on the flag at slot i applied: its letters up-cased
// as matching does, the conversions counted. False when no pattern
// accepts it.
bool TestOne(TFlagList& list, std::size_t i, TFlagMemo& memo, const TPatterns& p,
             const TCheckTables& tables, bool ordinary, TErrorCounters& counts) {
  // Most texts are met again: their verdict is read where it is found.
  const std::string_view flag = list.At(i);
  const std::size_t place = MemoPlace(memo, flag, list.slots[i].hash);
  const TFlagMemo::TEntry& verdict =
      InMemo(memo, place) && memo.Entries[place].classified
          ? memo.Entries[place]
          : Verdict(memo, flag, list.slots[i].hash, p, tables, ordinary);
  if (verdict.conversions > 0) {
    std::string_view after = MemoText(memo, memo.Entries[verdict.finalSlot]);
    std::memcpy(list.text + list.slots[i].pos, after.data(), after.size());
    counts.CaseConversions += verdict.conversions;
  }
  list.slots[i].text = verdict.finalSlot;
  list.slots[i].firstPair = verdict.firstPair;
  return verdict.accepted;
}

// ---- CONVERT ----

void SetBit(std::uint64_t* mask, int bit) { mask[bit >> 6] |= std::uint64_t{1} << (bit & 63); }
bool HasBit(const std::uint64_t* mask, int bit) { return mask[bit >> 6] >> (bit & 63) & 1; }

// Texts of a few characters: a plain loop beats a library call.
bool StartsWith(std::string_view text, std::string_view start) {
  return start.size() <= text.size() && SameText(text.data(), start);
}

// Sets the bit of each CONVERT text that begins at text[i]; true for one.
bool ConversionsAt(std::string_view text, std::size_t i, const TCheckTables& t,
                   std::uint64_t* mask) {
  bool any = false;
  std::string_view from = text.substr(i);
  if (from.size() >= 4) {
    for (int k = t.ConvertBuckets[ConvertStart(from.data())]; k != 0; k = t.ConvertNext[k - 1]) {
      if (!StartsWith(from, t.Conversions[k - 1].FromText.View())) continue;
      SetBit(mask, k - 1);
      any = true;
    }
  }
  for (int s = 0; s < t.ShortConvertCount; ++s) {
    int k = t.ShortConverts[s];
    if (!from.starts_with(t.Conversions[k].FromText.View())) continue;
    SetBit(mask, k);
    any = true;
  }
  return any;
}

// Which CONVERT texts occur in text, one bit each; false when none does.
bool OccurringConversions(std::string_view text, const TCheckTables& t, std::uint64_t* mask) {
  std::memset(mask, 0, 4 * sizeof mask[0]);
  bool any = false;
  // Where every text begins with a comma, as a flag would, only the commas
  // need a look.
  if (t.ConvertFirsts[0] == std::uint64_t{1} << ',' &&
      (t.ConvertFirsts[1] | t.ConvertFirsts[2] | t.ConvertFirsts[3]) == 0) {
    for (std::size_t i = 0; i < text.size(); ++i)
      if (text[i] == ',') any |= ConversionsAt(text, i, t, mask);
    return any;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (t.ConvertFirsts[c >> 6] >> (c & 63) & 1) any |= ConversionsAt(text, i, t, mask);
  }
  return any;
}

// Each CONVERT pair in table order replaces the first occurrence of its
// text in the field as the pairs before it left it.
void ApplyConversions(Str255& field, const TCheckTables& tables) {
  if (tables.ConversionCount == 0) return;
  std::uint64_t occurring[4];
  if (!OccurringConversions(field, tables, occurring)) return;
  for (int i = 0; i < tables.ConversionCount; ++i) {
    if (!HasBit(occurring, i)) continue;
    const TConversion& conversion = tables.Conversions[i];
    std::size_t at = field.Find(conversion.FromText);
    if (at == Str255::npos) continue;
    Str255 converted = field.View().substr(0, at);
    converted += conversion.ToText;
    converted += field.View().substr(at + conversion.FromText.Length());
    field = converted;
    // The field has changed: what occurs in it is found anew.
    OccurringConversions(field, tables, occurring);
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
    if (TestOne(flags, i, tables.FlagMemo, patterns, tables, true, state.Counts)) continue;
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
    std::uint32_t hash;
    std::size_t stop = NextComma(user, pos, hash);
    flags.Add(pos, stop - pos, hash);
    pos = stop == end ? end : stop + 1;
    std::size_t i = flags.count - 1;
    if (TestOne(flags, i, tables.UserFlagMemo, patterns, tables, false, state.Counts)) continue;
    ++state.Counts.UserFlagErrors;
    WriteFinding(state, "# ", {"ERROR  : invalid user flag ", flags.At(i), " for ", node});
    --flags.count;
  }
}

// Chains the slots of the flags still there by their text, in field order:
// the memo entry of a text names its first and last slot in this field,
// each slot the next one. Removals later only empty slots.
void ChainCopies(TFlagList& flags, TFlagMemo& memo) {
  for (std::size_t j = 0; j < flags.count; ++j) {
    TFlagSlot& slot = flags.slots[j];
    slot.nextCopy = kNoFlag;
    if (slot.len == 0) continue;
    const auto at = static_cast<std::uint8_t>(j);
    if (memo.SeenIn[slot.text] != memo.Field) {
      memo.SeenIn[slot.text] = memo.Field;
      memo.FirstAt[slot.text] = at;
    } else {
      flags.slots[memo.LastAt[slot.text]].nextCopy = at;
    }
    memo.LastAt[slot.text] = at;
  }
}

// Only the first copy of a text that is still there when its turn comes
// removes anything: what it removes, every copy of, is gone for the later
// copies, and a pair that removes the flag beside itself takes all copies.
void RemoveRedundant(TFlagList& flags, TFlagMemo& memo, std::string_view node,
                     TSegmentState& state, const TCheckTables& tables) {
  for (std::size_t i = 0; i < flags.count; ++i) {
    const TFlagSlot& slot = flags.slots[i];
    if (slot.len == 0 || slot.firstPair < 0 || memo.DoneIn[slot.text] == memo.Field) continue;
    memo.DoneIn[slot.text] = memo.Field;
    // Slot i is read anew for every pair: a pair naming a flag redundant
    // beside itself empties it.
    for (int r = slot.firstPair; r >= 0 && slot.len != 0; r = tables.NextSameFlag[r] - 1) {
      std::size_t t = MemoPlace(memo, tables.Redundancies[r].RedundantFlag.View(),
                                tables.RedundantHash[r]);
      if (!InMemo(memo, t) || memo.SeenIn[t] != memo.Field) continue;
      for (std::uint8_t k = memo.FirstAt[t]; k != kNoFlag; k = flags.slots[k].nextCopy) {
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
void RemoveDuplicates(TFlagList& flags, const TFlagMemo& memo, std::string_view node,
                      TSegmentState& state) {
  for (std::size_t i = 0; i < flags.count; ++i) {
    if (flags.slots[i].len == 0 || flags.slots[i].nextCopy == kNoFlag) continue;
    bool first = true;
    for (std::uint8_t k = memo.FirstAt[flags.slots[i].text]; k != i && first;
         k = flags.slots[k].nextCopy)
      first = flags.slots[k].len == 0;
    if (!first) continue;
    for (std::uint8_t j = flags.slots[i].nextCopy; j != kNoFlag; j = flags.slots[j].nextCopy) {
      if (flags.slots[j].len == 0) continue;
      WriteFinding(state, "# ", {"WARNING: duplicate flag ", flags.At(i), " for ", node});
      flags.slots[j].len = 0;
      ++state.Counts.DuplicateFlags;
    }
  }
}

// Whether the flags of list, all still there, are all the text from first
// on, one comma between each two: a rebuild would then only copy it.
bool CoversText(const TFlagList& list, std::size_t first, std::size_t length) {
  std::size_t at = first;
  for (std::size_t i = 0; i < list.count; ++i) {
    const TFlagSlot& slot = list.slots[i];
    if (slot.pos != at || slot.len != slot.size) return false;
    at += slot.len + 1;
  }
  return list.count > 0 && at == length + 1;
}

Str255 Rebuild(const TFlagList& flags, std::size_t textLength, const TFlagList& userFlags,
               std::size_t userLength) {
  // Made from a text, not cleared whole: the clearing cost more than the rest.
  Str255 result{std::string_view()};
  if (CoversText(flags, 1, textLength) && flags.text[0] == ',') {
    result = std::string_view(flags.text, textLength);
  } else {
    for (std::size_t i = 0; i < flags.count; ++i) {
      if (flags.slots[i].len == 0) continue;
      result += ',';
      result += flags.At(i);
    }
  }
  if (userFlags.count == 0) return result;
  if (CoversText(userFlags, 0, userLength)) {
    result += ",U,";
    result += std::string_view(userFlags.text, userLength);
    return result;
  }
  result += ",U";
  for (std::size_t i = 0; i < userFlags.count; ++i) {
    result += ',';
    result += userFlags.At(i);
  }
  return result;
}

}  // namespace

TFlagMatch MatchFlag(std::string_view flag, std::string_view pattern) {
  if (flag.size() != pattern.size() &&
      !(flag.size() > pattern.size() && pattern.find('*') != std::string_view::npos)) {
    return TFlagMatch();
  }
  return ComparePattern(flag, pattern);
}

void UpCaseCompared(char* flag, std::string_view pattern, std::size_t compared) {
  for (std::size_t i = 0; i < compared; ++i)
    if (!IsWildcard(pattern[i])) flag[i] = UpChar(flag[i]);
}

Str255 CheckFlags(std::string_view field, std::string_view nodeText, TSegmentState& state,
                  const TCheckTables& tables) {
  Str255 text(field);
  ApplyConversions(text, tables);
  Str255 user{std::string_view()};  // not cleared whole, as in Rebuild
  SplitUserPart(text, user);

  TFlagList flags;
  flags.text = &text[0];
  // The leading comma goes, whatever character stands there. An empty
  // ordinary flag is always valid, matches no redundancy or duplicate and is
  // dropped by the rebuild, so it is not stored at all: that keeps a long
  // run of commas from pushing real flags off the list.
  for (std::size_t pos = 1; pos < text.Length() && flags.count < kMaxEntryFlags;) {
    std::uint32_t hash;
    std::size_t stop = NextComma(text, pos, hash);
    if (stop > pos) flags.Add(pos, stop - pos, hash);
    pos = stop + 1;
  }
  MakeRoom(tables.FlagMemo);
  MakeRoom(tables.UserFlagMemo);
  TestFlags(flags, nodeText, state, tables);
  TFlagList userFlags;
  TakeUserFlags(user, userFlags, nodeText, state, tables);
  ChainCopies(flags, tables.FlagMemo);
  RemoveRedundant(flags, tables.FlagMemo, nodeText, state, tables);
  RemoveDuplicates(flags, tables.FlagMemo, nodeText, state);
  return Rebuild(flags, text.Length(), userFlags, user.Length());
}
