// Texts eight characters at a time. Flags, phones and numbers are a few
// characters long: going over them one character at a time (finding commas,
// hashing, comparing, telling digits) costs more than anything done with
// them, and words of eight characters do each in a few steps.
//
// One convention throughout: a word holds the first character in its
// lowest byte, whatever the machine's byte order (LoadWord), so that the
// n-th character of a text is the n-th byte of its word, counted from the
// low end, and a constant spells a text backwards.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

inline constexpr std::uint64_t kOnes = 0x0101010101010101u;
inline constexpr std::uint64_t kHighs = 0x8080808080808080u;
inline constexpr std::uint64_t kLows = 0x7F7F7F7F7F7F7F7Fu;

// The eight characters from p on.
inline std::uint64_t LoadWord(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

// The first n (< 8) characters from p on, without reading beyond them.
inline std::uint64_t LoadPart(const char* p, std::size_t n) {
  std::uint64_t w = 0;
  for (std::size_t i = 0; i < n; ++i) w |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
  return w;
}

// The high bit of each byte of w that is c, and possibly of bytes above
// the first one (the borrow runs upwards): the lowest is exact.
inline std::uint64_t FirstBits(std::uint64_t w, char c) {
  std::uint64_t x = w ^ (kOnes * static_cast<unsigned char>(c));
  return (x - kOnes) & ~x & kHighs;
}

// The byte index of the lowest high bit of bits (not 0): the character's
// place in the text.
inline std::size_t LowestByte(std::uint64_t bits) {
  return static_cast<std::size_t>(std::countr_zero(bits)) >> 3;
}

// The first n (< 8) characters of a word.
inline std::uint64_t LowBytes(std::size_t n) { return (std::uint64_t{1} << (8 * n)) - 1; }

// The high bit of each byte of w that is a small letter, exactly: no byte
// borrows from another.
inline std::uint64_t SmallLetters(std::uint64_t w) {
  const std::uint64_t low = w & kLows;
  return (kOnes * (127 + 'z' + 1) - low) & ~w & (low + kOnes * (127 - ('a' - 1))) & kHighs;
}

// Sets of up to 256 members (REDUNDANT ids, CONVERT pairs) as four words.
inline void SetBit(std::uint64_t* mask, int bit) {
  mask[bit >> 6] |= std::uint64_t{1} << (bit & 63);
}
inline bool HasBit(const std::uint64_t* mask, int bit) {
  return mask[bit >> 6] >> (bit & 63) & 1;
}
