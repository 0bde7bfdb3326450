// Flag patterns: a flag matched against the patterns of a check table,
// through the lookup parts the table reader builds (TPatternIndex).
#include "check/patterns.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "check/memo.h"
#include "check/words.h"

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWildcard(char c) { return c == '$' || c == '@' || c == '?' || c == '*'; }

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

// Whether a wildcard pattern accepts flag, which has no small letters: all
// patterns at once, so the cost is the flag's length, not the table's.
bool MatchesBits(std::string_view flag, const TPatternBits& bits) {
  constexpr int kWords = TPatternBits::kWords;
  std::uint64_t left[kWords];
  std::uint64_t any = 0;
  for (int w = 0; w < kWords; ++w) any |= left[w] = bits.LengthFits[flag.size()][w];
  const std::size_t compared = flag.size() < bits.Compared ? flag.size() : bits.Compared;
  for (std::size_t i = 0; i < compared && any != 0; ++i) {
    const std::uint64_t* accepts = bits.Accepts[i][bits.ClassOf[static_cast<unsigned char>(flag[i])]];
    any = 0;
    for (int w = 0; w < kWords; ++w) any |= left[w] &= accepts[w];
  }
  return any != 0;
}

// Whether a pattern of the table accepts flag, and how many letters
// matching up-cased on the way (see TPatternIndex).
struct TPatternsFound {
  bool accepted = false;
  std::int32_t conversions = 0;
};

// One pattern compared with text (the flag in upCased as matching has
// left it so far): the letters it compared up-cased and counted, whether
// it matched or not. True when it accepts the flag.
bool TryPattern(std::string_view text, std::string_view pattern, char* upCased,
                TPatternsFound& found) {
  TFlagMatch m = ComparePattern(text, pattern);
  if (m.Conversions > 0) {
    UpCaseCompared(upCased, pattern, m.Compared);
    found.conversions += m.Conversions;
  }
  found.accepted = m.Match;
  return m.Match;
}

bool HasSmallLetter(std::string_view text) {
  for (char c : text)
    if (c >= 'a' && c <= 'z') return true;
  return false;
}

// Where the first small letter of text stands; its length when it has none.
std::size_t FirstSmallLetter(std::string_view text) {
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    const std::uint64_t small = SmallLetters(LoadWord(text.data() + i));
    if (small != 0) return i + LowestByte(small);
  }
  const std::uint64_t small = SmallLetters(LoadPart(text.data() + i, text.size() - i));
  return small != 0 ? i + LowestByte(small) : text.size();
}

// small is where the first small letter of flag stands (FirstSmallLetter);
// upCased receives the flag as matching leaves it, and is written only
// where matching up-cases a letter: with no conversions, the flag is what
// it was.
TPatternsFound MatchesAny(std::string_view flag, std::size_t small, const TPatterns& p,
                          char* upCased) {
  if (small == flag.size()) {
    bool plain = flag.size() <= p.index.PlainLongest &&
                 FindIndexed(p.index.Plain, HashText(flag, false), [&](int slot) {
                   return EqualIgnoringCase(p.all[slot].View(), flag);
                 }) >= 0;
    if (plain) return {true, 0};
    if (p.index.Bits.Usable) return {MatchesBits(flag, p.index.Bits), 0};  // plain ones too
    return {(!flag.empty() && MatchesGroup(flag, p, static_cast<unsigned char>(flag[0]))) ||
                MatchesGroup(flag, p, TPatternIndex::kAnyFirst),
            0};
  }
  TPatternsFound found;
  const std::string_view text(upCased, flag.size());
  const std::size_t length = flag.size();
  const TPatternBits& bits = p.index.Bits;
  if (bits.Usable) {
    // Before the first small letter nothing can change: a pattern that
    // fails there fails without a conversion and is left out. The others
    // are compared in table order, as below.
    constexpr int kWords = TPatternBits::kWords;
    std::uint64_t left[kWords];
    for (int w = 0; w < kWords; ++w) left[w] = bits.LengthFits[length][w];
    for (std::size_t i = 0; i < small && i < bits.Compared; ++i) {
      const std::uint64_t* accepts = bits.Accepts[i][bits.ClassOf[static_cast<unsigned char>(flag[i])]];
      for (int w = 0; w < kWords; ++w) left[w] &= accepts[w];
    }
    bool first = true;
    for (int w = 0; w < kWords; ++w) {
      for (std::uint64_t rest = left[w]; rest != 0; rest &= rest - 1) {
        const int k = w * 64 + std::countr_zero(rest);
        // The first one left whose "*" comes before the small letter has
        // compared all it ever compares: it accepts, unchanged (INA:* and a
        // host name).
        if (first) {
          if (p.index.StarAt[k] <= small) return {true, 0};
          std::memcpy(upCased, flag.data(), flag.size());
          first = false;
        }
        if (TryPattern(text, p.all[k].View(), upCased, found)) return found;
      }
    }
    return found;
  }
  // Only the patterns of the flag's length and those with a "*" shorter than
  // it are compared at all (TPatternIndex), merged back into table order. One
  // whose first character differs from a first character that is no small
  // letter fails there without a change.
  std::memcpy(upCased, flag.data(), flag.size());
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
    if (TryPattern(text, pattern, upCased, found)) return found;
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

}  // namespace

// The verdict on the text of entry slot, made by matching. Ordinary flags
// that no pattern accepts may still be combined ones; only they can head a
// REDUNDANT pair.
void Classify(TFlagMemo& memo, std::size_t slot, const TPatterns& p, const TCheckTables& tables,
              bool ordinary) {
  const std::string_view flag = MemoText(memo, memo.Entries[slot]);
  const std::size_t small = FirstSmallLetter(flag);
  char upCased[Str255::kCapacity];
  TPatternsFound found = MatchesAny(flag, small, p, upCased);
  const std::string_view after =
      found.conversions == 0 ? flag : std::string_view(upCased, flag.size());
  const bool accepted = found.accepted || (ordinary && IsCombinedFlag(after, tables));
  const std::size_t finalSlot =
      found.conversions == 0 ? slot : MemoEntry(memo, after, MemoKey(after), tables);
  TFlagMemo::TEntry& entry = memo.Entries[slot];
  entry.classified = true;
  entry.conversions = static_cast<std::uint8_t>(found.conversions);
  entry.accepted = accepted;
  entry.finalSlot = static_cast<std::uint16_t>(finalSlot);
  entry.firstPair = -1;
  if (!ordinary || tables.RedundancyCount == 0 || after.size() > tables.RedundancyLongest ||
      (!tables.RedundancySmallLetters &&
       (found.conversions == 0 ? small < flag.size() : HasSmallLetter(after))))
    return;
  const std::uint32_t afterHash = HashText(after, false);
  entry.firstPair = static_cast<std::int16_t>(FindIndexed(
      tables.RedundancyFlags, afterHash,
      [&](int pair) { return tables.Redundancies[pair].Flag.View() == after; }));
  // Only texts after matching are looked up by their id (TestFlags).
  const int target = FindIndexed(tables.RedundantTargets, afterHash, [&](int pair) {
    return tables.Redundancies[pair].RedundantFlag.View() == after;
  });
  memo.Entries[finalSlot].redundantId = static_cast<std::uint8_t>(target + 1);
}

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
