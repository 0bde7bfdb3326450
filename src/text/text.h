// Short strings and the text helpers every other folder takes its lines
// apart with. A short string holds 0 to N 8-bit characters (N <= 255) with
// its length in front and never touches the heap; storing a longer value
// keeps its first N characters, so every "cut to N" of the program happens
// where a value is stored, not at each call site.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// Copies n characters from from to to, as memmove does: the two may
// overlap. Most texts copied while a segment is checked are parts of a line
// or message lines, a few dozen characters long: up to 64 of them move in
// pieces of a fixed size, all read before any is written, the last ones
// overlapping those before, where a library call would cost more than the
// copy.
inline void CopyText(char* to, const char* from, std::size_t n) {
  struct T16 {
    std::uint64_t a, b;
  };
  auto load = [&](auto& unit, std::size_t at) { std::memcpy(&unit, from + at, sizeof unit); };
  auto store = [&](const auto& unit, std::size_t at) { std::memcpy(to + at, &unit, sizeof unit); };
  // The first and the last piece of the size of first, for n up to twice it.
  auto ends = [&](auto first) {
    decltype(first) last;
    load(first, 0);
    load(last, n - sizeof first);
    store(first, 0);
    store(last, n - sizeof first);
  };
  if (n > 64) {
    std::memmove(to, from, n);
  } else if (n >= 32) {
    T16 a, b, c, d;
    load(a, 0);
    load(b, 16);
    load(c, n - 32);
    load(d, n - 16);
    store(a, 0);
    store(b, 16);
    store(c, n - 32);
    store(d, n - 16);
  } else if (n >= 16) {
    ends(T16{});
  } else if (n >= 8) {
    ends(std::uint64_t{});
  } else if (n >= 4) {
    ends(std::uint32_t{});
  } else if (n > 0) {
    const char a = from[0], b = from[n / 2], c = from[n - 1];
    to[0] = a;
    to[n / 2] = b;
    to[n - 1] = c;
  }
}

template <std::size_t N>
class ShortString {
  static_assert(N >= 1 && N <= 255, "the length is one byte");

 public:
  static constexpr std::size_t kCapacity = N;
  static constexpr std::size_t npos = std::string_view::npos;

  // Cleared whole: a table of them in static storage is then all zero bytes
  // from the start, so no code runs over it at start-up and its pages cost
  // nothing until they are written.
  constexpr ShortString() : len_(0), chars_{} {}
  // Copies only the characters in use: lines are copied per entry, and most
  // are far shorter than their capacity.
  ShortString(const ShortString& s) : len_(s.len_) { Copy(s.chars_, len_); }
  ShortString& operator=(const ShortString& s) {
    if (this != &s) {
      len_ = s.len_;
      Copy(s.chars_, len_);
    }
    return *this;
  }
  ShortString(std::string_view s) { Assign(s); }  // NOLINT: storing cuts
  ShortString(const char* s) { Assign(s); }       // NOLINT
  template <std::size_t M>
  ShortString(const ShortString<M>& s) { Assign(s.View()); }  // NOLINT

  ShortString& operator=(std::string_view s) { Assign(s); return *this; }
  ShortString& operator=(const char* s) { Assign(s); return *this; }
  template <std::size_t M>
  ShortString& operator=(const ShortString<M>& s) { Assign(s.View()); return *this; }

  // Keeps the first N characters of s. s may overlap this string.
  void Assign(std::string_view s) {
    std::size_t n = s.size() < N ? s.size() : N;
    Move(chars_, s.data(), n);
    len_ = static_cast<std::uint8_t>(n);
  }
  // Appends what still fits; the rest of s is lost.
  void Append(std::string_view s) {
    std::size_t room = N - len_;
    std::size_t n = s.size() < room ? s.size() : room;
    Move(chars_ + len_, s.data(), n);
    len_ = static_cast<std::uint8_t>(len_ + n);
  }
  void Append(char c) {
    if (len_ < N) chars_[len_++] = c;
  }
  ShortString& operator+=(std::string_view s) { Append(s); return *this; }
  ShortString& operator+=(char c) { Append(c); return *this; }

  // The bound is always met; stating it lets the compiler see that copies
  // out of a smaller string stay inside it.
  std::string_view View() const { return {chars_, len_ < N ? len_ : N}; }
  operator std::string_view() const { return View(); }  // NOLINT
  std::size_t Length() const { return len_; }
  bool Empty() const { return len_ == 0; }
  // Zero-based; the caller keeps i below Length().
  char operator[](std::size_t i) const { return chars_[i]; }
  char& operator[](std::size_t i) { return chars_[i]; }
  char Last() const { return len_ ? chars_[len_ - 1] : '\0'; }

  // Keeps the first n characters (n >= Length() changes nothing).
  void Truncate(std::size_t n) {
    if (n < len_) len_ = static_cast<std::uint8_t>(n);
  }
  // Removes count characters from pos on (clamped to the end).
  void Erase(std::size_t pos, std::size_t count) {
    if (pos >= len_) return;
    if (count > len_ - pos) count = len_ - pos;
    std::memmove(chars_ + pos, chars_ + pos + count, len_ - pos - count);
    len_ = static_cast<std::uint8_t>(len_ - count);
  }
  std::size_t Find(std::string_view s, std::size_t from = 0) const {
    return View().find(s, from);
  }
  std::size_t Find(char c, std::size_t from = 0) const {
    return View().find(c, from);
  }
  bool Contains(std::string_view s) const { return Find(s) != npos; }

  friend bool operator==(const ShortString& a, std::string_view b) {
    return a.View() == b;
  }

 private:
  void Copy(const char* from, std::size_t n) { Move(chars_, from, n); }
  // An empty view may hold no pointer: nothing is read then. Lines are
  // copied with CopyText; the short strings of a few characters are left
  // to the library, whose size checks see their whole capacity.
  static void Move(char* to, const char* from, std::size_t n) {
    if constexpr (N >= 64) {
      CopyText(to, from, n);
    } else if (n > 0) {
      std::memmove(to, from, n);
    }
  }

  std::uint8_t len_;
  // Only the first len_ characters are ever read, so a string made from a
  // text leaves the rest as it is rather than clearing it.
  char chars_[N];
};

using Str255 = ShortString<255>;  // lines, paths, commands
using TFlag = Str255;             // flags, table entries, SysOp names
using Str35 = ShortString<35>;    // a name in a netmail header
using Str25 = ShortString<25>;    // node text of messages
using Str24 = ShortString<24>;    // node address of a FILE line
using Str18 = ShortString<18>;    // date of the header line
using Str11 = ShortString<11>;    // a 32-bit number in decimal
using Str10 = ShortString<10>;    // prefix, baud rate text
using Str5 = ShortString<5>;      // node number
using Str3 = ShortString<3>;      // day number of the header line

// Copy of s with a to z turned into A to Z; every other byte is kept.
Str255 UpStr(std::string_view s);
// One character upper-cased the same way.
inline char UpChar(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }

// Whether a and b are the same text when a to z count as A to Z.
inline bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (UpChar(a[i]) != UpChar(b[i])) return false;
  return true;
}

// The first byte of [p, end) below limit (at most 128), or end. 32, 16 or
// 8 bytes are tested at a time: lines are long runs of ordinary characters.
inline const char* FindByteBelow(const char* p, const char* end, unsigned char limit) {
  if (limit == 0) return end;
#ifdef __SSE2__
  // SSE2 is in every x86-64 processor. A byte is below limit when the
  // smaller of it and limit - 1 is itself.
  const __m128i highest = _mm_set1_epi8(static_cast<char>(limit - 1));
  while (end - p >= 32) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    __m128i xHits = _mm_cmpeq_epi8(_mm_min_epu8(x, highest), x);
    __m128i yHits = _mm_cmpeq_epi8(_mm_min_epu8(y, highest), y);
    if (_mm_movemask_epi8(_mm_or_si128(xHits, yHits)) != 0) {
      unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(xHits)) |
                      static_cast<unsigned>(_mm_movemask_epi8(yHits)) << 16;
      return p + std::countr_zero(hits);
    }
    p += 32;
  }
  while (end - p >= 16) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(x, highest), x));
    if (hits != 0) return p + std::countr_zero(static_cast<unsigned>(hits));
    p += 16;
  }
#endif
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  const std::uint64_t below = kOnes * limit;
  while (end - p >= 8) {
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    // The lowest byte flagged is exact; borrows only mark bytes above it.
    std::uint64_t hit = (x - below) & ~x & kHighs;
    if (hit != 0) {
      if constexpr (std::endian::native == std::endian::little)
        return p + (std::countr_zero(hit) >> 3);
      break;
    }
    p += 8;
  }
  while (p < end && static_cast<unsigned char>(*p) >= limit) ++p;
  return p;
}

// Whether a file name matches a pattern with "*" (any run of characters)
// and "?" (any one character), letters a-z without regard to case. Both
// sides of the platform layer match directory entries with it, so a
// pattern takes the same files on every system.
bool MatchesWildcards(const char* name, const char* pattern);
// Order of file names among files of the same time: a-z upper-cased, then
// byte by byte. Negative, zero or positive as a sorts before, with or after b.
int CompareFileNames(const char* a, const char* b);

// Value of a text of the form: blanks, optional sign, then decimal digits or
// "$" and hex digits, up to the end of the text. Anything else, and a value
// outside 32 bits, gives 0.
std::int32_t StrToInt(std::string_view s);
// The same, saying whether s was accepted in full: false for every text that
// StrToInt gives 0 for without its being a number; value is then 0.
bool TryStrToInt(std::string_view s, std::int32_t& value);

// Decimal digits, "-" in front when negative, no padding.
Str11 IntToStr(std::int32_t value);

// Takes the first word off line (up to the first blank or tab; a leading
// blank gives the empty word); line keeps the rest, without the blanks and
// tabs that followed the word.
Str255 CutWord(Str255& text);

// Copy of s without leading and trailing blanks (tabs are not blanks).
Str255 TrimSpaces(std::string_view s);

// Copies text into buffer after the fill bytes it holds (capacity in all).
// Whenever the buffer is full, flush() writes it out, empties it and gives
// an error number; the first one that is not 0 ends the copy and is
// returned. The console and every text file written buffer this way.
template <class Size, class Flush>
std::int32_t AppendBuffered(char* buffer, std::size_t capacity, Size& fill,
                            std::string_view text, Flush flush) {
  // Text that fits goes in at once: the buffer is only handed on when a
  // byte does not fit, so nothing is written earlier than byte by byte.
  if (text.size() <= capacity - fill) {
    CopyText(buffer + fill, text.data(), text.size());
    fill += static_cast<Size>(text.size());
    return 0;
  }
  while (!text.empty()) {
    if (fill == capacity) {
      std::int32_t err = flush();
      if (err != 0) return err;
    }
    std::size_t room = capacity - fill;
    std::size_t n = text.size() < room ? text.size() : room;
    std::memcpy(buffer + fill, text.data(), n);
    fill += static_cast<Size>(n);
    text.remove_prefix(n);
  }
  return 0;
}

// A line that does not fit in the room left: the buffer goes out on the
// way. Apart from AppendLineBuffered, so that its path stays short.
template <class Size, class Flush>
[[gnu::noinline]] std::int32_t AppendLineAcross(char* buffer, std::size_t capacity, Size& fill,
                                                std::string_view text, std::string_view lineEnd,
                                                Flush flush) {
  std::int32_t err = AppendBuffered(buffer, capacity, fill, text, flush);
  return err != 0 ? err : AppendBuffered(buffer, capacity, fill, lineEnd, flush);
}

// AppendBuffered of text and then of lineEnd, with one copy of each when
// both fit: the console and the text files write most of their lines so.
template <class Size, class Flush>
std::int32_t AppendLineBuffered(char* buffer, std::size_t capacity, Size& fill,
                                std::string_view text, std::string_view lineEnd, Flush flush) {
  if (text.size() + lineEnd.size() > capacity - fill)
    return AppendLineAcross(buffer, capacity, fill, text, lineEnd, flush);
  char* at = buffer + fill;
  CopyText(at, text.data(), text.size());
  std::memcpy(at + text.size(), lineEnd.data(), lineEnd.size());
  fill += static_cast<Size>(text.size() + lineEnd.size());
  return 0;
}
