// The check tables: what the entry and flags checkers accept, read once from
// the check-table file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/text.h"

struct TConversion {
  TFlag FromText;  // never empty
  TFlag ToText;    // empty: the text is deleted
};

struct TRedundancy {
  TFlag Flag;           // whose presence makes the other redundant
  TFlag RedundantFlag;  // removed beside Flag
};

inline constexpr int kMaxBaudRates = 12;
inline constexpr int kMaxTableEntries = 200;
inline constexpr int kMaxDelEntries = 20;

// Finds table texts by their value in one step instead of a scan: an open
// hash of slot numbers. Built once after reading, read by every entry.
struct TTextIndex {
  static constexpr std::size_t kSlots = 512;  // a power of two above twice 200
  std::uint16_t Slots[kSlots] = {};           // table slot + 1; 0 = free
};

// Every pattern of a table tried at once, one bit per pattern: the
// patterns that allow a flag's length, and at each position those that
// allow its character there (every one does beyond its "*" or its end).
// A flag without small letters is matched by them alone; for one with
// small letters they leave out the patterns that fail before its first
// small letter, which change nothing. Characters that no pattern tells
// apart share a class. Tables beyond its size (a pattern compared over
// more than kPositions characters, more than kClasses classes) leave it
// unused.
struct TPatternBits {
  static constexpr int kPositions = 32;
  static constexpr int kClasses = 64;
  static constexpr int kWords = (kMaxTableEntries + 63) / 64;
  bool Usable = false;
  std::uint8_t Compared = 0;  // the longest stretch any pattern compares
  std::uint8_t ClassOf[256] = {};
  std::uint64_t LengthFits[256][kWords] = {};
  std::uint64_t Accepts[kPositions][kClasses][kWords] = {};
};

// How the patterns of one table (FLAGS or USER) are looked up. A flag
// without small letters cannot change while it is matched, so only whether
// some pattern accepts it matters: plain patterns (without "$", "@", "?" and
// "*") accept exactly the flags that equal them and are found by hash; the
// others are grouped by their first character, so a flag is tried only
// against those that begin as it does and those that begin with a
// wildcard. A flag with small letters is matched pattern by pattern in
// table order (each pattern tried up-cases letters); Length and Star let it
// pass over the patterns that cannot even be compared with it.
struct TPatternIndex {
  static constexpr int kAnyFirst = 256;  // the group of a wildcard first
  TTextIndex Plain;
  std::uint8_t PlainLongest = 0;  // no longer flag equals a plain pattern
  std::uint16_t WildStart[kAnyFirst + 2] = {};  // group g: WildOrder[WildStart[g], WildStart[g + 1])
  std::uint8_t WildOrder[kMaxTableEntries] = {};
  std::uint8_t Length[kMaxTableEntries] = {};
  bool Star[kMaxTableEntries] = {};
  // Where the "*" of each pattern stands (255: it has none); the pattern
  // compares nothing from there on.
  std::uint8_t StarAt[kMaxTableEntries] = {};
  // The patterns by length (table order within a length), and those with a
  // "*" (table order): the only ones a flag of length n can be compared
  // with are those of length n and those with a "*" shorter than n.
  std::uint16_t LengthStart[257] = {};  // length n: ByLength[LengthStart[n], LengthStart[n + 1])
  std::uint8_t ByLength[kMaxTableEntries] = {};
  std::uint8_t Starred[kMaxTableEntries] = {};
  std::uint8_t StarredCount = 0;
  TPatternBits Bits;
};

// What the flags check has found out about the flag texts of one table
// (FLAGS or USER) met so far, so that each distinct text is matched
// against the patterns once: whether the table accepts it, what matching
// made of it and which REDUNDANT pairs it heads. A verdict depends only on
// the text and the tables, so a remembered one is the one matching would
// give again. The size is fixed: when it runs out between two fields the
// memo starts afresh, so memory stays the same however long the segment.
struct TFlagMemo {
  static constexpr std::size_t kSlots = 4096;          // a power of two
  static constexpr std::size_t kMaxKept = kSlots / 2;  // keeps probe runs short
  static constexpr std::size_t kArenaSize = 1 << 16;   // the texts, one after another
  // A field adds at most this many texts, and this many characters of them
  // (each piece as written, the pieces again once CONVERT has changed the
  // field, and what matching made of them), so a field never meets a full
  // memo once it has begun.
  static constexpr std::size_t kFieldTexts = 4 * 128;
  static constexpr std::size_t kFieldChars = 4 * 256;

  struct TEntry {
    std::uint32_t generation = 0;  // the entry holds something when it is the memo's
    std::uint32_t hash = 0;        // of the text's memo key (MemoKey in check/)
    std::uint64_t head = 0;        // its first eight characters, zero-padded, for the compare
    std::uint32_t textAt = 0;      // in Arena
    std::uint16_t finalSlot = 0;   // the entry of the text after matching
    std::uint8_t length = 0;
    std::uint8_t conversions = 0;  // letters matching up-cased
    bool classified = false;       // false: only names a text, no verdict yet
    bool accepted = false;
    // Whether a CONVERT text could begin at the comma in front of the text
    // (set when it is added), and which REDUNDANT pairs name it as the
    // redundant flag (the first such pair + 1; 0: none; set when matching
    // gives the text).
    bool mayConvert = false;
    std::uint8_t redundantId = 0;
    std::int16_t firstPair = 0;    // first REDUNDANT pair whose Flag is the text after matching, or -1
  };
  TEntry Entries[kSlots];
  char Arena[kArenaSize] = {};
  // 0 until PrepareCheckTables first empties the memo; all zero bytes
  // before, so the tables in static storage cost nothing until used.
  std::uint32_t Generation = 0;
  std::uint32_t Kept = 0;
  std::uint32_t ArenaUsed = 0;
  // Per field of flags, where each text stands in it: valid for the field
  // whose stamp they carry, so nothing is cleared from field to field.
  std::uint32_t Field = 0;
  std::uint32_t SeenIn[kSlots] = {};
  std::uint32_t DoneIn[kSlots] = {};
  std::uint8_t FirstAt[kSlots] = {};
  std::uint8_t LastAt[kSlots] = {};
  // Per field, by redundantId: whether a flag of that text is in it, and the
  // entry of the text.
  std::uint32_t IdSeenIn[kMaxTableEntries + 1] = {};
  std::uint16_t IdSlot[kMaxTableEntries + 1] = {};
};

// Flags fields that the flags check handed back as they came, without a
// finding or a count: met again, such a field is known to pass, and most
// entries repeat a field met before. Sized and emptied as TFlagMemo.
struct TCleanFields {
  static constexpr std::size_t kSlots = 8192;          // a power of two
  static constexpr std::size_t kMaxKept = kSlots / 2;
  static constexpr std::size_t kArenaSize = 1 << 18;
  struct TEntry {
    std::uint32_t generation = 0;
    std::uint32_t hash = 0;
    std::uint64_t head = 0;
    std::uint32_t textAt = 0;
    std::uint8_t length = 0;
  };
  TEntry Entries[kSlots];
  // Eight characters of room behind the last text: fields are compared a
  // word at a time.
  char Arena[kArenaSize + 8] = {};
  std::uint32_t Generation = 0;  // 0: never emptied; no entry counts
  std::uint32_t Kept = 0;
  std::uint32_t ArenaUsed = 0;
};

// Tables are filled from index 0 on and read up to their count.
// Texts are upper case, except the SysOp names of DelEntries.
struct TCheckTables {
  std::int32_t BaudRates[kMaxBaudRates] = {};
  TFlag ValidFlags[kMaxTableEntries];
  TFlag CFlags[kMaxTableEntries];
  TFlag ValidUserFlags[kMaxTableEntries];
  TConversion Conversions[kMaxTableEntries];
  TRedundancy Redundancies[kMaxTableEntries];
  TFlag DelEntries[kMaxDelEntries];
  // Patterns as for ValidFlags: an entry with a flag that one of them
  // accepts is an Internet node.
  TFlag IpFlags[kMaxTableEntries];
  std::int32_t BaudDefault = 0;
  std::uint8_t BaudRateCount = 0;
  std::uint8_t DelEntryCount = 0;
  std::uint8_t ValidFlagCount = 0;
  std::uint8_t CFlagCount = 0;
  std::uint8_t ValidUserFlagCount = 0;
  std::uint8_t ConversionCount = 0;
  std::uint8_t RedundancyCount = 0;
  std::uint8_t IpFlagCount = 0;
  // STRUCTURE: the checks of the hierarchy (node numbers used twice or out
  // of range, Hubs outside a net) and their row in the summaries.
  bool Structure = false;

  // Built by PrepareCheckTables. The Internet test changes no flag, so it
  // looks up any flag in IpFlagIndex as one without small letters.
  TPatternIndex FlagIndex, UserFlagIndex, IpFlagIndex;
  // Which CONVERT texts occur in a flags field, found without a search per
  // text: where a character begins some text (ConvertFirsts), the texts of
  // four characters or more are found through the hash of those four
  // (ConvertStart, in ConvertBuckets and ConvertNext, table order), the
  // shorter ones by trying each (ShortConverts).
  std::uint64_t ConvertFirsts[4] = {};
  std::uint8_t ConvertBuckets[TTextIndex::kSlots] = {};  // text + 1; 0 = none
  std::uint8_t ConvertNext[kMaxTableEntries] = {};       // text + 1; 0 = none
  std::uint8_t ShortConverts[kMaxTableEntries] = {};
  std::uint8_t ShortConvertCount = 0;
  // Where every CONVERT text is a comma and the start of one flag (the
  // usual case), a text can only occur in a field at the comma in front of
  // a flag that begins with the rest of it: that is a property of the
  // flag's text, found once per text (TFlagMemo), and a field whose flags
  // have none of it needs no search. ConvertSeconds holds the characters
  // that follow those commas.
  bool ConvertAtFlagStarts = false;
  std::uint64_t ConvertSeconds[4] = {};
  // The REDUNDANT pairs by their Flag: the first pair of each text, and from
  // each pair the next one with the same Flag, in table order.
  TTextIndex RedundancyFlags;
  std::uint8_t NextSameFlag[kMaxTableEntries] = {};  // pair + 1; 0 = none
  // The REDUNDANT pairs by their RedundantFlag: the first pair of each text
  // (RedundantTargets), and for each pair that first pair + 1 (TargetId),
  // the same for every pair naming the text.
  TTextIndex RedundantTargets;
  std::uint8_t TargetId[kMaxTableEntries] = {};
  // For the first pair of each Flag text, the TargetId of every pair of that
  // text, one bit each: a field without a flag of any of them meets none of
  // the text's pairs, which is told in four steps however many pairs it has.
  std::uint64_t HeadTargets[kMaxTableEntries][4] = {};
  // The longest text of the REDUNDANT pairs: a longer flag is in none.
  std::size_t RedundancyLongest = 0;
  // Whether a text of the REDUNDANT pairs has a small letter (the reader
  // upper-cases them all): if not, a flag that keeps one after matching
  // needs no look in their indexes.
  bool RedundancySmallLetters = false;
  // Filled while fields are checked: the tables reach the check as const,
  // and what the memos hold follows from the tables alone. Emptied by
  // PrepareCheckTables.
  mutable TFlagMemo FlagMemo, UserFlagMemo;
  mutable TCleanFields CleanFields;
};

// Hash of a text, letters a-z taken as upper case when upper is set. The
// steps are open so that a scan over a text can hash as it goes.
inline constexpr std::uint32_t kHashStart = 2166136261u;
inline std::uint32_t HashStep(std::uint32_t hash, char c) {
  return (hash ^ static_cast<unsigned char>(c)) * 16777619u;
}
inline std::uint32_t HashEnd(std::uint32_t hash) { return hash ^ (hash >> 15); }
std::uint32_t HashText(std::string_view text, bool upper);
// True when pattern holds none of "$", "@", "?" and "*".
bool IsPlainPattern(std::string_view pattern);
// Slot of the table holding text (compared with equal(text, slot)), or -1.
template <class Equal>
int FindIndexed(const TTextIndex& index, std::uint32_t hash, Equal equal) {
  for (std::size_t i = hash & (TTextIndex::kSlots - 1);; i = (i + 1) & (TTextIndex::kSlots - 1)) {
    std::uint16_t slot = index.Slots[i];
    if (slot == 0) return -1;
    if (equal(slot - 1)) return slot - 1;
  }
}

// Empties every table and sets BaudDefault to 9600, in place: the record is
// too large for a fresh copy on the stack.
void ResetCheckTables(TCheckTables& tables);

// Hash of the four characters from text on, to a slot of ConvertBuckets.
inline std::uint32_t ConvertStart(const char* text) {
  std::uint32_t v;
  std::memcpy(&v, text, 4);
  return ((v * 2654435761u) >> 16) & (TTextIndex::kSlots - 1);
}

// Forgets every verdict of memo.
void ClearFlagMemo(TFlagMemo& memo);
// Forgets every field of fields.
void ClearCleanFields(TCleanFields& fields);

// Builds the lookup parts of tables from its filled tables. Every filling of
// the tables ends with it.
void PrepareCheckTables(TCheckTables& tables);

// Reads the check-table file tabFile into tables (starting from BaudDefault
// 9600 and empty tables) and prepares them. Values beyond a table's
// capacity, unknown keywords and values that are not numbers get their
// console line and are otherwise passed over. Ends the program with exit
// code 1 when the file cannot be opened or read.
void ReadCheckTables(std::string_view tabFile, TCheckTables& tables);
