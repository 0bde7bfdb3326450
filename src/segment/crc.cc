// Nodelist header line: the coming Friday's date and day number, and the
// nodelist CRC of the lines that follow the header.
#include "segment/segment.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

const char* const kMonthNames[12] = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

Str11 ZeroPadded(std::int32_t value, std::size_t width) {
  Str11 digits = IntToStr(value);
  Str11 text;
  for (std::size_t i = digits.Length(); i < width; ++i) text += '0';
  text += digits;
  return text;
}

}  // namespace

std::int32_t DateToDayCount(std::int32_t year, std::int32_t month, std::int32_t day) {
  // Fliegel-Van Flandern with -32074: the count is the Julian Day Number + 1.
  // C++ division truncates toward zero, as the formulas require.
  std::int32_t a = (month - 14) / 12;
  return (1461 * (year + 4800 + a)) / 4 + (367 * (month - 2 - 12 * a)) / 12 -
         (3 * ((year + 4900 + a) / 100)) / 4 + day - 32074;
}

void DayCountToDate(std::int32_t count, std::int32_t& year, std::int32_t& month,
                    std::int32_t& day) {
  // +68568 instead of +68569 undoes the +1 of DateToDayCount.
  std::int32_t l = count + 68568;
  std::int32_t n = (4 * l) / 146097;
  l = l - (146097 * n + 3) / 4;
  std::int32_t i = (4000 * (l + 1)) / 1461001;
  l = l - (1461 * i) / 4 + 31;
  std::int32_t j = (80 * l) / 2447;
  day = l - (2447 * j) / 80;
  std::int32_t k = j / 11;
  month = j + 2 - 12 * k;
  year = 100 * (n - 49) + i + k;
}

void NodelistDateAfter(const platform::LocalDate& today, Str18& date, Str3& dayNumber) {
  std::int32_t count = DateToDayCount(today.year, today.month, today.day);
  // Strictly after today: a run on a Friday is dated a week later.
  count += today.weekday >= 5 ? 12 - today.weekday : 5 - today.weekday;
  std::int32_t year, month, day;
  DayCountToDate(count, year, month, day);
  Str255 text(kMonthNames[month - 1]);
  text += ' ';
  text += IntToStr(day);
  text += ", ";
  text += IntToStr(year);
  date = text;
  // The year of the Friday, so the last days of December can give 001.
  dayNumber = ZeroPadded(count - DateToDayCount(year, 1, 1) + 1, 3);
}

void BuildNodelistDate(Str18& date, Str3& dayNumber) {
  NodelistDateAfter(platform::Today(), date, dayNumber);
}

Str255 NodelistHeaderLine(std::string_view date, std::string_view dayNumber) {
  Str255 line(";A Fidonet Nodelist for Friday, ");
  line += date;
  line += " -- Day number ";
  line += dayNumber;
  line += " : 00000";
  return line;
}

namespace {

// entry[0][b] is the CRC of byte b from the CRC 0; entry[k][b] the same
// followed by k zero bytes. The CRC is linear and its register is the same
// as its value xor-ed into the next two bytes, so eight bytes at a time are
// the xor of eight look-ups.
struct TCrcTables {
  std::uint16_t entry[8][256];
  constexpr TCrcTables() : entry() {
    for (int b = 0; b < 256; ++b) {
      std::uint32_t c = static_cast<std::uint32_t>(b) << 8;
      for (int bit = 0; bit < 8; ++bit) c = (c & 0x8000) ? ((c << 1) ^ 0x1021) : (c << 1);
      entry[0][b] = static_cast<std::uint16_t>(c);
    }
    for (int k = 1; k < 8; ++k)
      for (int b = 0; b < 256; ++b) {
        std::uint16_t prev = entry[k - 1][b];
        entry[k][b] = static_cast<std::uint16_t>((prev << 8) ^ entry[0][prev >> 8]);
      }
  }
};
constexpr TCrcTables kCrc;

// Eight bytes at a time through the tables.
std::uint16_t TableCrc16(const unsigned char* p, std::size_t n, std::uint16_t crc) {
  const auto& t = kCrc.entry;
  for (; n >= 8; n -= 8, p += 8) {
    crc = static_cast<std::uint16_t>(
        t[7][p[0] ^ (crc >> 8)] ^ t[6][p[1] ^ (crc & 0xFF)] ^ t[5][p[2]] ^ t[4][p[3]] ^
        t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]]);
  }
  for (; n > 0; --n, ++p)
    crc = static_cast<std::uint16_t>((crc << 8) ^ t[0][((crc >> 8) ^ *p) & 0xFF]);
  return crc;
}

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define LISTWARD_CRC_FOLDING 1

// x^n modulo the polynomial x^16 + x^12 + x^5 + 1.
constexpr std::uint64_t PowerOfX(int n) {
  std::uint32_t r = 1;
  for (int i = 0; i < n; ++i) {
    r <<= 1;
    if (r & 0x10000) r ^= 0x11021;
  }
  return r;
}

// One step: the remainder times x^128, plus the block at p.
__attribute__((target("pclmul,ssse3"), always_inline)) inline __m128i FoldBlock(
    __m128i rest, __m128i k, __m128i highFirst, const unsigned char* p) {
  const __m128i block =
      _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), highFirst);
  return _mm_xor_si128(
      _mm_xor_si128(_mm_clmulepi64_si128(rest, k, 0x01), _mm_clmulepi64_si128(rest, k, 0x10)),
      block);
}

// The whole output of a segment passes through here, so long runs are
// folded 16 bytes at a time with carry-less multiplication (some 0.5
// instructions a byte against 3 for the tables). The message, its first
// bit the highest, is congruent modulo the polynomial to a 128-bit
// remainder: each step multiplies the remainder by x^128, which its two
// halves do as x^192 and x^128 reduced to 16 bits, and adds the next block.
// The CRC of the message is then the CRC of that remainder as 16 bytes;
// the register's start value is its first 16 bits added in.
__attribute__((target("pclmul,ssse3"))) std::uint16_t FoldedCrc16(const unsigned char* p,
                                                                   std::size_t n,
                                                                   std::uint16_t crc) {
  const __m128i highFirst = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m128i k = _mm_set_epi64x(static_cast<long long>(PowerOfX(128)),
                                   static_cast<long long>(PowerOfX(192)));
  __m128i rest = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), highFirst);
  rest = _mm_xor_si128(rest, _mm_set_epi64x(static_cast<long long>(std::uint64_t{crc} << 48), 0));
  const unsigned char* end = p + (n & ~std::size_t{15});
  // Four blocks a round: the loop's own steps cost half a block's.
  for (p += 16; end - p >= 64; p += 64) {
    rest = FoldBlock(rest, k, highFirst, p);
    rest = FoldBlock(rest, k, highFirst, p + 16);
    rest = FoldBlock(rest, k, highFirst, p + 32);
    rest = FoldBlock(rest, k, highFirst, p + 48);
  }
  for (; p < end; p += 16) rest = FoldBlock(rest, k, highFirst, p);
  unsigned char remainder[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(remainder), _mm_shuffle_epi8(rest, highFirst));
  return TableCrc16(p, n & 15, TableCrc16(remainder, 16, 0));
}

// Carry-less multiplication is not in every x86-64 processor.
bool CanFold() {
  // Asked once: the answer holds for the run.
  static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
  return can;
}
#endif

}  // namespace

std::uint16_t UpdateCrc16(std::string_view bytes, std::uint16_t crc) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
#ifdef LISTWARD_CRC_FOLDING
  // Below some 64 bytes the final remainder costs more than folding saves.
  if (bytes.size() >= 64 && CanFold()) return FoldedCrc16(p, bytes.size(), crc);
#endif
  return TableCrc16(p, bytes.size(), crc);
}

Str5 CrcText(std::uint16_t crc) { return ZeroPadded(crc, 5); }
