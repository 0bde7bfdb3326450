// The flags checker: a flags field converted, split into flags and user
// flags, tested against the tables, cleared of what is invalid, redundant or
// repeated, and rebuilt.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "check/check.h"
#include "check/convert.h"
#include "check/invalid_flags.h"
#include "check/memo.h"
#include "check/patterns.h"
#include "check/words.h"
#include "tables/tables.h"

namespace {

// Capacity of the flag lists of one entry: a field of 255 characters holds
// at most 255 pieces, and ordinary ones are stored only when not empty.
constexpr std::size_t kMaxEntryFlags = 256;
constexpr std::uint8_t kNoFlag = 0xFF;  // the end of a chain of copies; ordinary slots stay below 128

// One flag of the entry: where it stands in the text it was taken from. A
// flag that is removed keeps its place with length 0.
struct TFlagSlot {
  std::uint8_t pos;
  std::uint8_t len;         // 0 once the flag is removed
  std::uint8_t size;        // the length it had, to name it in messages
  std::uint8_t nextCopy;    // the next slot with the same text, or kNoFlag
  std::uint16_t key;        // memo entry of the flag as written
  std::uint16_t text;       // memo entry of the text after matching
  std::int16_t firstPair;   // first REDUNDANT pair headed by that text, or -1
};

// The flags of one kind (ordinary or user) and the text they stand in; the
// text is changed only where matching upper-cases a letter.
struct TFlagList {
  char* text = nullptr;
  TFlagSlot slots[kMaxEntryFlags];
  std::size_t count = 0;

  std::string_view At(std::size_t i) const { return {text + slots[i].pos, slots[i].len}; }
  void Add(std::size_t pos, std::size_t len, std::size_t key) {
    slots[count].pos = static_cast<std::uint8_t>(pos);
    slots[count].len = slots[count].size = static_cast<std::uint8_t>(len);
    slots[count].key = static_cast<std::uint16_t>(key);
    ++count;
  }
};

// Matching's verdict on the flag at slot i applied: its letters up-cased
// as matching does, the conversions counted. False when no pattern
// accepts it.
inline bool TestOne(TFlagList& list, std::size_t i, TFlagMemo& memo, const TPatterns& p,
             const TCheckTables& tables, bool ordinary, TErrorCounters& counts) {
  // Most texts are met again: their verdict is read where it is found.
  const std::size_t key = list.slots[i].key;
  if (!memo.Entries[key].classified) Classify(memo, key, p, tables, ordinary);
  const TFlagMemo::TEntry& verdict = memo.Entries[key];
  if (verdict.conversions > 0) {
    std::string_view after = MemoText(memo, memo.Entries[verdict.finalSlot]);
    std::memcpy(list.text + list.slots[i].pos, after.data(), after.size());
    counts.CaseConversions += verdict.conversions;
  }
  list.slots[i].text = verdict.finalSlot;
  list.slots[i].firstPair = verdict.firstPair;
  return verdict.accepted;
}

// ---- Taking the field apart ----

// The field as ordinary and user flags, each with its memo entry. What
// goes where follows the text: the first flag that begins with U after a
// comma is the marker, and what stands behind it are user flags: "U" alone
// hands on the flags after it, a longer one also its own rest. Of the user
// flags after the first, leading U's are dropped (each was a marker
// again), and an empty last one is no flag.
struct TFieldFlags {
  std::size_t ordinaryEnd = 0;  // where the ordinary part of the text ends (the marker)
  bool mayConvert = false;      // a CONVERT text may occur (lookForConversions only)
};

// padded is a copy of text.
TFieldFlags TakeApart(const TPadded& padded, Str255& text, TFlagList& flags, TFlagList& userFlags,
                      const TCheckTables& tables, bool lookForConversions) {
  const std::size_t n = padded.size;
  const char* copy = padded.bytes;
  flags.text = userFlags.text = &text[0];
  flags.count = userFlags.count = 0;
  TFieldFlags field;
  field.ordinaryEnd = n;
  TFlagMemo& memo = tables.FlagMemo;
  TFlagMemo& userMemo = tables.UserFlagMemo;
  // The leading comma goes, whatever character stands there. An empty
  // ordinary flag is always valid, matches no redundancy or duplicate and is
  // dropped by the rebuild, so it is not stored at all.
  std::size_t pos = 1;
  // Whether one of the flags so far may hold a CONVERT text.
  bool mayConvert = false;
  for (; pos < n;) {
    const TPiece piece = NextPiece(copy + pos);
    if (copy[pos] == 'U' && copy[pos - 1] == ',') break;  // the marker
    if (piece.length > 0 && flags.count < kMaxEntryFlags) {
      const std::size_t key =
          MemoEntry(memo, std::string_view(copy + pos, piece.length), piece.key, tables);
      flags.Add(pos, piece.length, key);
      mayConvert |= memo.Entries[key].mayConvert;
    }
    pos += piece.length + 1;
  }
  if (pos < n) {
    // The marker, then the user flags.
    const TPiece marker = NextPiece(copy + pos);
    field.ordinaryEnd = pos - 1;
    mayConvert |= MayConvert(std::string_view(copy + pos, marker.length), tables);
    if (marker.length > 1) {
      const std::string_view rest(copy + pos + 1, marker.length - 1);
      userFlags.Add(pos + 1, rest.size(), MemoEntry(userMemo, rest, MemoKey(rest), tables));
    }
    pos += marker.length + 1;
  }
  for (; pos < n && userFlags.count < kMaxEntryFlags;) {
    const TPiece piece = NextPiece(copy + pos);
    const std::size_t end = pos + piece.length;
    std::size_t from = pos;
    if (userFlags.count > 0)
      while (from < end && copy[from] == 'U') ++from;
    const std::string_view kept(copy + from, end - from);
    const std::size_t key = MemoEntry(userMemo, kept, from == pos ? piece.key : MemoKey(kept), tables);
    userFlags.Add(from, kept.size(), key);
    mayConvert |= from == pos ? userMemo.Entries[key].mayConvert
                              : MayConvert(std::string_view(copy + pos, piece.length), tables);
    pos = end + 1;
  }
  field.mayConvert = lookForConversions && mayConvert;
  // A comma that ends the text leaves an empty piece behind it, which the
  // loops never take; otherwise an empty last user flag is no flag.
  if (userFlags.count > 0 && copy[n - 1] != ',' && userFlags.slots[userFlags.count - 1].len == 0)
    --userFlags.count;
  return field;
}

// What testing the ordinary flags left for the later steps: the flags
// that head REDUNDANT pairs, in field order, and whether a text came twice.
struct TTested {
  std::uint8_t heads[kMaxEntryFlags];
  std::size_t headCount = 0;
  bool copies = false;
};

// Tests each ordinary flag, removing the invalid ones, and chains the slots
// of those still there by their text, in field order: the memo entry of a
// text names its first and last slot in this field, each slot the next
// one; a text that REDUNDANT pairs name is also found by its id. Removals
// later only empty slots.
TTested TestFlags(TFlagList& flags, std::string_view node, TSegmentState& state,
                  const TCheckTables& tables) {
  const TPatterns patterns = {tables.ValidFlags, tables.ValidFlagCount, tables.FlagIndex};
  TFlagMemo& memo = tables.FlagMemo;
  TTested tested;
  for (std::size_t i = 0; i < flags.count; ++i) {
    TFlagSlot& slot = flags.slots[i];
    slot.nextCopy = kNoFlag;
    if (TestOne(flags, i, memo, patterns, tables, true, state.Counts)) {
      const auto at = static_cast<std::uint8_t>(i);
      if (memo.SeenIn[slot.text] != memo.Field) {
        memo.SeenIn[slot.text] = memo.Field;
        memo.FirstAt[slot.text] = at;
        const std::uint8_t id = memo.Entries[slot.text].redundantId;
        if (id != 0) {
          memo.IdSeenIn[id] = memo.Field;
          memo.IdSlot[id] = slot.text;
        }
      } else {
        flags.slots[memo.LastAt[slot.text]].nextCopy = at;
        tested.copies = true;
      }
      memo.LastAt[slot.text] = at;
      if (slot.firstPair >= 0) tested.heads[tested.headCount++] = at;
      continue;
    }
    ReportInvalidFlag(flags.At(i), node, state);
    ++state.Counts.FlagErrors;
    slot.len = 0;
  }
  return tested;
}

// Every invalid user flag (empty ones too) is reported however many there
// are, and only valid ones are kept.
void TestUserFlags(TFlagList& flags, std::string_view node, TSegmentState& state,
                   const TCheckTables& tables) {
  const TPatterns patterns = {tables.ValidUserFlags, tables.ValidUserFlagCount,
                              tables.UserFlagIndex};
  for (std::size_t i = 0; i < flags.count; ++i) {
    if (TestOne(flags, i, tables.UserFlagMemo, patterns, tables, false, state.Counts)) continue;
    ++state.Counts.UserFlagErrors;
    WriteFinding(state, "# ", {"ERROR  : invalid user flag ", flags.At(i), " for ", node});
    flags.slots[i].len = 0;
  }
}

// Only the first copy of a text that is still there when its turn comes
// removes anything: what it removes, every copy of, is gone for the later
// copies, and a pair that removes the flag beside itself takes all copies.
void RemoveRedundant(TFlagList& flags, const TTested& tested, TFlagMemo& memo,
                     std::string_view node, TSegmentState& state, const TCheckTables& tables) {
  for (std::size_t h = 0; h < tested.headCount; ++h) {
    const std::size_t i = tested.heads[h];
    const TFlagSlot& slot = flags.slots[i];
    if (slot.len == 0 || memo.DoneIn[slot.text] == memo.Field) continue;
    memo.DoneIn[slot.text] = memo.Field;
    // Slot i is read anew for every pair: a pair naming a flag redundant
    // beside itself empties it.
    for (int r = slot.firstPair; r >= 0 && slot.len != 0; r = tables.NextSameFlag[r] - 1) {
      const std::uint8_t id = tables.TargetId[r];
      if (memo.IdSeenIn[id] != memo.Field) continue;
      for (std::uint8_t k = memo.FirstAt[memo.IdSlot[id]]; k != kNoFlag; k = flags.slots[k].nextCopy) {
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

// Whether the ordinary flags, all still there, are all the text from 1 to
// end, one comma between each two: the rebuild then only copies it.
bool CoversText(const TFlagList& list, std::size_t end) {
  std::size_t at = 1;
  for (std::size_t i = 0; i < list.count; ++i) {
    const TFlagSlot& slot = list.slots[i];
    if (slot.pos != at || slot.len != slot.size) return false;
    at += slot.len + 1;
  }
  return list.count > 0 && at == end + 1;
}

// The flags still there, each behind a comma, the user flags behind ",U"
// when any is left.
Str255 Rebuild(const TFlagList& flags, std::size_t ordinaryEnd, const TFlagList& userFlags) {
  // Made from a text, not cleared whole: the clearing cost more than the rest.
  Str255 result{std::string_view()};
  if (CoversText(flags, ordinaryEnd) && flags.text[0] == ',') {
    result = std::string_view(flags.text, ordinaryEnd);
  } else {
    for (std::size_t i = 0; i < flags.count; ++i) {
      if (flags.slots[i].len == 0) continue;
      result += ',';
      result += flags.At(i);
    }
  }
  bool marked = false;
  for (std::size_t i = 0; i < userFlags.count; ++i) {
    if (userFlags.slots[i].len == 0) continue;
    if (!marked) result += ",U";
    marked = true;
    result += ',';
    result += userFlags.At(i);
  }
  return result;
}

}  // namespace

namespace {

// Keeps field among the clean ones at place (where MemoPlace found no
// entry of it); a memory that is full, or was never emptied, starts afresh.
void AddCleanField(TCleanFields& fields, std::string_view field, TMemoKey key, std::size_t place) {
  if (fields.Generation == 0 || fields.Kept == TCleanFields::kMaxKept ||
      fields.ArenaUsed + field.size() > TCleanFields::kArenaSize) {
    ClearCleanFields(fields);
    place = MemoPlace(fields, field, key);
  }
  KeepText(fields, field, key, place);
}

// Whether the flags check counted nothing between before and after.
bool SameFlagCounts(const TErrorCounters& before, const TErrorCounters& after) {
  return before.FlagErrors == after.FlagErrors && before.UserFlagErrors == after.UserFlagErrors &&
         before.RedundantFlags == after.RedundantFlags &&
         before.DuplicateFlags == after.DuplicateFlags &&
         before.CaseConversions == after.CaseConversions;
}

// What the quick look at a field (CheckQuickly) ended with.
enum class TQuick {
  kWholeWay,    // nothing done: the field needs the whole way
  kAsItStands,  // it passes unchanged, without a finding or a count
  kChanged,     // its findings are reported, result holds what is left
};

// The field checked where it stands, when that is all it needs: every flag
// valid as written or invalid without a letter up-cased, no valid one
// twice, no CONVERT text possible, no empty piece, no two commas at the
// end, and no U's in front of a user flag after the first. Most fields are
// so, and telling it needs no flag lists: each piece is looked up once where
// it stands. What the whole way would report comes in its order: the
// invalid flags in field order, then the REDUNDANT pairs met, by the flags
// that head them in field order and their pairs in table order; result is
// the field without those flags, a marker with text of its own split from
// it, and without a comma at its end. kWholeWay reports nothing and changes
// nothing in state: the whole way (CheckWholeWay), exact for every field,
// follows.
TQuick CheckQuickly(const TPadded& field, std::string_view nodeText, TSegmentState& state,
                    const TCheckTables& tables, Str255& result) {
  const char* copy = field.bytes;
  // One comma at the end is the empty piece that no loop takes: the rebuild
  // drops it.
  const bool endComma = field.size >= 2 && copy[field.size - 1] == ',';
  const std::size_t n = field.size - (endComma ? 1 : 0);
  if (n < 2 || copy[0] != ',' || copy[n - 1] == ',') return TQuick::kWholeWay;
  if (tables.ConversionCount > 0 && !tables.ConvertAtFlagStarts) return TQuick::kWholeWay;
  TFlagMemo& memo = tables.FlagMemo;
  MakeRoom(memo);
  const TPatterns patterns = {tables.ValidFlags, tables.ValidFlagCount, tables.FlagIndex};
  // The flags that head REDUNDANT pairs, in field order, with their own id.
  struct THead {
    std::int16_t firstPair;
    std::uint8_t ownId;
    TFlagPlace flag;
  };
  THead heads[kMaxEntryFlags];
  std::size_t headCount = 0;
  std::uint64_t targets[4] = {};  // the redundantId of each valid flag, one bit each
  TFlagPlace byId[kMaxTableEntries + 1];  // and where that flag stands
  TFlagPlace invalid[kMaxEntryFlags];
  std::size_t invalidCount = 0;
  std::size_t pos = 1;
  for (; pos < n;) {
    const TPiece piece = NextPiece(copy + pos);
    if (piece.length == 0) return TQuick::kWholeWay;
    if (copy[pos] == 'U') break;  // the marker
    const std::size_t key =
        MemoEntry(memo, std::string_view(copy + pos, piece.length), piece.key, tables);
    if (!memo.Entries[key].classified) Classify(memo, key, patterns, tables, true);
    const TFlagMemo::TEntry& verdict = memo.Entries[key];
    if (verdict.conversions != 0 || verdict.mayConvert) return TQuick::kWholeWay;
    const TFlagPlace flag = {static_cast<std::uint8_t>(pos),
                             static_cast<std::uint8_t>(piece.length)};
    if (!verdict.accepted) {
      invalid[invalidCount++] = flag;
    } else {
      if (memo.SeenIn[key] == memo.Field) return TQuick::kWholeWay;
      memo.SeenIn[key] = memo.Field;
      const int id = verdict.redundantId;
      if (id != 0) {
        SetBit(targets, id);
        byId[id] = flag;
      }
      if (verdict.firstPair >= 0)
        heads[headCount++] = {verdict.firstPair, static_cast<std::uint8_t>(id), flag};
    }
    pos += piece.length + 1;
  }
  const std::size_t ordinaryEnd = pos - 1;  // the comma in front of the marker, or n
  // The marker: "U" alone or with a user flag of its own, then user flags.
  std::size_t markerLength = 0;
  if (pos < n) {
    markerLength = NextPiece(copy + pos).length;
    const std::string_view marker(copy + pos, markerLength);
    if (tables.ConvertAtFlagStarts && MayConvert(marker, tables)) return TQuick::kWholeWay;
    TFlagMemo& userMemo = tables.UserFlagMemo;
    MakeRoom(userMemo);
    const TPatterns userPatterns = {tables.ValidUserFlags, tables.ValidUserFlagCount,
                                    tables.UserFlagIndex};
    // The marker's own text is the first user flag; U's in front of a later
    // one would be dropped.
    std::size_t at = markerLength > 1 ? pos + 1 : pos + 2;
    if (at >= n) return TQuick::kWholeWay;  // a marker that hands on nothing
    for (bool first = true; at < n; first = false) {
      const std::size_t length =
          first && markerLength > 1 ? markerLength - 1 : NextPiece(copy + at).length;
      if (length == 0 || (!first && copy[at] == 'U')) return TQuick::kWholeWay;
      const std::string_view text(copy + at, length);
      const std::size_t key = MemoEntry(userMemo, text, MemoKey(text), tables);
      if (!userMemo.Entries[key].classified) Classify(userMemo, key, userPatterns, tables, false);
      const TFlagMemo::TEntry& verdict = userMemo.Entries[key];
      if (!verdict.accepted || verdict.conversions != 0 || verdict.mayConvert)
        return TQuick::kWholeWay;
      at += length + 1;
    }
  }
  // Nothing sends the field the whole way any more. The REDUNDANT pairs met:
  // only a flag still there when its turn comes removes anything.
  struct TRemoval {
    TFlagPlace target, head;
  };
  TRemoval removals[kMaxEntryFlags];
  std::size_t removedCount = 0;
  std::uint64_t removed[4] = {};  // by redundantId
  for (std::size_t h = 0; h < headCount; ++h) {
    const THead& head = heads[h];
    // Most flags meet none of their pairs: told in four steps.
    const std::uint64_t* named = tables.HeadTargets[head.firstPair];
    if (((named[0] & targets[0]) | (named[1] & targets[1]) | (named[2] & targets[2]) |
         (named[3] & targets[3])) == 0)
      continue;
    if (head.ownId != 0 && HasBit(removed, head.ownId)) continue;
    for (int r = head.firstPair; r >= 0; r = tables.NextSameFlag[r] - 1) {
      const int id = tables.TargetId[r];
      if (!HasBit(targets, id) || HasBit(removed, id)) continue;
      SetBit(removed, id);
      removals[removedCount++] = {byId[id], head.flag};
      if (id == head.ownId) break;  // the pair removed the flag heading it
    }
  }
  if (invalidCount == 0 && removedCount == 0 && markerLength <= 1 && !endComma)
    return TQuick::kAsItStands;

  // Reported in the whole way's order, and counted.
  if (invalidCount > 0) ReportInvalidFlags(invalid, invalidCount, copy, nodeText, state);
  for (std::size_t k = 0; k < removedCount; ++k)
    WriteFinding(state, "# ", {"WARNING: redundant flag ", removals[k].target.In(copy), " due to ",
                               removals[k].head.In(copy), " for ", nodeText});
  state.Counts.FlagErrors += static_cast<std::int32_t>(invalidCount);
  state.Counts.RedundantFlags += static_cast<std::int32_t>(removedCount);

  // What is left, as the rebuild writes it: the stretches between the flags
  // that go, each with the comma in front of it. Those are the invalid ones
  // in field order, with the removed ones put in their places.
  for (std::size_t k = 0; k < removedCount; ++k) {
    std::size_t at = invalidCount++;
    for (; at > 0 && invalid[at - 1].pos > removals[k].target.pos; --at)
      invalid[at] = invalid[at - 1];
    invalid[at] = removals[k].target;
  }
  char left[2 * Str255::kCapacity];
  std::size_t size = 0;
  auto put = [&](std::string_view part) {
    CopyText(left + size, part.data(), part.size());
    size += part.size();
  };
  std::size_t from = 0;
  for (std::size_t k = 0; k < invalidCount; ++k) {
    const std::size_t at = invalid[k].pos;  // behind its comma
    if (at - 1 > from) put(std::string_view(copy + from, at - 1 - from));
    from = at + invalid[k].len;
  }
  put(std::string_view(copy + from, ordinaryEnd - from));
  if (markerLength > 1) {
    put(",U,");
    put(std::string_view(copy + pos + 1, n - pos - 1));
  } else if (markerLength == 1) {
    put(std::string_view(copy + pos - 1, n - pos + 1));
  }
  result = std::string_view(left, size);  // cut to what a line holds, as the rebuild's is
  return TQuick::kChanged;
}

// The whole way: exact for every field (see CheckFlags in check.h). field
// is the text of padded.
Str255 CheckWholeWay(const TPadded& field, std::string_view nodeText, TSegmentState& state,
                     const TCheckTables& tables) {
  Str255 text(field.View());
  MakeRoom(tables.FlagMemo);
  MakeRoom(tables.UserFlagMemo);
  const bool byFlag = tables.ConvertAtFlagStarts;
  TFlagList flags, userFlags;
  TFieldFlags parts;
  if (tables.ConversionCount > 0 && !byFlag) {
    ApplyConversions(text, tables);
    parts = TakeApart(TPadded(text), text, flags, userFlags, tables, false);
  } else {
    parts = TakeApart(field, text, flags, userFlags, tables, byFlag);
    if (parts.mayConvert) {
      ApplyConversions(text, tables);
      parts = TakeApart(TPadded(text), text, flags, userFlags, tables, false);
    }
  }
  const TTested tested = TestFlags(flags, nodeText, state, tables);
  TestUserFlags(userFlags, nodeText, state, tables);
  RemoveRedundant(flags, tested, tables.FlagMemo, nodeText, state, tables);
  if (tested.copies) RemoveDuplicates(flags, tables.FlagMemo, nodeText, state);
  return Rebuild(flags, parts.ordinaryEnd, userFlags);
}

}  // namespace

bool CheckFlags(std::string_view field, std::string_view nodeText, TSegmentState& state,
                const TCheckTables& tables, Str255& checked) {
  // A field handed back as it came, without a finding, depends on nothing
  // but its text and the tables: met again, it passes again.
  field = field.substr(0, Str255::kCapacity);  // what a line holds
  const TPadded padded(field);
  if (state.WholeWayOnly) [[unlikely]] {
    checked = CheckWholeWay(padded, nodeText, state, tables);
    return false;
  }
  TCleanFields& clean = tables.CleanFields;
  const TMemoKey key = padded.Key();
  const std::size_t place = MemoPlace<TCleanFields, true>(clean, padded.View(), key);
  if (clean.Generation != 0 && clean.Entries[place].generation == clean.Generation) return true;
  switch (CheckQuickly(padded, nodeText, state, tables, checked)) {
    case TQuick::kAsItStands:
      AddCleanField(clean, field, key, place);
      return true;
    case TQuick::kChanged:
      return false;
    case TQuick::kWholeWay:
      break;
  }
  const TErrorCounters before = state.Counts;
  checked = CheckWholeWay(padded, nodeText, state, tables);
  if (checked.View() == field && SameFlagCounts(before, state.Counts))
    AddCleanField(clean, field, key, place);
  return false;
}

Str255 CheckFlags(std::string_view field, std::string_view nodeText, TSegmentState& state,
                  const TCheckTables& tables) {
  Str255 checked{std::string_view()};
  return CheckFlags(field, nodeText, state, tables, checked) ? Str255(field) : checked;
}
