/*
 * These tests feed small check-table texts to the reader and check what it stores and what it says
 * on the console. A test hands its text to ReadTab, which writes it to a file, has ReadCheckTables
 * fill the one shared record and returns the captured console output. The test then compares that
 * output, the counts and the slots of the record. Each read starts from empty tables, so the
 * record and ConfigMistakes describe the latest ReadTab call only.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/io.h"
#include "platform/platform.h"
#include "tables/tables.h"
#include "temp_dir.h"

namespace {
// In static storage because the record, with its tables, indexes and memos, is too large for the
// stack.
TCheckTables CheckTables;
}  // namespace

class TableFileTest : public TempDirTest {
 protected:
  // Reads tab as the check-table file; returns the console output.
  std::string ReadTab(std::string_view tab) {
    Write("LISTWARD.TAB", tab);
    // Cleared first, so that a true value left by an earlier read cannot pass for a mistake in
    // this one.
    ConfigMistakes = false;
    testing::internal::CaptureStdout();
    ReadCheckTables("LISTWARD.TAB", CheckTables);
    // Console lines wait in a buffer. Unflushed, they would be missing from this capture and could
    // turn up in a later one.
    platform::ConsoleFlush();
    return testing::internal::GetCapturedStdout();
  }
  // Copies only the slots below count, so one comparison covers the number, the order and the
  // spelling of the entries.
  static std::vector<std::string> Texts(const TFlag* table, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.emplace_back(table[i].View());
    return out;
  }
  using V = std::vector<std::string>;
};

TEST_F(TableFileTest, EmptyFileGivesDefaults) {
  // The byte 0x1A ends the file early, so the FLAGS line behind it is not read. The literal is
  // split after it because F is a hex digit and would otherwise be taken into the escape.
  for (const char* tab : {"", "; only a comment\r\n;FLAGS XA\r\n", "\x1a" "FLAGS XA\r\n"}) {
    SCOPED_TRACE(tab);
    EXPECT_EQ("", ReadTab(tab));
    const TCheckTables& t = CheckTables;
    EXPECT_EQ(9600, t.BaudDefault);
    EXPECT_FALSE(t.Structure);
    // The counts are unsigned, so their sum is 0 only when each of them is 0.
    EXPECT_EQ(0, t.BaudRateCount + t.ValidFlagCount + t.CFlagCount + t.ValidUserFlagCount +
                     t.ConversionCount + t.RedundancyCount + t.DelEntryCount);
  }
}

TEST_F(TableFileTest, KeywordsFillTheirTables) {
  ReadTab(
      "flags xa cm\r\n"
      " FLAGS IGNORED\r\n"
      "FLAGS\tV32*\t  ; fast\r\n"
      "CFLAGS v32b V42B\r\n"
      "USER abc\r\n"
      "CONVERT v32b V32B X\r\n"
      "REDUNDANT XA XB xc\r\n"
      "REDUNDANT XA\r\n"
      "DELENTRY John_Doe\r\n"
      "IPFLAGS ibn ina:*\r\n"
      "structure\r\n"
      "BAUDRATE 300 9600 300,1200\r\n"
      "BAUDDEFAULT 2400 extra\r\n"
      "BAUDDEFAULT 4800\r\n"
      "FLAGS " + std::string(249, 'q') + "\r\n"
      "UNKNOWN 1 2 3\r\n");
  const TCheckTables& t = CheckTables;
  // A ";" starts a comment only at the beginning of a line; further on it is a word like FAST. The
  // line with a leading blank adds nothing. The long flag fills its line exactly: 6 characters of
  // "FLAGS " and 249 more make 255, the capacity of Str255.
  EXPECT_EQ((V{"XA", "CM", "V32*", ";", "FAST", std::string(249, 'Q')}),
            Texts(t.ValidFlags, t.ValidFlagCount));
  EXPECT_EQ((V{"V32B", "V42B"}), Texts(t.CFlags, t.CFlagCount));
  EXPECT_EQ((V{"ABC"}), Texts(t.ValidUserFlags, t.ValidUserFlagCount));
  // CONVERT takes its words in pairs: three words give V32B to V32B and then X with an empty
  // ToText, which means X is deleted.
  ASSERT_EQ(2, t.ConversionCount);
  EXPECT_EQ("V32B", t.Conversions[0].FromText.View());
  EXPECT_EQ("V32B", t.Conversions[0].ToText.View());
  EXPECT_EQ("X", t.Conversions[1].FromText.View());
  EXPECT_EQ("", t.Conversions[1].ToText.View());
  // The first word heads a pair with each word after it, so "XA XB xc" gives two pairs and "XA"
  // alone gives none.
  ASSERT_EQ(2, t.RedundancyCount);
  EXPECT_EQ("XA", t.Redundancies[0].Flag.View());
  EXPECT_EQ("XB", t.Redundancies[0].RedundantFlag.View());
  EXPECT_EQ("XA", t.Redundancies[1].Flag.View());
  EXPECT_EQ("XC", t.Redundancies[1].RedundantFlag.View());
  // SysOp names keep their letter case, unlike the entries of the other tables.
  EXPECT_EQ((V{"John_Doe"}), Texts(t.DelEntries, t.DelEntryCount));
  EXPECT_EQ((V{"IBN", "INA:*"}), Texts(t.IpFlags, t.IpFlagCount));
  EXPECT_TRUE(t.Structure);
  // "300,1200" is one word and no number, yet it takes a slot, with the value 0.
  ASSERT_EQ(3, t.BaudRateCount);
  EXPECT_EQ(300, t.BaudRates[0]);
  EXPECT_EQ(9600, t.BaudRates[1]);
  EXPECT_EQ(0, t.BaudRates[2]);
  // The later BAUDDEFAULT line replaces the 2400 of the earlier one.
  EXPECT_EQ(4800, t.BaudDefault);
}


// Far from every keyword of this file: passed over, the run goes on. A tab
// counts as a blank around a number.
TEST_F(TableFileTest, FarUnknownKeywordsAndTabsAreNoMistakes) {
  EXPECT_EQ("! Unknown keyword NoTouch in LISTWARD.TAB, line 1 ignored\n",
            ReadTab("NoTouch\r\nBAUDDEFAULT\t2400\t\r\nBAUDRATE\t300\t 1200\t\r\n"));
  EXPECT_FALSE(ConfigMistakes);
  EXPECT_EQ(2400, CheckTables.BaudDefault);
  // A tab followed by a blank separates just once, and the tab at the end adds no empty third
  // number.
  EXPECT_EQ(2, CheckTables.BaudRateCount);
}

TEST_F(TableFileTest, MistakesShownInFileOrder) {
  std::string out = ReadTab(
      "; comment\r\n"                                     // 1
      "\r\n"                                              // 2
      "FLAG CM\r\n"                                       // 3
      " FLAGS XA\r\n"                                     // 4: no keyword
      "BAUDRATES 300\r\n"                                 // 5
      "baudrate 300 fast 9600 1 2 3 4 5 6 7 8 9 x\r\n"     // 6: x is the 13th
      "BAUDDEFAULT\r\n"                                   // 7
      "BAUDDEFAULT 2400 extra\r\n"                        // 8
      "BaudDefault 9x\r\n"                                // 9
      "ipflags ibn\r\n"                                   // 10
      "NoTouch\r\n"                                       // 11: a control-file keyword
      "\x1a" "BOGUS\r\n");
  EXPECT_EQ(
      "! Unknown keyword FLAG in LISTWARD.TAB, line 3 - did you mean FLAGS?\n"
      "! Unknown keyword BAUDRATES in LISTWARD.TAB, line 5 - did you mean BAUDRATE?\n"
      "! Invalid number fast in LISTWARD.TAB, line 6\n"
      "! More than 12 baudrates specified in TAB, ignoring the rest...\n"
      "! Invalid number  in LISTWARD.TAB, line 7\n"
      "! Invalid number 9x in LISTWARD.TAB, line 9\n"
      "! Unknown keyword NoTouch in LISTWARD.TAB, line 11 ignored\n",
      out);
  EXPECT_TRUE(ConfigMistakes);
  const TCheckTables& t = CheckTables;
  // The suggested keyword is only a hint: "FLAG CM" is not carried out as FLAGS.
  EXPECT_EQ(0, t.ValidFlagCount);
  ASSERT_EQ(12, t.BaudRateCount);
  EXPECT_EQ(0, t.BaudRates[1]);
  // Slots 0 to 2 hold 300, 0 and 9600, so the numbers 1 to 9 fill slots 3 to 11.
  EXPECT_EQ(9, t.BaudRates[11]);
  EXPECT_EQ(0, t.BaudDefault);
  EXPECT_EQ(1, t.IpFlagCount);
}

// Every keyword of the file takes part in the near-miss check: one letter
// dropped is a mistake that names it, never a line passed over.
TEST_F(TableFileTest, TyposOfEveryKeywordAreMistakes) {
  for (const char* keyword : {"BAUDDEFAULT", "BAUDRATE", "FLAGS", "CFLAGS", "USER", "CONVERT",
                              "REDUNDANT", "IPFLAGS", "STRUCTURE", "DELENTRY"}) {
    SCOPED_TRACE(keyword);
    // Drops the last letter, so BAUDRATE becomes BAUDRAT.
    const std::string typo(keyword, std::char_traits<char>::length(keyword) - 1);
    EXPECT_EQ("! Unknown keyword " + typo + " in LISTWARD.TAB, line 1 - did you mean " +
                  keyword + "?\n",
              ReadTab(typo + "\r\n"));
    EXPECT_TRUE(ConfigMistakes);
  }
}

TEST_F(TableFileTest, CapacityMessages) {
  const std::string kBaud = "! More than 12 baudrates specified in TAB, ignoring the rest...\n";
  const std::string kKill = "! More than 20 names to kill specified in TAB, ignoring the rest...\n";
  EXPECT_EQ(kBaud, ReadTab("BAUDRATE 1 2 3 4 5 6 7 8 9 10 11 12 13\r\n"));
  EXPECT_EQ(12, CheckTables.BaudRateCount);
  EXPECT_EQ(12, CheckTables.BaudRates[11]);

  // Once per keyword and file, however many lines follow.
  EXPECT_EQ(kBaud, ReadTab("BAUDRATE 1 2 3 4 5 6 7 8 9 10\r\n"
                           "BAUDRATE 11 12 13 14 15\r\n"
                           "BAUDRATE 16\r\n"));
  // The capacity holds across lines: ten rates come from the first, 11 and 12 from the second, and
  // 13 brings the only message.
  EXPECT_EQ(12, CheckTables.BaudRateCount);
  EXPECT_EQ(12, CheckTables.BaudRates[11]);

  std::string names = "DELENTRY";
  for (int i = 1; i <= 25; ++i) names += " N" + std::to_string(i);
  EXPECT_EQ(kKill, ReadTab(names + "\r\n"));
  EXPECT_EQ(20, CheckTables.DelEntryCount);
  EXPECT_EQ("N20", CheckTables.DelEntries[19].View());
}

// A table of 100,000 lines that all overflow says so once per keyword.
TEST_F(TableFileTest, AHugeTableSaysEachOverflowOnce) {
  std::string tab;
  // Even numbers go to FLAGS and odd ones to USER. FLAGS is full after F398 and overflows at F400,
  // one line before USER does at U401, which fixes the order of the two messages.
  for (int i = 0; i < 100000; ++i) tab += (i % 2 ? "USER U" : "FLAGS F") + std::to_string(i) + "\r\n";
  EXPECT_EQ("! More than 200 flags specified in TAB, ignoring the rest...\n"
            "! More than 200 user flags specified in TAB, ignoring the rest...\n",
            ReadTab(tab));
  EXPECT_EQ(200, CheckTables.ValidFlagCount);
  EXPECT_EQ(200, CheckTables.ValidUserFlagCount);
}

TEST_F(TableFileTest, MoreThan200OfAListKind) {
  // The field per_value is the number of words that make one entry: two for CONVERT, one for the
  // others.
  struct Case { const char* keyword; const char* kind; int per_value; };
  const Case kCases[] = {
      {"FLAGS", "flags", 1},
      {"CFLAGS", "combined flags", 1},
      {"USER", "user flags", 1},
      {"CONVERT", "conversions", 2},
      {"REDUNDANT", "redundancies", 1},
      {"IPFLAGS", "IP flags", 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.keyword);
    std::string tab;
    // 41 lines of five entries: the 41st line brings entries 201 to 205.
    for (int line = 0; line < 41; ++line) {
      tab += c.keyword;
      // The first word of a REDUNDANT line is the Flag of its pairs, so BASE is added to let the
      // five words after it make five pairs.
      if (std::string(c.keyword) == "REDUNDANT") tab += " BASE";
      for (int i = 0; i < 5 * c.per_value; ++i) tab += " F" + std::to_string(line * 10 + i);
      tab += "\r\n";
    }
    std::string out = ReadTab(tab);
    EXPECT_EQ(std::string("! More than 200 ") + c.kind + " specified in TAB, ignoring the rest...\n",
              out);
    const TCheckTables& t = CheckTables;
    // REDUNDANT is the one keyword left for the last branch; a new row in kCases needs its own
    // branch here.
    int count = std::string(c.keyword) == "FLAGS"       ? t.ValidFlagCount
                : std::string(c.keyword) == "CFLAGS"    ? t.CFlagCount
                : std::string(c.keyword) == "USER"      ? t.ValidUserFlagCount
                : std::string(c.keyword) == "CONVERT"   ? t.ConversionCount
                : std::string(c.keyword) == "IPFLAGS"   ? t.IpFlagCount
                                                        : t.RedundancyCount;
    EXPECT_EQ(200, count);
  }
}
