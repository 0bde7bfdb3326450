/*
 * Checks the flags check from outside: small tables and one field go in, and the text handed back,
 * the console lines, the report lines and the counters are compared with fixed expectations. Most
 * tests are rows of one case type handed to a shared runner, which loads the row's tables, begins
 * a segment, checks the field and collects the output before comparing. The tests on remembered
 * results load a table once and check many fields against it, since what is kept between calls is
 * their subject. State and collected lines belong to the fixture, so each check needs its own
 * begin before it and its own collect before the lines are read.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "check/check_test_fixture.h"

namespace {

// Matching only tells its verdict, the number of conversions and how far it compared; the text is
// changed afterwards from that answer. All three are tested on failed matches too, because a
// failed match still leaves its conversions behind: "t1z" against "T$$" gives up at the "1", yet
// counts one conversion and leaves "T1z".
TEST(MatchFlag, WildcardsLengthAndCase) {
  struct Case {
    const char* flag;
    const char* pattern;
    bool want;
    // The text after the compared part was upper-cased, on a failed match as well as on a good
    // one.
    const char* flagAfter;
    std::int32_t caseConversions;
  };
  const Case kCases[] = {
      {"XA", "XA", true, "XA", 0},
      {"xa", "XA", true, "XA", 2},
      {"xa", "CM", false, "Xa", 1},  // stops at the first mismatch, upper-cased so far
      {"xa", "XAB", false, "xa", 0},  // length differs: untouched
      {"tyz", "T$$", true, "Tyz", 1},  // "$" takes a letter as it is
      {"t1z", "T$$", false, "T1z", 1},
      {"#02", "#@@", true, "#02", 0},
      {"#2", "#@@", false, "#2", 0},
      {"#AB", "#@@", false, "#AB", 0},
      {"axyz", "?B*", false, "aXyz", 1},  // "?" leaves its character alone
      {"V32B", "V32*", true, "V32B", 0},
      {"V32BIS", "V32*", true, "V32BIS", 0},
      {"v32bis", "V32*", true, "V32bis", 1},  // nothing behind the "*" is touched
      {"V32", "V32*", false, "V32", 0},      // shorter than the pattern
      {"V34B", "V32*", false, "V34B", 0},
      {"ABCDE", "A*C", true, "ABCDE", 0},
      {"AB", "A*C", false, "AB", 0},  // characters behind "*" still count for length
      {"x", "*", true, "x", 0},
      {"", "*", false, "", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.flag) + " / " + c.pattern);
    const std::string flag = c.flag;
    TFlagMatch m = MatchFlag(flag, c.pattern);
    EXPECT_EQ(c.want, m.Match);
    EXPECT_EQ(c.caseConversions, m.Conversions);
    std::string after = flag;
    // Works in place, so it gets a copy and the flag stays as matching saw it. The compared length
    // has to take in the character that failed: "xa" against "CM" stops at its first character,
    // and that one must come out as "X". When the lengths rule a match out, nothing may change.
    UpCaseCompared(after.data(), c.pattern, m.Compared);
    EXPECT_EQ(c.flagAfter, after);
  }
}

// Appears only in messages. The expected lines spell it out, so another value here means changing
// them all.
constexpr const char* kNode = "2:200/1";

// One row: tables, field and everything the check must give back for it. Lists a row leaves out of
// its tables stay empty. A redundant pair names first the flag that causes the removal and then
// the flag removed; a convert pair names the text sought and then its replacement.
struct FlagsCase {
  const char* what;
  Tables tables;
  std::string field;
  std::string want;
  std::vector<std::string> console;
  // Rows with an invalid ordinary flag must fill this in, because the console line puts that flag
  // in quotes and the report line does not. The other findings read alike in both forms, so their
  // report lines can be derived.
  std::vector<std::string> report;  // empty: the console lines with one blank as lead
  // Names only the counters that moved, in a fixed order with the conversions last; an empty text
  // means that nothing at all was counted.
  std::string counts;
};

class CheckFlagsTest : public CheckTest {
 protected:
  // The tables are loaded for every row, so no verdict or clean field remembered from one row can
  // answer for the next, and rows may be moved or added freely.
  void Run(const FlagsCase& c) {
    SCOPED_TRACE(c.what);
    LoadTables(c.tables);
    Begin();
    Str255 got = BothWays([&] { return CheckFlags(c.field, kNode, state_, tables()); });
    Collect();
    EXPECT_EQ(c.want, got.View());
    EXPECT_EQ(c.console, console_);
    // A row that leaves its report lines empty still has them tested, against the console lines
    // with the mark taken off. It therefore cannot express that console lines come without report
    // lines.
    EXPECT_EQ(c.report.empty() ? ReportForms(c.console) : c.report, report_);
    EXPECT_EQ(c.counts, CountsText(state_.Counts));
  }
};

const Tables kXaCm = {.flags = {"XA", "CM"}};

// The conversions of failed patterns add up on the same text: "xay" against "XAB" upper-cases
// three letters before the last one fails, so "XAC" then finds "XAY" with nothing left to convert,
// and the count is 3 rather than 6. A combined flag is accepted when taking out known pieces
// leaves nothing: "CABD" without "AB" is "CD", itself a piece.
TEST_F(CheckFlagsTest, SplitTestAndRebuild) {
  const FlagsCase kCases[] = {
      {"no flags", kXaCm, ",", "", {}, {}, ""},
      {"flags cut away entirely", kXaCm, "", "", {}, {}, ""},
      {"valid flags keep their order", kXaCm, ",CM,XA", ",CM,XA", {}, {}, ""},
      {"lower case repaired and counted", kXaCm, ",xa", ",XA", {}, {}, "Case=2"},
      {"empty flag dropped silently", kXaCm, ",XA,,CM", ",XA,CM", {}, {}, ""},
      {"first character dropped whatever it is", kXaCm, "XCM,XA", ",CM,XA", {}, {}, ""},
      {"failed match counts its case change",
       {.flags = {"CM"}}, ",xa", "",
       {"# ERROR  : invalid flag \"Xa\" for 2:200/1"},
       {" ERROR  : invalid flag Xa for 2:200/1"},
       "Flag=1 Case=1"},
      {"case changes of every tried pattern count",
       {.flags = {"XAB", "XAC"}}, ",xay", "",
       {"# ERROR  : invalid flag \"XAY\" for 2:200/1"},
       {" ERROR  : invalid flag XAY for 2:200/1"},
       "Flag=1 Case=3"},
      {"letter wildcard", {.flags = {"T$$"}}, ",tyz", ",Tyz", {}, {}, "Case=1"},
      {"star accepts any non-empty flag", {.flags = {"*"}}, ",anything,x,,#1",
       ",anything,x,#1", {}, {}, ""},
      {"a pattern with a star takes flags of its own length and longer",
       {.flags = {"M*", "AB*D"}}, ",MO,M,MOO,ABCD,ABXYD,ABD", ",MO,MOO,ABCD,ABXYD",
       {"# ERROR  : invalid flag \"M\" for 2:200/1", "# ERROR  : invalid flag \"ABD\" for 2:200/1"},
       {" ERROR  : invalid flag M for 2:200/1", " ERROR  : invalid flag ABD for 2:200/1"},
       "Flag=2"},
      {"flag of 45 characters comes back whole",
       {.flags = {"LONG*"}}, "," + std::string("LONG") + std::string(41, 'X'),
       "," + std::string("LONG") + std::string(41, 'X'), {}, {}, ""},
      {"a flag filling the whole field is one flag", {.flags = {"L*"}},
       "," + std::string(254, 'L'), "," + std::string(254, 'L'), {}, {}, ""},
      {"combined flags in any order, each piece once",
       {.cflags = {"V32B", "V42B"}}, ",V32BV42B,V42BV32B,V32BV32B,V32BX",
       ",V32BV42B,V42BV32B",
       {"# ERROR  : invalid flag \"V32BV32B\" for 2:200/1",
        "# ERROR  : invalid flag \"V32BX\" for 2:200/1"},
       {" ERROR  : invalid flag V32BV32B for 2:200/1",
        " ERROR  : invalid flag V32BX for 2:200/1"},
       "Flag=2"},
      {"piece cut from the middle joins the rest", {.cflags = {"AB", "CD"}}, ",CABD",
       ",CABD", {}, {}, ""},
      {"combined test is exact", {.cflags = {"AB"}}, ",ab", "",
       {"# ERROR  : invalid flag \"ab\" for 2:200/1"},
       {" ERROR  : invalid flag ab for 2:200/1"},
       "Flag=1"},
  };
  for (const FlagsCase& c : kCases) Run(c);
}

// Invalid flags leave with the comma in front of them, wherever they stand
// and however many there are, and are reported in field order before
// anything else.
TEST_F(CheckFlagsTest, InvalidFlagsLeaveWithTheirComma) {
  // "XA" removes "CM" here although both are valid, so one table serves rows with invalid,
  // redundant and user flags together.
  const Tables kAbc = {.flags = {"XA", "CM"}, .user = {"ABC"}, .redundant = {{"XA", "CM"}}};
  // Gives one line per name in the order listed, repeats included, so a row must name its flags as
  // they stand in the field: ",Q,XA,Q" needs "Q" twice.
  auto invalid = [](std::vector<std::string> flags) {
    std::vector<std::string> lines;
    for (const std::string& flag : flags)
      lines.push_back("# ERROR  : invalid flag \"" + flag + "\" for 2:200/1");
    return lines;
  };
  auto report = [](std::vector<std::string> flags) {
    std::vector<std::string> lines;
    for (const std::string& flag : flags)
      lines.push_back(" ERROR  : invalid flag " + flag + " for 2:200/1");
    return lines;
  };
  // The row with many flags has 219 characters, 201 of them in one flag, so it stays below the 255
  // a line holds and no cutting mixes in. In the last row the quick look meets "Q" first and then
  // gives up at "DEF"; had it reported "Q" before giving up, the whole way would report it a
  // second time.
  const FlagsCase kCases[] = {
      {"first, twice and last", kAbc, ",Q,XA,Q,ZZZZZZZZZZ", ",XA", invalid({"Q", "Q", "ZZZZZZZZZZ"}),
       report({"Q", "Q", "ZZZZZZZZZZ"}), "Flag=3"},
      {"before the user flags", kAbc, ",Q,U,ABC", ",U,ABC", invalid({"Q"}), report({"Q"}),
       "Flag=1"},
      {"all of them", kAbc, ",Q,R", "", invalid({"Q", "R"}), report({"Q", "R"}), "Flag=2"},
      {"many at once, long ones too", kAbc, ",Q,XA,R,S,T" + std::string(200, 'V') + ",W,U,ABC",
       ",XA,U,ABC", invalid({"Q", "R", "S", "T" + std::string(200, 'V'), "W"}),
       report({"Q", "R", "S", "T" + std::string(200, 'V'), "W"}), "Flag=5"},
      {"a comma at the end goes too", kAbc, ",Q,XA,", ",XA", invalid({"Q"}), report({"Q"}),
       "Flag=1"},
      {"even alone", kAbc, ",XA,U,ABC,", ",XA,U,ABC", {}, {}, ""},
      {"then a redundant one",
       kAbc, ",Q,XA,CM", ",XA",
       {"# ERROR  : invalid flag \"Q\" for 2:200/1",
        "# WARNING: redundant flag CM due to XA for 2:200/1"},
       {" ERROR  : invalid flag Q for 2:200/1", " WARNING: redundant flag CM due to XA for 2:200/1"},
       "Flag=1 Redundant=1"},
      {"then an invalid user flag", kAbc, ",Q,U,DEF", "",
       {"# ERROR  : invalid flag \"Q\" for 2:200/1", "# ERROR  : invalid user flag DEF for 2:200/1"},
       {" ERROR  : invalid flag Q for 2:200/1", " ERROR  : invalid user flag DEF for 2:200/1"},
       "Flag=1 UserFlag=1"},
  };
  for (const FlagsCase& c : kCases) Run(c);
}

// User flags are neither compared with each other nor tested for redundancy, so a repeated one
// stays. In ",UUABC,UUABC,UABC" the first U is the marker, which leaves "UABC" as the first user
// flag; the two later pieces lose all their leading U's and both become "ABC", and both are kept.
TEST_F(CheckFlagsTest, UserFlags) {
  const Tables kAbc = {.flags = {"XA"}, .user = {"ABC"}};
  // An empty user flag is invalid and shows in its message as two blanks in a row. Whether a last
  // "U" leaves one depends on the end of the text: ",U,ABC,U" ends without a comma and the empty
  // flag is dropped, while ",U,ABC,U," keeps it and reports it. Where a small "u" stands, both
  // pieces are ordinary flags, and since neither has the length of "XA", no conversion is counted.
  const FlagsCase kCases[] = {
      {"invalid user flag", kAbc, ",XA,U,ABC,DEF", ",XA,U,ABC",
       {"# ERROR  : invalid user flag DEF for 2:200/1"}, {}, "UserFlag=1"},
      {"marker without comma gets one", kAbc, ",XA,UABC", ",XA,U,ABC", {}, {}, ""},
      {"marker without valid user flags dropped", kAbc, ",XA,U,DEF", ",XA",
       {"# ERROR  : invalid user flag DEF for 2:200/1"}, {}, "UserFlag=1"},
      {"user flags upper-cased", kAbc, ",U,abc", ",U,ABC", {}, {}, "Case=3"},
      {"second marker leaves an empty user flag",
       {.flags = {"XA"}, .user = {"ABC", "DEF"}}, ",XA,U,ABC,U,DEF", ",XA,U,ABC,DEF",
       {"# ERROR  : invalid user flag  for 2:200/1"}, {}, "UserFlag=1"},
      {"later markers lose every leading U, the first user flag none",
       {.user = {"ABC", "UABC"}}, ",UUABC,UUABC,UABC", ",U,UABC,ABC,ABC", {}, {}, ""},
      {"an empty last user flag is no flag, one before a closing comma is",
       kAbc, ",U,ABC,U", ",U,ABC", {}, {}, ""},
      {"", kAbc, ",U,ABC,U,", ",U,ABC", {"# ERROR  : invalid user flag  for 2:200/1"}, {},
       "UserFlag=1"},
      {"a marker at the end hands on nothing", kAbc, ",XA,U", ",XA", {}, {}, ""},
      {"lower-case u is no marker", kAbc, ",XA,u,abc", ",XA",
       {"# ERROR  : invalid flag \"u\" for 2:200/1",
        "# ERROR  : invalid flag \"abc\" for 2:200/1"},
       {" ERROR  : invalid flag u for 2:200/1", " ERROR  : invalid flag abc for 2:200/1"},
       "Flag=2"},
  };
  for (const FlagsCase& c : kCases) Run(c);
}

// Each convert pair replaces one occurrence, and the pairs run in table order over the whole text:
// ",XX,XA" becomes ",XA,XA" by the first pair and ",CM,XA" by the second, which finds the flag the
// first one made. They run before the field is split, so a pair can also reach behind the marker.
TEST_F(CheckFlagsTest, ConversionsRedundantAndDuplicates) {
  const Tables kV32 = {.flags = {"V32", "V32B", "XA"}, .redundant = {{"V32B", "V32"}}};
  // Duplicates are compared by their text after matching: "xa" becomes "XA" and is a copy, whereas
  // "$$" leaves the case alone and so keeps "ab" and "AB" apart. The last row fixes the order of
  // the steps: the copy of "XA" stands before "V32" in the field, but it is reported last because
  // duplicates are looked for only after redundant flags are gone.
  const FlagsCase kCases[] = {
      {"conversion without message",
       {.flags = {"XA", "V32B"}, .convert = {{",V32BIS", ",V32B"}}}, ",XA,V32BIS",
       ",XA,V32B", {}, {}, ""},
      {"only the first occurrence converted",
       {.flags = {"XA", "V32B"}, .convert = {{",V32BIS", ",V32B"}}}, ",V32BIS,V32BIS",
       ",V32B",
       {"# ERROR  : invalid flag \"V32BIS\" for 2:200/1"},
       {" ERROR  : invalid flag V32BIS for 2:200/1"},
       "Flag=1"},
      {"later conversions work on the result of earlier ones",
       {.flags = {"XA", "CM"}, .convert = {{",XX", ",XA"}, {",XA", ",CM"}}}, ",XX,XA",
       ",CM,XA", {}, {}, ""},
      {"conversions reach the user part",
       {.flags = {"XA"}, .user = {"NEW"}, .convert = {{"U,OLD", "U,NEW"}}}, ",XA,U,OLD",
       ",XA,U,NEW", {}, {}, ""},
      {"empty replacement deletes", {.flags = {"XA"}, .convert = {{",GONE", ""}}},
       ",XA,GONE", ",XA", {}, {}, ""},
      {"redundant flag removed", kV32, ",V32,V32B", ",V32B",
       {"# WARNING: redundant flag V32 due to V32B for 2:200/1"}, {}, "Redundant=1"},
      {"every redundant slot removed before duplicates are looked for", kV32,
       ",V32,V32B,V32", ",V32B",
       {"# WARNING: redundant flag V32 due to V32B for 2:200/1",
        "# WARNING: redundant flag V32 due to V32B for 2:200/1"},
       {}, "Redundant=2"},
      {"duplicate reported once per copy", kXaCm, ",CM,XA,CM,CM", ",CM,XA",
       {"# WARNING: duplicate flag CM for 2:200/1",
        "# WARNING: duplicate flag CM for 2:200/1"},
       {}, "Duplicate=2"},
      {"duplicate found after the match upper-cased it", kXaCm, ",XA,xa", ",XA",
       {"# WARNING: duplicate flag XA for 2:200/1"}, {}, "Duplicate=1 Case=2"},
      {"flags differing in case are no duplicates", {.flags = {"$$"}}, ",ab,AB",
       ",ab,AB", {}, {}, ""},
      {"pairs in step order, survivors in field order",
       {.flags = {"XA", "V32", "V32B"}, .user = {"ABC"}, .redundant = {{"V32B", "V32"}}},
       ",XA,BAD,XA,V32,V32B,U,ABC,BADU", ",XA,V32B,U,ABC",
       {"# ERROR  : invalid flag \"BAD\" for 2:200/1",
        "# ERROR  : invalid user flag BADU for 2:200/1",
        "# WARNING: redundant flag V32 due to V32B for 2:200/1",
        "# WARNING: duplicate flag XA for 2:200/1"},
       {" ERROR  : invalid flag BAD for 2:200/1",
        " ERROR  : invalid user flag BADU for 2:200/1",
        " WARNING: redundant flag V32 due to V32B for 2:200/1",
        " WARNING: duplicate flag XA for 2:200/1"},
       "Flag=1 UserFlag=1 Redundant=1 Duplicate=1"},
  };
  for (const FlagsCase& c : kCases) Run(c);
}

// A quick test for possible conversions must not miss a text that arises only on the way: ",OLD"
// turns into ",NEWER", then ",NEM", then ",CM", though the field holds only the first of the texts
// sought. With the same pair listed twice, ",V.34,V.34,V.34" becomes ",V34,V34,V.34", which leaves
// one invalid flag and one duplicate.
TEST_F(CheckFlagsTest, ConversionsFoundWhereverTheyStand) {
  const FlagsCase kCases[] = {
      {"texts shorter than four characters",
       {.flags = {"XA", "CM"}, .convert = {{"X", "C"}, {",CA", ",CM"}}}, ",XA,XA", ",CM,XA",
       {}, {}, ""},
      {"a text across a comma", {.flags = {"XA", "CM"}, .convert = {{"XA,C", "CM,X"}}},
       ",XA,CA", ",CM,XA", {}, {}, ""},
      {"a text only an earlier conversion makes",
       {.flags = {"CM"}, .convert = {{",OLD", ",NEWER"}, {"WER", "M"}, {",NEM", ",CM"}}},
       ",OLD", ",CM", {}, {}, ""},
      {"a text that an earlier conversion moved",
       {.flags = {"V34", "XA"}, .convert = {{",V.34", ",V34"}, {"34,X", "34,XA"}}},
       ",V.34,X", ",V34,XA", {}, {}, ""},
      {"the same text twice converts two occurrences",
       {.flags = {"V34"}, .convert = {{",V.34", ",V34"}, {",V.34", ",V34"}}},
       ",V.34,V.34,V.34", ",V34",
       {"# ERROR  : invalid flag \"V.34\" for 2:200/1",
        "# WARNING: duplicate flag V34 for 2:200/1"},
       {" ERROR  : invalid flag V.34 for 2:200/1", " WARNING: duplicate flag V34 for 2:200/1"},
       "Flag=1 Duplicate=1"},
      {"four characters alike, the rest not",
       {.flags = {"V34", "V34B"}, .convert = {{",V34+", ",V34"}}}, ",V34B,V34", ",V34B,V34",
       {}, {}, ""},
  };
  for (const FlagsCase& c : kCases) Run(c);
}

// The order of heads and pairs decides both the messages and what survives. In ",Q,D,C,B,A,UENC"
// the head "C" comes first and removes "D", then "B", as its pairs stand in the table; "A" then
// removes "C" and finds "D" already gone, which makes three findings and not four.
TEST_F(CheckFlagsTest, RedundancyByFirstCopies) {
  // In the first row "A" empties its own slot with its first removal, so the second message has no
  // name left to put behind "due to". Its turn ends there as well, which is why the pair of "A"
  // and "B" is not reached and "B" survives.
  const FlagsCase kCases[] = {
      {"a flag redundant beside itself takes every copy",
       {.flags = {"A", "B"}, .redundant = {{"A", "A"}, {"A", "B"}}}, ",A,B,A", ",B",
       {"# WARNING: redundant flag A due to A for 2:200/1",
        "# WARNING: redundant flag A due to  for 2:200/1"},
       {}, "Redundant=2"},
      {"later copies remove nothing more, duplicates go after",
       {.flags = {"V32", "V32B"}, .redundant = {{"V32B", "V32"}}}, ",V32,V32B,v32b,V32",
       ",V32B",
       {"# WARNING: redundant flag V32 due to V32B for 2:200/1",
        "# WARNING: redundant flag V32 due to V32B for 2:200/1",
        "# WARNING: duplicate flag V32B for 2:200/1"},
       {}, "Redundant=2 Duplicate=1 Case=2"},
      {"a removed flag heads no pair",
       {.flags = {"A", "B", "C"}, .redundant = {{"A", "B"}, {"B", "C"}}}, ",A,B,C", ",A,C",
       {"# WARNING: redundant flag B due to A for 2:200/1"}, {}, "Redundant=1"},
      {"a flag removed by its own pair ends its turn",
       {.flags = {"A", "B"}, .redundant = {{"A", "A"}, {"A", "B"}}}, ",B,A", ",B",
       {"# WARNING: redundant flag A due to A for 2:200/1"}, {}, "Redundant=1"},
      {"by heads in field order, each pair in table order, targets wherever they stand",
       {.flags = {"A", "B", "C", "D"}, .user = {"ENC"},
        .redundant = {{"C", "D"}, {"A", "C"}, {"C", "B"}, {"A", "D"}}},
       ",Q,D,C,B,A,UENC", ",A,U,ENC",
       {"# ERROR  : invalid flag \"Q\" for 2:200/1",
        "# WARNING: redundant flag D due to C for 2:200/1",
        "# WARNING: redundant flag B due to C for 2:200/1",
        "# WARNING: redundant flag C due to A for 2:200/1"},
       {" ERROR  : invalid flag Q for 2:200/1", " WARNING: redundant flag D due to C for 2:200/1",
        " WARNING: redundant flag B due to C for 2:200/1",
        " WARNING: redundant flag C due to A for 2:200/1"},
       "Flag=1 Redundant=3"},
      {"duplicates by first copies still there, in their order",
       {.flags = {"A", "B"}}, ",A,B,B,A,A", ",A,B",
       {"# WARNING: duplicate flag A for 2:200/1", "# WARNING: duplicate flag A for 2:200/1",
        "# WARNING: duplicate flag B for 2:200/1"},
       {}, "Duplicate=3"},
  };
  for (const FlagsCase& c : kCases) Run(c);
}

// The verdict on a flag text is remembered; a remembered one must be the
// one matching gives, also once so many texts were met that the memory
// started afresh.
TEST_F(CheckFlagsTest, RememberedVerdictsAreTheMatchedOnes) {
  // The ten conversions are two for "xa", one each for "tAB", "xA" and the changing flag, three
  // for "abc" and two for "aBc". "Tab" adds none and stays, because "$" keeps small letters and
  // the redundant pair names "TAB" exactly.
  LoadTables({.flags = {"XA", "Q*", "T$$"}, .user = {"ABC"}, .redundant = {{"XA", "TAB"}}});
  for (int i = 0; i < 6000; ++i) {
    SCOPED_TRACE(i);
    Begin();
    // A new text in every round fills the memory, while the other flags repeat and are answered
    // from it. The field itself is never kept as a clean one, since its conversions are counted,
    // so each round really tests its flags.
    const std::string unique = "q" + std::to_string(i);
    Str255 got = BothWays([&] {
      return CheckFlags(",xa,tAB,xA," + unique + ",Tab,U,abc,aBc", kNode, state_, tables());
    });
    Collect();
    EXPECT_EQ(",XA,Q" + std::to_string(i) + ",Tab,U,ABC,ABC", got.View());
    EXPECT_EQ("Redundant=1 Duplicate=1 Case=10", CountsText(state_.Counts));
    // Must stop the test on failure, because the next line reads the first element.
    ASSERT_EQ(2u, console_.size());
    EXPECT_EQ("# WARNING: redundant flag TAB due to XA for 2:200/1", console_[0]);
  }
}

// Flags without small letters are matched against every wildcard pattern
// at once; a table with too many distinct characters for that is matched
// pattern by pattern. Both must give what MatchFlag gives for some pattern.
TEST_F(CheckFlagsTest, WildcardsAtOnceAgreeWithEachPattern) {
  const std::vector<std::string> patterns = {"T$$",  "#@@", "?B*", "V32*", "A*C", "*",  "IBN:*",
                                             "$@?",  "Z9$", "@",   "::*",  "1?",  "B$@*"};
  // None of these has a small letter, so an accepted flag comes back exactly as written. None
  // begins with U or holds a comma either, which would make it a marker or split it.
  const std::vector<std::string> flags = {"TAB", "T1B", "#02", "#0A", "XB",  "XBQQ", "V32",
                                          "V32B", "AB",  "ABC", "IBN:", "IBN:X", "Q1.", "Z9Z",
                                          "7",    "::",  ":::", "1",   "12",  "B1",  "BA1.",  "."};
  std::vector<std::string> crowded = patterns;
  // Adds a pattern for each visible character except the seven listed: 94 less 7 gives 87, and
  // with the 13 above the table holds 100 patterns.
  for (char c = '!'; c <= '~'; ++c)
    if (std::string_view("$@?*,;U").find(c) == std::string_view::npos) crowded.push_back(std::string(1, c) + "$");
  // The expected answer comes from matching the flag against each pattern singly, so no verdicts
  // are written down here and patterns or flags can be added without further changes.
  auto expectMatchFlag = [&](const std::vector<std::string>& table) {
    LoadTables({.flags = table});
    for (const std::string& flag : flags) {
      bool want = false;
      for (const std::string& pattern : table) want = want || MatchFlag(flag, pattern).Match;
      SCOPED_TRACE(flag + " against " + table.front() + "... (" + std::to_string(table.size()) + ")");
      Begin();
      Str255 got = BothWays([&] { return CheckFlags("," + flag, kNode, state_, tables()); });
      Collect();
      EXPECT_EQ(want ? "," + flag : "", got.View());
    }
  };
  // Slices of the table, so that each pattern decides some flags alone.
  for (std::size_t first = 0; first < patterns.size(); first += 3)
    expectMatchFlag({patterns.begin() + first, patterns.begin() + std::min(first + 3, patterns.size())});
  // "*" accepts any flag that is not empty, so with the whole table every flag listed must pass;
  // the refusals are decided in the slices that lack it.
  expectMatchFlag(patterns);
  expectMatchFlag(crowded);
}

// Fields that pass as they came are remembered; one with a finding or a
// count never is, however often it comes, and the tables read anew forget
// them all.
TEST_F(CheckFlagsTest, RememberedFieldsAreOnlyCleanOnes) {
  // The second and third rounds matter: a field wrongly remembered in the first would then come
  // back as it was written. ",XA,,CM" is the narrow case, as it gives no finding and no count and
  // differs only in its result.
  LoadTables({.flags = {"XA", "CM"}});
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    for (const std::string field : {",XA,CM", ",XA,cm", ",XA,XA", ",XA,,CM", ",XA,QQ"}) {
      Begin();
      Str255 got = BothWays([&] { return CheckFlags(field, kNode, state_, tables()); });
      Collect();
      if (field == ",XA,CM") {
        EXPECT_EQ(field, got.View());
        EXPECT_EQ("", CountsText(state_.Counts));
      } else {
        EXPECT_NE(field, got.View());
      }
      EXPECT_EQ(field == ",XA,XA" || field == ",XA,QQ" ? 1u : 0u, console_.size()) << field;
    }
  }
  // The same text that passed three times is now invalid in part. An entry that outlived the old
  // tables would hand ",XA,CM" back unchanged.
  LoadTables({.flags = {"XA"}});
  Begin();
  Str255 got = BothWays([&] { return CheckFlags(",XA,CM", kNode, state_, tables()); });
  Collect();
  EXPECT_EQ(",XA", got.View());
  EXPECT_EQ("Flag=1", CountsText(state_.Counts));
}

// The field is 3 characters and 126 times 2, which is 255. Splitting "UA" into the marker and a
// flag adds a comma, so the rebuilt text needs 256 and loses its last "A", leaving the comma in
// front of it at the end. The cut is silent: no finding and no count.
TEST_F(CheckFlagsTest, ResultLosesItsEndBeyond255) {
  // The comma added behind a marker makes 256 characters of a 255 field.
  std::string field = ",UA";
  for (int i = 0; i < 126; ++i) field += ",A";
  ASSERT_EQ(255u, field.size());
  std::string want = ",U";
  for (int i = 0; i < 126; ++i) want += ",A";
  want += ",";
  Run({"marker comma pushes the last flag out", {.user = {"A"}}, field, want, {}, {},
       ""});
}

// Empty ordinary flags take no slot in the flag list, so the 240 in front of "xa" cannot crowd it
// out. The first comma is skipped as the lead, which is why 255 commas make 254 empty flags.
TEST_F(CheckFlagsTest, FieldsOfCommasOnlyStayWithinTheLists) {
  Run({"254 empty flags", kXaCm, std::string(255, ','), "", {}, {}, ""});
  Run({"a flag behind 240 empty ones is kept", kXaCm, std::string(241, ',') + "xa,CM",
       ",XA,CM", {}, {}, "Case=2"});

  // 252 empty user flags: every one is reported and counted.
  LoadTables(kXaCm);
  Begin();
  // Empty user flags do take slots, unlike ordinary ones. The marker and the commas around it fill
  // three characters, and each of the other 252 commas ends one empty flag; the closing comma
  // keeps the last of them from being dropped.
  Str255 got =
      BothWays([&] { return CheckFlags(",U," + std::string(252, ','), kNode, state_, tables()); });
  Collect();
  EXPECT_EQ("", got.View());
  EXPECT_EQ(252, state_.Counts.UserFlagErrors);
  // Both sizes are required before the last elements are read, since an empty list has none.
  ASSERT_EQ(252u, console_.size());
  ASSERT_EQ(252u, report_.size());
  EXPECT_EQ("# ERROR  : invalid user flag  for 2:200/1", console_.back());
  EXPECT_EQ(" ERROR  : invalid user flag  for 2:200/1", report_.back());
}

}  // namespace
