// The memos of the flags check: the verdicts on flag texts (TFlagMemo) and
// the fields that passed unchanged (TCleanFields), both kept in the check
// tables, and the keys texts are found by. A key is made a word at a time,
// in the same pass as the search for the comma that ends a piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "check/convert.h"
#include "check/words.h"
#include "tables/tables.h"
#include "text/text.h"

inline std::uint64_t MixWord(std::uint64_t h, std::uint64_t word) {
  h = (h ^ word) * 0x9E3779B97F4A7C15u;
  return h ^ (h >> 31);
}

inline std::uint32_t EndHash(std::uint64_t h, std::size_t length) {
  h = (h + length) * 0xD6E8FEB86659FD93u;
  return static_cast<std::uint32_t>(h >> 32);
}

// A text's key in the memo: its hash, whole words and then the rest (even
// an empty rest) mixed in, and its first eight characters. A text of fewer
// than eight, most flags, is its first word: that is hashed alone.
struct TMemoKey {
  std::uint32_t hash;
  std::uint64_t head;
};

inline TMemoKey MemoKey(std::string_view text) {
  if (text.size() < 8) {
    const std::uint64_t head = LoadPart(text.data(), text.size());
    return {EndHash(head, text.size()), head};
  }
  std::uint64_t h = 0;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) h = MixWord(h, LoadWord(text.data() + i));
  h = MixWord(h, LoadPart(text.data() + i, text.size() - i));
  return {EndHash(h, text.size()), LoadWord(text.data())};
}

// One piece of a field between two commas: its length and memo key, made
// in the same pass as the search for its comma. from points into a copy of
// the field with a comma behind its end and eight bytes of room after it.
struct TPiece {
  std::size_t length;
  TMemoKey key;
};

inline TPiece NextPiece(const char* from) {
  std::uint64_t w = LoadWord(from);
  std::uint64_t commas = FirstBits(w, ',');
  if (commas != 0) {
    std::size_t n = LowestByte(commas);
    std::uint64_t head = w & LowBytes(n);
    return {n, {EndHash(head, n), head}};
  }
  std::uint64_t h = MixWord(0, w);
  for (std::size_t at = 8;; at += 8) {
    std::uint64_t next = LoadWord(from + at);
    commas = FirstBits(next, ',');
    if (commas != 0) {
      std::size_t n = LowestByte(commas);
      h = MixWord(h, next & LowBytes(n));
      return {at + n, {EndHash(h, at + n), w}};
    }
    h = MixWord(h, next);
  }
}

// A copy of a field with a comma behind its end and eight bytes of room
// after that, so that words can be read up to and past its end.
struct TPadded {
  char bytes[Str255::kCapacity + 1 + 8];
  std::size_t size;

  explicit TPadded(std::string_view text) : size(text.size()) {
    CopyText(bytes, text.data(), size);
    bytes[size] = ',';
    std::memset(bytes + size + 1, 0, 8);
  }
  std::string_view View() const { return {bytes, size}; }
  // MemoKey of the text, a word at a time to its end.
  TMemoKey Key() const {
    std::uint64_t h = 0;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) h = MixWord(h, LoadWord(bytes + i));
    const std::uint64_t last = LoadWord(bytes + i) & LowBytes(size - i);
    h = MixWord(h, last);
    return {EndHash(h, size), size >= 8 ? LoadWord(bytes) : last};
  }
};

// Flags are a few characters long: a plain loop beats a library call.
inline bool SameText(const char* a, std::string_view b) {
  for (std::size_t i = 0; i < b.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

inline std::string_view MemoText(const TFlagMemo& memo, const TFlagMemo::TEntry& entry) {
  return {memo.Arena + entry.textAt, entry.length};
}

// Whether the n characters from a and from b are the same, a word at a
// time: both may be read up to eight characters beyond n.
inline bool SameWords(const char* a, const char* b, std::size_t n) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8)
    if (LoadWord(a + i) != LoadWord(b + i)) return false;
  return i == n || ((LoadWord(a + i) ^ LoadWord(b + i)) & LowBytes(n - i)) == 0;
}

// The entry of text in memo (the flags' or the clean fields'), or where it
// would go (an entry of another generation). The hash and the first eight
// characters settle nearly every compare. A whole field (kWide) is compared
// a word at a time: it and the memo's texts have room behind them.
template <typename TMemo, bool kWide = false>
std::size_t MemoPlace(const TMemo& memo, std::string_view text, TMemoKey key) {
  for (std::size_t i = key.hash & (TMemo::kSlots - 1);; i = (i + 1) & (TMemo::kSlots - 1)) {
    const auto& entry = memo.Entries[i];
    if (entry.generation != memo.Generation) return i;
    if (entry.hash == key.hash && entry.head == key.head && entry.length == text.size() &&
        (text.size() <= 8 ||
         (kWide ? SameWords(memo.Arena + entry.textAt + 8, text.data() + 8, text.size() - 8)
                : SameText(memo.Arena + entry.textAt + 8, text.substr(8)))))
      return i;
  }
}

// Keeps text at place in memo, where MemoPlace found no entry of it; the
// caller has made room.
template <typename TMemo>
void KeepText(TMemo& memo, std::string_view text, TMemoKey key, std::size_t place) {
  auto& entry = memo.Entries[place];
  entry.generation = memo.Generation;
  entry.hash = key.hash;
  entry.head = key.head;
  entry.textAt = memo.ArenaUsed;
  entry.length = static_cast<std::uint8_t>(text.size());
  CopyText(memo.Arena + memo.ArenaUsed, text.data(), text.size());
  memo.ArenaUsed += static_cast<std::uint32_t>(text.size());
  ++memo.Kept;
}

// Adds text at place (where MemoPlace found no entry of it). Room is made
// before each field (MakeRoom), so it never runs out here.
[[gnu::noinline]] inline std::size_t MemoAdd(TFlagMemo& memo, std::string_view text, TMemoKey key,
                                             const TCheckTables& tables, std::size_t place) {
  memo.Entries[place] = TFlagMemo::TEntry();
  KeepText(memo, text, key, place);
  memo.Entries[place].mayConvert = tables.ConvertAtFlagStarts && MayConvert(text, tables);
  return place;
}

// The entry of text, added without a verdict when it is new.
inline std::size_t MemoEntry(TFlagMemo& memo, std::string_view text, TMemoKey key,
                             const TCheckTables& tables) {
  std::size_t place = MemoPlace(memo, text, key);
  if (memo.Entries[place].generation == memo.Generation) return place;
  return MemoAdd(memo, text, key, tables, place);
}

// Starts a field: the memo is emptied when the field might not fit (or was
// never emptied: tables not prepared), and the field gets its own stamp.
inline void MakeRoom(TFlagMemo& memo) {
  if (memo.Generation == 0 || memo.Kept + TFlagMemo::kFieldTexts > TFlagMemo::kMaxKept ||
      memo.ArenaUsed + TFlagMemo::kFieldChars > TFlagMemo::kArenaSize)
    ClearFlagMemo(memo);
  if (++memo.Field != 0) return;
  // The stamps start over once in four billion fields: old ones must not
  // pass for the new field's.
  for (std::uint32_t& seen : memo.SeenIn) seen = 0;
  for (std::uint32_t& done : memo.DoneIn) done = 0;
  for (std::uint32_t& seen : memo.IdSeenIn) seen = 0;
  memo.Field = 1;
}
