#include "text/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(ShortString, KeepsFirstCharacters) {
  struct Case { const char* in; const char* want; };
  const Case kCases[] = {
      {"", ""},
      {"ABCDEFGHI", "ABCDEFGHI"},      // one under
      {"ABCDEFGHIJ", "ABCDEFGHIJ"},    // full
      {"ABCDEFGHIJK", "ABCDEFGHIJ"},   // one over: cut
      {"\xE4\xF6\xFC", "\xE4\xF6\xFC"},  // 8-bit characters pass through
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.want, Str10(c.in).View());
  }
}

TEST(ShortString, AppendStopsAtCapacityAndKeepsNul) {
  Str5 s("abc");
  s += "defg";
  EXPECT_EQ("abcde", s.View());
  s += 'x';
  EXPECT_EQ("abcde", s.View());
  s = std::string_view();  // a view without data
  EXPECT_EQ("", s.View());
  s += std::string_view();
  EXPECT_EQ("", s.View());
  Str255 withNul(std::string_view("a\0b", 3));
  EXPECT_EQ(3u, withNul.Length());
  Str255 full(std::string(300, 'x'));
  EXPECT_EQ(255u, full.Length());
  Str10 cut = full;  // storing into a smaller field cuts
  EXPECT_EQ(10u, cut.Length());
}

TEST(ShortString, EraseAndTruncate) {
  Str255 s("Host,999,Town");
  s.Erase(0, 5);
  EXPECT_EQ("999,Town", s.View());
  s.Erase(3, 100);
  EXPECT_EQ("999", s.View());
  s.Truncate(1);
  EXPECT_EQ("9", s.View());
  s.Truncate(10);
  EXPECT_EQ("9", s.View());
}

TEST(UpStr, LettersOnly) {
  EXPECT_EQ("CM,XA,MO", UpStr("Cm,xa,MO").View());
  EXPECT_EQ("\xE4\xFF@[`{_1", UpStr("\xE4\xFF@[`{_1").View());
}

TEST(StrToInt, AcceptsOnlyTheWholeForm) {
  // Every text given 0 is also refused by TryStrToInt, except a written 0.
  struct Case { std::string in; std::int32_t want; };
  const Case kCases[] = {
      {"9600", 9600},           {"  999", 999},       {"+5", 5},
      {"-1", -1},               {"$1F", 31},          {"$1f", 31},
      {"-$10", -16},            {"$FFFFFFFF", -1},    {"$0000000100", 256},
      {"$100000000", 0},        {"999 ", 0},          {"\t999", 0},
      {"12a", 0},               {"", 0},              {"-", 0},
      {"+", 0},                 {"$", 0},             {"   ", 0},
      {"2147483647", 2147483647}, {"2147483648", 0},  {"-2147483648", 0},
      {"9999999999", 0},        {"300,1200", 0},      {"0009600", 9600},
      {"- 5", 0},               {"1 2", 0},           {"2 ; two", 0},
      {"0", 0},                 {"-0", 0},            {"$0", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.want, StrToInt(c.in));
    std::int32_t value = 1;
    bool written0 = c.in == "0" || c.in == "-0" || c.in == "$0";
    EXPECT_EQ(c.want != 0 || written0, TryStrToInt(c.in, value));
    EXPECT_EQ(c.want, value);
  }
}

TEST(IntToStr, PlainDecimal) {
  EXPECT_EQ("0", IntToStr(0).View());
  EXPECT_EQ("-5", IntToStr(-5).View());
  EXPECT_EQ("2147483647", IntToStr(2147483647).View());
  EXPECT_EQ("-2147483648", IntToStr(INT32_MIN).View());
}

TEST(CutWord, SplitsAtBlanksAndTabs) {
  struct Case { std::string line, word, rest; };
  const Case kCases[] = {
      {"ZONE 2", "ZONE", "2"},
      {"NET\t\t 999  ", "NET", "999  "},
      {"ZONE", "ZONE", ""},
      {"", "", ""},
      {"    ", "", ""},
      {" ZONE 2", "", "ZONE 2"},
      {"\tZONE 2", "", "ZONE 2"},
      {"FILE a  b\tc ", "FILE", "a  b\tc "},
      {std::string(255, 'x'), std::string(255, 'x'), ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    Str255 line(c.line);
    EXPECT_EQ(c.word, CutWord(line).View());
    EXPECT_EQ(c.rest, line.View());
  }
}

TEST(TrimSpaces, BlanksOnly) {
  EXPECT_EQ("C:\\FIDO\\IN", TrimSpaces("  C:\\FIDO\\IN  ").View());
  EXPECT_EQ("\tx \t", TrimSpaces("\tx \t").View());
  EXPECT_EQ("\t  x", TrimSpaces("  \t  x").View());
  EXPECT_EQ("", TrimSpaces("    ").View());
  EXPECT_EQ("", TrimSpaces("").View());
}

TEST(CompareFileNames, LettersUpperCasedThenBytes) {
  // want: the sign of comparing a with b; b with a must give the opposite.
  struct Case { const char* a; const char* b; int want; };
  const Case kCases[] = {
      {"NET999.1", "NET999.2", -1},
      {"net999.2", "NET999.1", 1},    // letter case counts only on a tie
      {"NET", "NET999", -1},
      {"a", "_", -1},                 // compared as "A", before "_"
      {"z", "\xE9", -1},              // 8-bit characters after ASCII, not folded
      {"ZONE2.NL", "zone2.nl", -1},   // equal upper-cased: byte by byte
      {"Zone2.nl", "zone2.NL", -1},   // the first differing byte decides
      {"NET999.121", "Net999.121", -1},
      {"zone2.nl", "zone2.nl", 0},
      {"", "", 0},
  };
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(c.want, sign(CompareFileNames(c.a, c.b)));
    EXPECT_EQ(-c.want, sign(CompareFileNames(c.b, c.a)));
  }
}

TEST(FindByteBelow, FindsTheFirstLowByteAtEveryPlace) {
  // Every place around the 32-, 16- and 8-byte steps, the byte just at and just
  // below the limit, and a view that ends before the byte.
  for (unsigned char limit : {1, 27, 128}) {
    for (std::size_t length = 0; length <= 46; ++length) {
      for (std::size_t at = 0; at <= length; ++at) {
        char text[48];
        std::memset(text, static_cast<char>(0xFF), sizeof text);
        for (std::size_t i = 0; i < sizeof text; ++i)
          if (i % 5 == 1) text[i] = static_cast<char>(limit);  // not below
        if (at < sizeof text) text[at] = static_cast<char>(limit - 1);
        const char* found = FindByteBelow(text, text + length, limit);
        ASSERT_EQ(text + (at < length ? at : length), found)
            << int{limit} << " " << length << " " << at;
      }
    }
  }
  const char none[40] = {};
  EXPECT_EQ(none + 40, FindByteBelow(none, none + 40, 0));  // no byte is below 0
}

TEST(CopyText, OverlappingAsMemmove) {
  // Texts moved within one buffer, either way, as a short string assigned
  // from part of itself is.
  for (std::size_t n = 0; n <= 255; ++n) {
    for (int shift : {-9, -1, 1, 7, 16}) {
      char want[300], got[300];
      for (std::size_t i = 0; i < sizeof want; ++i) want[i] = got[i] = static_cast<char>('!' + i % 90);
      std::memmove(want + 20 + shift, want + 20, n);
      CopyText(got + 20 + shift, got + 20, n);
      ASSERT_EQ(0, std::memcmp(want, got, sizeof want)) << n << " " << shift;
    }
  }
}

TEST(CopyText, EveryLengthExactlyAndNoFurther) {
  // Each step of its own up to 64 characters and the library copy above;
  // the bytes around the target stay as they were.
  char from[300];
  for (std::size_t i = 0; i < sizeof from; ++i) from[i] = static_cast<char>('!' + i % 90);
  for (std::size_t n = 0; n <= 255; ++n) {
    char to[300];
    std::memset(to, '.', sizeof to);
    CopyText(to + 8, from + 3, n);
    ASSERT_EQ(0, std::memcmp(to + 8, from + 3, n)) << n;
    for (std::size_t i = 0; i < sizeof to; ++i) {
      if (i < 8 || i >= 8 + n) {
        ASSERT_EQ('.', to[i]) << n << " " << i;
      }
    }
  }
}
