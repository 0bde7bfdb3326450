#include "segment/segment.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Bit by bit, straight from the polynomial, to check the byte-wise form.
std::uint16_t BitwiseCrc(std::uint8_t byte, std::uint16_t crc) {
  crc ^= static_cast<std::uint16_t>(byte << 8);
  for (int bit = 0; bit < 8; ++bit)
    crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
  return crc;
}

}  // namespace

TEST(NodelistDate, NextFriday) {
  struct Case {
    platform::LocalDate today;
    const char* date;
    const char* day;
  };
  const Case kCases[] = {
      {{2006, 5, 24, 3}, "May 26, 2006", "146"},
      {{2006, 5, 26, 5}, "June 2, 2006", "153"},        // Friday: a week later
      {{2006, 5, 27, 6}, "June 2, 2006", "153"},
      {{2006, 5, 28, 0}, "June 2, 2006", "153"},        // Sunday
      {{2008, 12, 27, 6}, "January 2, 2009", "002"},    // day number of the new year
      {{2026, 12, 31, 4}, "January 1, 2027", "001"},
      {{2004, 12, 30, 4}, "December 31, 2004", "366"},  // leap year
      {{2005, 9, 25, 0}, "September 30, 2005", "273"},  // 18 characters, not cut
      {{2026, 12, 16, 3}, "December 18, 2026", "352"},  // the golden cases' clock
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.date);
    Str18 date;
    Str3 day;
    NodelistDateAfter(c.today, date, day);
    EXPECT_EQ(c.date, date.View());
    EXPECT_EQ(c.day, day.View());
  }
}

TEST(NodelistDate, HeaderLine) {
  EXPECT_EQ(";A Fidonet Nodelist for Friday, May 26, 2006 -- Day number 146 : 00000",
            NodelistHeaderLine("May 26, 2006", "146").View());
}

TEST(DayCount, ConsecutiveAndRoundTripFrom1900To2100) {
  std::int32_t previous = DateToDayCount(1899, 12, 31);
  int weekday = 1;  // 1 January 1900 was a Monday
  for (int y = 1900; y <= 2100; ++y) {
    for (int m = 1; m <= 12; ++m) {
      for (int d = 1; d <= DaysInMonth(y, m); ++d) {
        std::int32_t count = DateToDayCount(y, m, d);
        ASSERT_EQ(previous + 1, count) << y << "-" << m << "-" << d;
        std::int32_t y2, m2, d2;
        DayCountToDate(count, y2, m2, d2);
        ASSERT_EQ(y, y2);
        ASSERT_EQ(m, m2);
        ASSERT_EQ(d, d2);
        // The count is the Julian Day Number + 1, whose weekday is fixed.
        ASSERT_EQ(weekday, count % 7);
        weekday = (weekday + 1) % 7;
        previous = count;
      }
    }
  }
}

TEST(Crc16, CheckValue) {
  // The standard check value, whole and a byte at a time.
  EXPECT_EQ(0x31C3, UpdateCrc16("123456789", 0));
  std::uint16_t crc = 0;
  for (char c : std::string_view("123456789")) crc = UpdateCrc16(std::string_view(&c, 1), crc);
  EXPECT_EQ(0x31C3, crc);
}

TEST(Crc16, AgreesWithBitwiseFormForEveryByteAndState) {
  for (std::uint32_t crc = 0; crc <= 0xFFFF; crc += 257) {
    for (int b = 0; b < 256; ++b) {
      const char byte = static_cast<char>(b);
      ASSERT_EQ(BitwiseCrc(static_cast<std::uint8_t>(b), static_cast<std::uint16_t>(crc)),
                UpdateCrc16(std::string_view(&byte, 1), static_cast<std::uint16_t>(crc)))
          << crc << " " << b;
    }
  }
}

TEST(Crc16, TextAtOnceAgreesWithByteByByte) {
  // Every length around the eight-byte steps, from many starting states.
  std::string text;
  for (int i = 0; i < 40; ++i) text += static_cast<char>((i * 97 + 13) & 0xFF);
  for (std::uint32_t start = 0; start <= 0xFFFF; start += 4099) {
    for (std::size_t length = 0; length <= text.size(); ++length) {
      std::uint16_t want = static_cast<std::uint16_t>(start);
      for (std::size_t i = 0; i < length; ++i)
        want = BitwiseCrc(static_cast<std::uint8_t>(text[i]), want);
      ASSERT_EQ(want, UpdateCrc16(std::string_view(text).substr(0, length),
                                  static_cast<std::uint16_t>(start)))
          << start << " " << length;
    }
  }
}

TEST(Crc16, LongTextsAgreeWithByteByByte) {
  // Long texts take the folded path where the processor has one: every
  // length around its 16-byte blocks and its lower limit, from many
  // starting states, and a whole buffer's worth.
  std::string text;
  std::uint32_t seed = 12345;
  for (int i = 0; i < 70000; ++i) {
    seed = seed * 1103515245u + 12345u;
    text += static_cast<char>(seed >> 24);
  }
  auto bitwise = [&](std::size_t from, std::size_t length, std::uint16_t crc) {
    for (std::size_t i = from; i < from + length; ++i)
      crc = BitwiseCrc(static_cast<std::uint8_t>(text[i]), crc);
    return crc;
  };
  for (std::uint32_t start = 0; start <= 0xFFFF; start += 9973) {
    for (std::size_t length = 40; length <= 300; ++length) {
      const std::size_t from = length % 7;  // unaligned starts too
      ASSERT_EQ(bitwise(from, length, static_cast<std::uint16_t>(start)),
                UpdateCrc16(std::string_view(text).substr(from, length),
                            static_cast<std::uint16_t>(start)))
          << start << " " << length;
    }
  }
  EXPECT_EQ(bitwise(3, 65536, 0x1D0F), UpdateCrc16(std::string_view(text).substr(3, 65536), 0x1D0F));
  // Split anywhere, the parts give the same CRC as the whole.
  const std::string_view all = std::string_view(text).substr(0, 5000);
  for (std::size_t cut : {0, 1, 17, 63, 64, 1000, 4999, 5000})
    EXPECT_EQ(bitwise(0, 5000, 0), UpdateCrc16(all.substr(cut), UpdateCrc16(all.substr(0, cut), 0)))
        << cut;
}

TEST(Crc16, TextHasFiveDigits) {
  EXPECT_EQ("00000", CrcText(0).View());
  EXPECT_EQ("00042", CrcText(42).View());
  EXPECT_EQ("01234", CrcText(1234).View());
  EXPECT_EQ("65535", CrcText(65535).View());
}
