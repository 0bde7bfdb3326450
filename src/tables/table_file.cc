/*
 * Reads a table file of keyword lines into a TCheckTables, then derives from the filled tables the
 * hashes, sorted lists, bit sets and chains used for lookups. ReadCheckTables drives it: it resets
 * the tables, hands each line to ApplyLine and calls PrepareCheckTables once the file is closed.
 * The derived structures hold positions in the tables, often stored plus one so that zero can mean
 * none, so a changed table needs PrepareCheckTables again. FullTables is shared by the parsing
 * functions and cleared for each read. A file that can't be opened or read ends the process.
 */
#include <algorithm>
#include <cstring>

#include "io/io.h"
#include "tables/tables.h"

namespace {

// Never returns, so ReadCheckTables needs no error path of its own after a failed open or read.
[[noreturn]] void TableFileFails(std::string_view what, std::string_view tabFile) {
  ConsoleLine({"! ", what, " ", tabFile, " - exiting..."});
  LogEnd(1);
  platform::Exit(1);
}

// Which tables were found full while reading one file: each says so once,
// at its first line too many, however many lines follow (a table of 100,000
// lines would otherwise print as many).
struct TFullTables {
  bool baud, flags, cflags, user, convert, redundant, ip, kill;
};
TFullTables FullTables;

// The caller passes its own field of FullTables by reference, which keeps the notices of the
// different tables independent.
void SayFull(bool& said, std::initializer_list<std::string_view> line) {
  if (!said) ConsoleLine(line);
  said = true;
}

// Appends every remaining word of rest, upper-cased, to a table of 200.
void AppendWords(Str255& rest, TFlag* table, std::uint8_t& count,
                 std::string_view kind, bool& said) {
  while (!rest.Empty()) {
    Str255 word = CutWord(rest);
    // Checked only with a further word in hand, so a table filled exactly to its limit prints
    // nothing.
    if (count == kMaxTableEntries) {
      SayFull(said, {"! More than 200 ", kind, " specified in TAB, ignoring the rest..."});
      return;
    }
    table[count++] = UpStr(word);
  }
}

// Takes the line by value because CutWord eats it from the front. Lists grow over repeated lines
// of one keyword, while a second BAUDDEFAULT replaces the first.
void ApplyLine(Str255 line, const TLinePlace& at, TCheckTables& t) {
  Str255 word = CutWord(line);
  // Keywords match in any case; word keeps the spelling of the file for UnknownKeyword.
  Str255 keyword = UpStr(word);
  if (keyword == "BAUDDEFAULT") {
    t.BaudDefault = ConfigNumber(CutWord(line), at);
  } else if (keyword == "BAUDRATE") {
    while (!line.Empty()) {
      if (t.BaudRateCount == kMaxBaudRates) {
        SayFull(FullTables.baud, {"! More than 12 baudrates specified in TAB, ignoring the rest..."});
        return;
      }
      t.BaudRates[t.BaudRateCount++] = ConfigNumber(CutWord(line), at);
    }
  } else if (keyword == "FLAGS") {
    AppendWords(line, t.ValidFlags, t.ValidFlagCount, "flags", FullTables.flags);
  } else if (keyword == "CFLAGS") {
    AppendWords(line, t.CFlags, t.CFlagCount, "combined flags", FullTables.cflags);
  } else if (keyword == "USER") {
    AppendWords(line, t.ValidUserFlags, t.ValidUserFlagCount, "user flags", FullTables.user);
  } else if (keyword == "CONVERT") {
    while (!line.Empty()) {
      if (t.ConversionCount == kMaxTableEntries) {
        SayFull(FullTables.convert,
                {"! More than 200 conversions specified in TAB, ignoring the rest..."});
        return;
      }
      // Words are taken in pairs, so "CONVERT A B C D" stores A to B and C to D. The two cuts must
      // stay separate statements in this order.
      TConversion& c = t.Conversions[t.ConversionCount++];
      c.FromText = UpStr(CutWord(line));
      c.ToText = UpStr(CutWord(line));
    }
  } else if (keyword == "REDUNDANT") {
    // The first word is paired with each word after it: "REDUNDANT A B C" stores (A, B) and (A,
    // C). A flag standing alone stores nothing.
    TFlag flag = UpStr(CutWord(line));
    while (!line.Empty()) {
      if (t.RedundancyCount == kMaxTableEntries) {
        SayFull(FullTables.redundant,
                {"! More than 200 redundancies specified in TAB, ignoring the rest..."});
        return;
      }
      TRedundancy& r = t.Redundancies[t.RedundancyCount++];
      r.Flag = flag;
      r.RedundantFlag = UpStr(CutWord(line));
    }
  } else if (keyword == "IPFLAGS") {
    AppendWords(line, t.IpFlags, t.IpFlagCount, "IP flags", FullTables.ip);
  } else if (keyword == "STRUCTURE") {
    t.Structure = true;
  } else if (keyword == "DELENTRY") {
    while (!line.Empty()) {
      if (t.DelEntryCount == kMaxDelEntries) {
        SayFull(FullTables.kill,
                {"! More than 20 names to kill specified in TAB, ignoring the rest..."});
        return;
      }
      // Unlike the words of the other lists, these names keep their case.
      t.DelEntries[t.DelEntryCount++] = CutWord(line);
    }
  } else if (!keyword.Empty()) {
    UnknownKeyword(word, at, {"BAUDDEFAULT", "BAUDRATE", "FLAGS", "CFLAGS", "USER", "CONVERT",
                              "REDUNDANT", "IPFLAGS", "STRUCTURE", "DELENTRY"});
  }
}

// Open addressing with linear probing: a taken slot sends the search to the next one, wrapping at
// the end. The mask needs kSlots to be a power of two, and one slot must be free or the loop never
// ends. Repeats aren't noticed here; callers look with FindIndexed first.
void IndexText(TTextIndex& index, std::uint32_t hash, int slot) {
  std::size_t i = hash & (TTextIndex::kSlots - 1);
  while (index.Slots[i] != 0) i = (i + 1) & (TTextIndex::kSlots - 1);
  index.Slots[i] = static_cast<std::uint16_t>(slot + 1);
}

// Plain patterns go into the hash (a repeated one only once: a later slot
// would decide nothing the first does not); the others are sorted by first
// character, table order kept within a group.
// What a pattern compares: up to its first "*", or all of it.
std::size_t ComparedPart(std::string_view pattern) {
  std::size_t star = pattern.find('*');
  return star == std::string_view::npos ? pattern.size() : star;
}

bool IsUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }
bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

// Pattern 70 becomes bit 6 of words[1].
void SetPatternBit(std::uint64_t* words, int k) { words[k >> 6] |= std::uint64_t{1} << (k & 63); }

// The bits of the patterns (TPatternBits): each character that a pattern
// names gets a class of its own; the other letters, the other digits and
// everything else share one each.
void IndexPatternBits(const TFlag* patterns, int count, TPatternBits& bits) {
  constexpr int kOther = 0, kOtherLetter = 1, kOtherDigit = 2;
  int classes = 3;
  for (int c = 0; c < 256; ++c) {
    char ch = static_cast<char>(c);
    // Small letters fall under kOther, while pattern characters are upper-cased below, so only
    // upper-cased text finds its letters here.
    bits.ClassOf[c] = IsUpperLetter(ch) ? kOtherLetter : IsDigitChar(ch) ? kOtherDigit : kOther;
  }
  std::size_t compared = 0;
  bool named[256] = {};
  for (int k = 0; k < count; ++k) {
    std::string_view pattern = patterns[k].View();
    std::size_t part = ComparedPart(pattern);
    compared = part > compared ? part : compared;
    for (std::size_t i = 0; i < part; ++i) {
      char p = pattern[i];
      if (p == '$' || p == '@' || p == '?') continue;
      auto c = static_cast<unsigned char>(UpChar(p));
      if (named[c]) continue;
      named[c] = true;
      if (classes == TPatternBits::kClasses) return;  // Usable stays false
      bits.ClassOf[c] = static_cast<std::uint8_t>(classes++);
    }
  }
  // Must come before the loop that writes Accepts, which takes the position as its first index.
  if (compared > TPatternBits::kPositions) return;
  bits.Compared = static_cast<std::uint8_t>(compared);
  // A class's letter- or digit-ness, for "$" and "@".
  bool letter[TPatternBits::kClasses] = {}, digit[TPatternBits::kClasses] = {};
  // A named letter has left kOtherLetter, yet "$" must still accept it. If K got class 5,
  // letter[5] becomes true as well as letter[kOtherLetter]; digits work alike for "@".
  for (int c = 0; c < 256; ++c) {
    letter[bits.ClassOf[c]] |= IsUpperLetter(static_cast<char>(c));
    digit[bits.ClassOf[c]] |= IsDigitChar(static_cast<char>(c));
  }
  for (int k = 0; k < count; ++k) {
    std::string_view pattern = patterns[k].View();
    const bool star = pattern.find('*') != std::string_view::npos;
    // "AB*" sets its bit for lengths 3 to 255, whereas "ABC" sets it for 3 alone.
    for (std::size_t n = pattern.size(); n < 256; ++n) {
      if (n == pattern.size() || star) SetPatternBit(bits.LengthFits[n], k);
    }
    const std::size_t part = ComparedPart(pattern);
    // Beyond the longest compared stretch every pattern accepts anything,
    // and nothing reads there.
    for (std::size_t i = 0; i < compared; ++i) {
      for (int cls = 0; cls < classes; ++cls) {
        bool accepts = true;
        // Past its own compared part a pattern accepts every class. With compared at 5, "AB*" has
        // its bit everywhere at positions 2 to 4; otherwise the text under the star would rule it
        // out.
        if (i < part) {
          char p = pattern[i];
          if (p == '$') {
            accepts = letter[cls];
          } else if (p == '@') {
            accepts = digit[cls];
          } else if (p != '?') {
            // A named character is alone in its class, so equal classes mean equal characters.
            accepts = bits.ClassOf[static_cast<unsigned char>(UpChar(p))] == cls;
          }
        }
        if (accepts) SetPatternBit(bits.Accepts[i][cls], k);
      }
    }
  }
  bits.Usable = true;
}

// Plain patterns are hashed; the rest are grouped by first character, and all are listed by
// length. Both lists are counting sorts: count, sum up to starting points, then place in table
// order.
void IndexPatterns(const TFlag* patterns, int count, TPatternIndex& index) {
  // In place: the record is too large for a fresh copy on the stack.
  std::memset(static_cast<void*>(&index), 0, sizeof index);
  auto group = [&](std::string_view pattern) {
    bool wildFirst = pattern.empty() || !IsPlainPattern(pattern.substr(0, 1));
    return wildFirst ? TPatternIndex::kAnyFirst : static_cast<unsigned char>(UpChar(pattern[0]));
  };
  for (int i = 0; i < count; ++i) {
    std::string_view pattern = patterns[i].View();
    index.Length[i] = static_cast<std::uint8_t>(pattern.size());
    const std::size_t star = pattern.find('*');
    index.Star[i] = star != std::string_view::npos;
    // A missing star also ends up as 255, so Star has to be asked first.
    index.StarAt[i] = static_cast<std::uint8_t>(star < 255 ? star : 255);
    if (!IsPlainPattern(pattern)) {
      // Counted one group higher, so that the summing below leaves the start of group g in
      // WildStart[g] and its end in WildStart[g + 1].
      ++index.WildStart[group(pattern) + 1];
      continue;
    }
    index.PlainLongest = std::max(index.PlainLongest, static_cast<std::uint8_t>(pattern.size()));
    // Hashed in upper case because the comparison ignores case; if the two disagreed, repeats
    // would be missed.
    std::uint32_t hash = HashText(pattern, true);
    if (FindIndexed(index.Plain, hash, [&](int slot) {
          return EqualIgnoringCase(patterns[slot].View(), pattern);
        }) < 0)
      IndexText(index.Plain, hash, i);
  }
  for (int i = 0; i < count; ++i) {
    ++index.LengthStart[index.Length[i] + 1];
    if (index.Star[i]) index.Starred[index.StarredCount++] = static_cast<std::uint8_t>(i);
  }
  // Lengths 2, 2 and 4 give LengthStart[2] = 0, [3] = 2, [4] = 2 and [5] = 3, so the pattern of
  // length 4 sits at ByLength[2].
  for (int n = 1; n <= 256; ++n) index.LengthStart[n] += index.LengthStart[n - 1];
  // Placing advances this copy, leaving the starting points in LengthStart intact.
  std::uint16_t nextOfLength[256];
  for (int n = 0; n < 256; ++n) nextOfLength[n] = index.LengthStart[n];
  for (int i = 0; i < count; ++i)
    index.ByLength[nextOfLength[index.Length[i]]++] = static_cast<std::uint8_t>(i);
  for (int g = 1; g <= TPatternIndex::kAnyFirst + 1; ++g)
    index.WildStart[g] += index.WildStart[g - 1];
  std::uint16_t next[TPatternIndex::kAnyFirst + 1];
  for (int g = 0; g <= TPatternIndex::kAnyFirst; ++g) next[g] = index.WildStart[g];
  for (int i = 0; i < count; ++i) {
    std::string_view pattern = patterns[i].View();
    if (!IsPlainPattern(pattern)) index.WildOrder[next[group(pattern)]++] = static_cast<std::uint8_t>(i);
  }
  IndexPatternBits(patterns, count, index.Bits);
}

}  // namespace

// The same value of upper must be used for storing and for looking up: true for patterns, false
// for redundancies.
std::uint32_t HashText(std::string_view text, bool upper) {
  std::uint32_t hash = kHashStart;
  for (char c : text) hash = HashStep(hash, upper ? UpChar(c) : c);
  return HashEnd(hash);
}

// An empty pattern counts as plain.
bool IsPlainPattern(std::string_view pattern) {
  return pattern.find_first_of("$@?*") == std::string_view::npos;
}

// Can be run repeatedly, as each derived part is cleared or overwritten before use. The memos are
// emptied last, so nothing kept under earlier tables carries over.
void PrepareCheckTables(TCheckTables& t) {
  IndexPatterns(t.ValidFlags, t.ValidFlagCount, t.FlagIndex);
  IndexPatterns(t.ValidUserFlags, t.ValidUserFlagCount, t.UserFlagIndex);
  IndexPatterns(t.IpFlags, t.IpFlagCount, t.IpFlagIndex);
  std::memset(t.ConvertFirsts, 0, sizeof t.ConvertFirsts);
  std::memset(t.ConvertBuckets, 0, sizeof t.ConvertBuckets);
  t.ShortConvertCount = 0;
  // Left unset on purpose: an entry is read only after its bucket has been filled, which also sets
  // it.
  int lastInBucket[TTextIndex::kSlots];
  for (int i = 0; i < t.ConversionCount; ++i) {
    const TFlag& from = t.Conversions[i].FromText;
    t.ConvertNext[i] = 0;
    unsigned char c = static_cast<unsigned char>(from[0]);
    // A set of first characters, one bit each: a comma, code 44, is bit 44 of word 0.
    t.ConvertFirsts[c >> 6] |= std::uint64_t{1} << (c & 63);
    // ConvertStart gets a bare pointer without a length, so texts under four characters go to a
    // list of their own.
    if (from.Length() < 4) {
      t.ShortConverts[t.ShortConvertCount++] = static_cast<std::uint8_t>(i);
      continue;
    }
    std::uint32_t h = ConvertStart(from.View().data());
    // Chains run in table order. If conversions 3 and 7 share bucket h, ConvertBuckets[h] is 4,
    // ConvertNext[3] is 8 and ConvertNext[7] is 0, the end.
    if (t.ConvertBuckets[h] == 0) {
      t.ConvertBuckets[h] = static_cast<std::uint8_t>(i + 1);
    } else {
      t.ConvertNext[lastInBucket[h]] = static_cast<std::uint8_t>(i + 1);
    }
    lastInBucket[h] = i;
  }
  // Stays true only if every FromText is a comma followed by at least one character and no second
  // comma: ",A" qualifies, "A" and ",A,B" don't. The loop stops at the first misfit, so
  // ConvertSeconds is complete only while this is true.
  t.ConvertAtFlagStarts = t.ConversionCount > 0;
  std::memset(t.ConvertSeconds, 0, sizeof t.ConvertSeconds);
  for (int i = 0; i < t.ConversionCount; ++i) {
    std::string_view from = t.Conversions[i].FromText.View();
    if (from.size() < 2 || from[0] != ',' || from.find(',', 1) != std::string_view::npos) {
      t.ConvertAtFlagStarts = false;
      break;
    }
    unsigned char c = static_cast<unsigned char>(from[1]);
    t.ConvertSeconds[c >> 6] |= std::uint64_t{1} << (c & 63);
  }
  t.RedundancyFlags = TTextIndex();
  t.RedundantTargets = TTextIndex();
  t.RedundancySmallLetters = false;
  t.RedundancyLongest = 0;
  // Indexed by the first record of a flag, it holds the latest record in that flag's chain.
  int last[kMaxTableEntries];
  for (int r = 0; r < t.RedundancyCount; ++r) {
    t.NextSameFlag[r] = 0;
    for (const TFlag* text : {&t.Redundancies[r].Flag, &t.Redundancies[r].RedundantFlag}) {
      for (char c : text->View()) t.RedundancySmallLetters |= c >= 'a' && c <= 'z';
      t.RedundancyLongest = std::max(t.RedundancyLongest, text->Length());
    }
    std::string_view target = t.Redundancies[r].RedundantFlag.View();
    std::uint32_t targetHash = HashText(target, false);
    int firstTarget = FindIndexed(t.RedundantTargets, targetHash, [&](int slot) {
      return t.Redundancies[slot].RedundantFlag.View() == target;
    });
    if (firstTarget < 0) IndexText(t.RedundantTargets, targetHash, r);
    // Equal targets share the number of their first record plus one, so comparing ids replaces
    // comparing texts.
    t.TargetId[r] = static_cast<std::uint8_t>((firstTarget < 0 ? r : firstTarget) + 1);
    std::string_view flag = t.Redundancies[r].Flag.View();
    std::uint32_t hash = HashText(flag, false);
    int first = FindIndexed(t.RedundancyFlags, hash, [&](int slot) {
      return t.Redundancies[slot].Flag.View() == flag;
    });
    if (first < 0) {
      IndexText(t.RedundancyFlags, hash, r);
      last[r] = r;
      // Only the row of a flag's first record is cleared and filled; the other rows hold nothing
      // meaningful.
      for (std::uint64_t& word : t.HeadTargets[r]) word = 0;
    } else {
      t.NextSameFlag[last[first]] = static_cast<std::uint8_t>(r + 1);
      last[first] = r;
    }
    const int id = t.TargetId[r];
    // Records (A, B), (A, C), (D, C) get target ids 1, 2, 2. HeadTargets[0] then has bits 1 and 2,
    // HeadTargets[2] has bit 2, and NextSameFlag[0] is 2, leading to record 1.
    t.HeadTargets[first < 0 ? r : first][id >> 6] |= std::uint64_t{1} << (id & 63);
  }
  ClearFlagMemo(t.FlagMemo);
  ClearFlagMemo(t.UserFlagMemo);
  ClearCleanFields(t.CleanFields);
}

namespace {

// Empties a memo without a pass over it: its entries belong to the
// generation they carry.
template <typename TMemo>
void StartGeneration(TMemo& memo) {
  memo.Kept = 0;
  memo.ArenaUsed = 0;
  if (++memo.Generation != 0) return;
  // Once in four billion clearings the count starts over: entries of the
  // old generations must not pass for new ones.
  for (auto& entry : memo.Entries) entry.generation = 0;
  // Zero is the mark of the entries just wiped, so the live generation must differ from it.
  memo.Generation = 1;
}

}  // namespace

void ClearCleanFields(TCleanFields& fields) { StartGeneration(fields); }

void ClearFlagMemo(TFlagMemo& memo) { StartGeneration(memo); }

// Apart from the baud rates, old entries stay in place and only the counts hide them. Indexes and
// memos remain as they were until PrepareCheckTables runs.
void ResetCheckTables(TCheckTables& t) {
  for (std::int32_t& rate : t.BaudRates) rate = 0;
  t.BaudDefault = 9600;
  t.BaudRateCount = t.DelEntryCount = t.ValidFlagCount = t.CFlagCount = 0;
  t.ValidUserFlagCount = t.ConversionCount = t.RedundancyCount = t.IpFlagCount = 0;
  t.Structure = false;
}

void ReadCheckTables(std::string_view tabFile, TCheckTables& tables) {
  ResetCheckTables(tables);
  // Lets a later file give its own notices about full tables.
  FullTables = TFullTables();
  TextFile file;
  if (OpenTextAnyCase(file, tabFile) != 0) TableFileFails("Unable to open", tabFile);
  TLinePlace at{tabFile};
  while (!AtEnd(file)) {
    Str255 line;
    if (ReadLine(file, line) != 0) TableFileFails("Error reading", tabFile);
    // Counts comments and empty lines too, so that the place passed on with a line matches the
    // file.
    ++at.Line;
    // A semicolon marks a comment only as the very first character.
    if (!line.Empty() && line[0] != ';') ApplyLine(line, at, tables);
  }
  MustClose(file);
  PrepareCheckTables(tables);
}
