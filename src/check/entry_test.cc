/*
 * Exercises CheckEntry one line at a time and compares the line it gives back, the console text,
 * the report, the counts and the zone and net it leaves behind. Single-line cases go through
 * CheckEntryTest::Run, which loads the tables, puts a zone and net in force and then makes the
 * call. SegmentLinesTest keeps one state over a run of lines, because zone, net, node numbers
 * already noted and the level of the segment carry from one line to the next. Sweeps over length,
 * place and byte value build their lines in loops. The last test holds FindFieldCommas against a
 * plain loop over the bytes.
 */
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "check/check_test_fixture.h"

namespace {

// Fewer than twelve rates, so the unfilled slots make 0 a valid rate.
const Tables kBase = {.baud = {300, 1200, 2400, 9600},
                      .flags = {"XA", "CM"},
                      .del = {"Some_One", "john_doe"}};

// Cases fill the members by position, so moving or inserting one shifts values in the tables of
// this file. The defaults describe a line that gives no message, counts nothing and is checked in
// 2:200 inside a net.
struct EntryCase {
  // Names the case when an expectation fails. The pointer is only borrowed, so text built at run
  // time must live until Run returns.
  const char* what;
  std::string line;
  std::string want;
  // Compared whole and in order: a case that leaves it empty asserts that the line prints nothing.
  std::vector<std::string> console = {};
  // Compared as one text whose order is that of CountsText, not of the messages: a line with
  // blanks and tail commas reports the blanks first, yet expects "TailComma=1 Space=1". Entries
  // removed for their SysOp or cut for length add nothing here.
  std::string counts = "";
  std::vector<std::string> report = {};  // empty: the console lines with one blank as lead
  // The defaults equal the zone and net in force before the line, so a case whose line changes
  // either must give the new values.
  std::int32_t zoneAfter = 2, netAfter = 200;
  // Not owned: it points at kBase or at tables local to a test, which must outlive the call of
  // Run.
  const Tables* tables = &kBase;
  std::int32_t zone = 2, net = 200;  // in force before the line
  bool outside = false;              // after a Zone or Region line
};

class CheckEntryTest : public CheckTest {
 protected:
  // Tables are loaded first, then the state is set, and only after Begin is the line checked.
  // console_ and report_ are read after Collect. OutsideNet is an input here and is not compared
  // afterwards; SegmentLinesTest does that.
  void Run(const EntryCase& c) {
    SCOPED_TRACE(c.what);
    LoadTables(*c.tables);
    state_.CurrentZone = c.zone;
    state_.CurrentNet = c.net;
    state_.OutsideNet = c.outside;
    Begin();
    Str255 got = BothWays([&] { return CheckEntry(c.line, state_, tables()); });
    Collect();
    EXPECT_EQ(c.want, got.View());
    EXPECT_EQ(c.console, console_);
    // A case cannot ask for an empty report beside console lines, since an empty list stands for
    // the forms derived from the console. Cases that spell the report out pin the texts
    // themselves, for instance that the quotes around a flag are gone there.
    EXPECT_EQ(c.report.empty() ? ReportForms(c.console) : c.report, report_);
    EXPECT_EQ(c.counts, CountsText(state_.Counts));
    EXPECT_EQ(c.zoneAfter, state_.CurrentZone);
    EXPECT_EQ(c.netAfter, state_.CurrentNet);
  }
};

TEST_F(CheckEntryTest, PrefixAndNodeText) {
  // Two of these need arithmetic. "REGIONAL@NET" is cut to "REGIONAL@N", and setting bit 5 after
  // the first letter turns @ (0x40) into a backquote (0x60) and N into n. With zone and net both
  // INT32_MIN, the text up to the slash takes 11+1+11+1 = 24 characters, so of 12345 only the 1
  // fits in the 25, while the entry itself keeps its whole number. The second "Point" case shows
  // the order: the prefix is emptied first, and the phone step then finds it empty and writes Pvt.
  const EntryCase kCases[] = {
      {"ordinary entry unchanged", ",1,Node_One,Town,Jane_Doe,46-8-123,9600,CM,XA",
       ",1,Node_One,Town,Jane_Doe,46-8-123,9600,CM,XA"},
      {"prefix case repaired silently", "HOST,100,Net_100,Town,Jane_Doe,46-8-1,9600,XA",
       "Host,100,Net_100,Town,Jane_Doe,46-8-1,9600,XA", {}, "", {}, 2, 100},
      {"lower-case prefix", "hub,5,N,T,S,1-2,9600", "Hub,5,N,T,S,1-2,9600"},
      {"unknown prefix dropped", "Point,1,N,T,S,46-8-1,9600", ",1,N,T,S,46-8-1,9600",
       {"# ERROR  : unknown prefix \"Point\" for 2:200/1!"}, "Prefix=1"},
      {"unknown prefix then unpublished phone makes Pvt",
       "Point,1,N,T,S,-Unpublished-,9600", "Pvt,1,N,T,S,-Unpublished-,9600",
       {"# ERROR  : unknown prefix \"Point\" for 2:200/1!",
        "# WARNING: unpublished phonenumber with empty instead of Pvt prefix for 2:200/1"},
       "Prefix=1 PvtPhone=1"},
      {"prefix shown capitalised with bit 5 set, cut to 10",
       "REGIONAL@NET,1,N,T,S,1-2,9600", ",1,N,T,S,1-2,9600",
       {"# ERROR  : unknown prefix \"Regional`n\" for 2:200/1!"}, "Prefix=1"},
      {"Zone line named by its number text twice, sets zone and net",
       "Zone,03,Zone_Three,T,S,1-2,9600,", "Zone,03,Zone_Three,T,S,1-2,9600",
       {"# WARNING: tail comma(s) removed for 03:03/0!"}, "TailComma=1", {}, 3, 3},
      {"Region line sets the net, flags messages name it",
       "Region,20,R,T,S,1-2,9600,XX", "Region,20,R,T,S,1-2,9600",
       {"# ERROR  : invalid flag \"XX\" for 2:20/0"}, "Flag=1",
       {" ERROR  : invalid flag XX for 2:20/0"}, 2, 20},
      {"node text cut to 25 characters", ",12345,N,T,S,+1,9600",
       "Pvt,12345,N,T,S,-Unpublished-,9600",
       {"# WARNING: invalid phonenumber \"+1\" for -2147483648:-2147483648/1"},
       "Phone=1", {}, INT32_MIN, INT32_MIN, &kBase, INT32_MIN, INT32_MIN},
  };
  for (const EntryCase& c : kCases) Run(c);
}

// A number cut or rewritten would hand this entry to another node: it is
// written as it came, and only its value sets a zone or net.
TEST_F(CheckEntryTest, NumberWrittenAsItCame) {
  // The node text is visible only inside a message, so most lines carry a tail comma, a blank or
  // the phone +1 to bring one out. Host 0002106 is named 2:0002106/0 but sets net 2106: the text
  // is copied, the value parsed. In the last case "2:200/" uses 6 of the 25 characters, which
  // leaves 19 of the 23 digits.
  const EntryCase kCases[] = {
      {"leading zeros kept", "Hub,0002106,N,T,S,1-2,9600", "Hub,0002106,N,T,S,1-2,9600"},
      {"six digits", ", 123456,N,T,S,1-2,9600", ",123456,N,T,S,1-2,9600",
       {"# WARNING: space(s) removed for 2:200/123456!"}, "Space=1"},
      {"above what a net holds", ",99999,N,T,S,+1,9600", "Pvt,99999,N,T,S,-Unpublished-,9600",
       {"# WARNING: invalid phonenumber \"+1\" for 2:200/99999"}, "Phone=1"},
      {"Host with leading zeros sets net 2106", "Host,0002106,N,T,S,1-2,9600,",
       "Host,0002106,N,T,S,1-2,9600", {"# WARNING: tail comma(s) removed for 2:0002106/0!"},
       "TailComma=1", {}, 2, 2106},
      {"Zone with leading zeros sets zone 21", "Zone,000021,N,T,S,1-2,9600,",
       "Zone,000021,N,T,S,1-2,9600", {"# WARNING: tail comma(s) removed for 000021:000021/0!"},
       "TailComma=1", {}, 21, 21},
      {"long number: node text cut to 25", ",12345678901234567890123,N,T,S,+1,9600",
       "Pvt,12345678901234567890123,N,T,S,-Unpublished-,9600",
       {"# WARNING: invalid phonenumber \"+1\" for 2:200/1234567890123456789"}, "Phone=1"},
  };
  for (const EntryCase& c : kCases) Run(c);
}

TEST_F(CheckEntryTest, SpacesTailCommasAndRemoval) {
  // Lists no rates: the entry is removed for its SysOp, and nothing about its rate is expected.
  const Tables kLongSysOp = {.del = {std::string(45, 's')}};
  // Blanks go out first, then the SysOp is looked up, then phone, rate and flags are checked. So
  // "John Doe" becomes "JohnDoe", which does not equal the listed "john_doe", and the JOHN_DOE
  // line gives one message although +1, 600 and BAD would each bring another. A removed line comes
  // back empty, but a Host has by then set the net: messages already name 2:300/0, and netAfter is
  // 300.
  const EntryCase kCases[] = {
      {"spaces and tail commas, each reported once", " Hub , 1 , A , B , C , 1-2 , 9600 ,,,",
       "Hub,1,A,B,C,1-2,9600",
       {"# WARNING: space(s) removed for 2:200/1!",
        "# WARNING: tail comma(s) removed for 2:200/1!"},
       "TailComma=1 Space=1"},
      {"a tab is a blank too", ",1,A\tB,T,S,1-2,9600\t", ",1,AB,T,S,1-2,9600",
       {"# WARNING: space(s) removed for 2:200/1!"}, "Space=1"},
      {"line of blanks becomes an entry of empty fields", " \t ", "Pvt,,,,,-Unpublished-,9600",
       {"# WARNING: space(s) removed for 2:200/!",
        "# WARNING: invalid phonenumber \"\" for 2:200/",
        "# WARNING: invalid baudrate  for 2:200/"},
       "Phone=1 Baud=1 Space=1"},
      {"missing fields written empty, then repaired", "Hub,7", "Hub,7,,,,-Unpublished-,9600",
       {"# WARNING: invalid phonenumber \"\" for 2:200/7",
        "# WARNING: invalid baudrate  for 2:200/7"}, "Phone=1 Baud=1"},
      {"listed SysOp removed, later steps skipped", ",3,N,T,JOHN_DOE,+1,600,BAD", "",
       {"# WARNING: entry for 2:200/3, SysOp JOHN_DOE, removed."}},
      {"SysOp written with a blank no longer matches", ",3,N,T,John Doe,1-2,9600",
       ",3,N,T,JohnDoe,1-2,9600",
       {"# WARNING: space(s) removed for 2:200/3!"}, "Space=1"},
      {"SysOp name of 45 characters matched whole",
       ",3,N,T," + std::string(45, 'S') + ",1-2,9600", "",
       {"# WARNING: entry for 2:200/3, SysOp " + std::string(45, 'S') + ", removed."}, "", {},
       2, 200, &kLongSysOp},
      {"removed Host line still sets the net", "Host, 300,N,T,John_Doe,1-2,9600", "",
       {"# WARNING: space(s) removed for 2:300/0!",
        "# WARNING: entry for 2:300/0, SysOp John_Doe, removed."},
       "Space=1", {}, 2, 300},
  };
  for (const EntryCase& c : kCases) Run(c);
}

TEST_F(CheckEntryTest, PhoneAndPvt) {
  // A phone is either "-Unpublished-" in any letter case or groups of digits with single dashes
  // between them, not beginning with 000. Anything else is replaced by "-Unpublished-" and counted
  // under Phone; an empty prefix then becomes Pvt with no second message, while Hub stays.
  // PvtPhone counts only a mismatch between a valid phone and the prefix: an unpublished phone
  // without a prefix gains Pvt, and Pvt with a published phone loses the phone.
  const EntryCase kCases[] = {
      {"unpublished in capitals normalised", "Pvt,4,N,T,S,-UNPUBLISHED-,9600",
       "Pvt,4,N,T,S,-Unpublished-,9600"},
      {"other prefixes may be unpublished", "Hold,4,N,T,S,-unpublished-,9600",
       "Hold,4,N,T,S,-Unpublished-,9600"},
      {"numbers separated by dashes", ",4,N,T,S,1-2-3,9600", ",4,N,T,S,1-2-3,9600"},
      {"one number alone", ",4,N,T,S,4681234,9600", ",4,N,T,S,4681234,9600"},
      {"single zeros are fine", ",4,N,T,S,0-1-2,9600", ",4,N,T,S,0-1-2,9600"},
      {"two dashes together: an empty part", ",4,N,T,S,1--2-3,9600",
       "Pvt,4,N,T,S,-Unpublished-,9600",
       {"# WARNING: invalid phonenumber \"1--2-3\" for 2:200/4"}, "Phone=1"},
      {"a dash at the end", "Hub,4,N,T,S,1-2-3-,9600", "Hub,4,N,T,S,-Unpublished-,9600",
       {"# WARNING: invalid phonenumber \"1-2-3-\" for 2:200/4"}, "Phone=1"},
      {"a dash in front", ",4,N,T,S,-1-2,9600", "Pvt,4,N,T,S,-Unpublished-,9600",
       {"# WARNING: invalid phonenumber \"-1-2\" for 2:200/4"}, "Phone=1"},
      {"invalid phone makes the entry Pvt", ",4,N,T,S,-Unlisted-,9600",
       "Pvt,4,N,T,S,-Unpublished-,9600",
       {"# WARNING: invalid phonenumber \"-Unlisted-\" for 2:200/4"}, "Phone=1"},
      {"lone dash", ",4,N,T,S,-,9600", "Pvt,4,N,T,S,-Unpublished-,9600",
       {"# WARNING: invalid phonenumber \"-\" for 2:200/4"}, "Phone=1"},
      {"leading 000", ",4,N,T,S,000-12-345,9600", "Pvt,4,N,T,S,-Unpublished-,9600",
       {"# WARNING: invalid phonenumber \"000-12-345\" for 2:200/4"}, "Phone=1"},
      {"Hub keeps its prefix", "Hub,4,N,T,S,+46-8-123,9600", "Hub,4,N,T,S,-Unpublished-,9600",
       {"# WARNING: invalid phonenumber \"+46-8-123\" for 2:200/4"}, "Phone=1"},
      {"unpublished needs Pvt", ",4,N,T,S,-Unpublished-,9600",
       "Pvt,4,N,T,S,-Unpublished-,9600",
       {"# WARNING: unpublished phonenumber with empty instead of Pvt prefix for 2:200/4"},
       "PvtPhone=1"},
      {"Pvt needs unpublished", "Pvt,4,N,T,S,46-8-123,9600", "Pvt,4,N,T,S,-Unpublished-,9600",
       {"# WARNING: Pvt prefix should have unpublished phonenumber for 2:200/4"},
       "PvtPhone=1"},
  };
  for (const EntryCase& c : kCases) Run(c);
}

// Phones are tested eight characters at a time: every character that is
// neither digit nor dash must be found wherever it stands, in phones of
// every length around the width of that test.
// Phones are looked at eight or sixteen bytes at a time, the latter where
// the line goes on far enough after the phone: both, at every length.
TEST_F(CheckEntryTest, EveryPhoneCharacterIsLookedAt) {
  LoadTables({.baud = {9600}, .flags = {"CM", "XA", "MO", "LO"}});
  // The short tail puts 5 bytes after the phone, so sixteen bytes from its start exist only from
  // length 11 on. The long one puts 17 there, enough at every length.
  for (const std::string tail : {",9600", ",9600,CM,XA,MO,LO"}) {
    for (std::size_t length = 1; length <= 20; ++length) {
      // The last round, at == length, puts no odd byte in and is the valid phone that must come
      // back unchanged.
      for (std::size_t at = 0; at <= length; ++at) {
        // Slash and colon lie just outside 0 to 9, and the full stop just above the dash. 0xB5 is
        // the digit 5 with its high bit set, so a test that drops that bit would take it for a
        // digit.
        for (char odd : {'/', ':', '.', '+', 'A', '\xB5', '\x01', '\x7F'}) {
          std::string phone(length, '7');
          // Dashes stand at 1, 4, 7 and so on but not at the last place, which would be an empty
          // part: length 5 gives "7-777", length 8 gives "7-77-777". Without the odd byte the
          // phone is therefore valid.
          for (std::size_t i = 1; i + 1 < length; i += 3) phone[i] = '-';
          if (at < length) phone[at] = odd;
          if (phone[0] == '-' || phone.starts_with("000")) continue;
          const bool valid = at == length;
          const std::string line = ",4,N,T,S," + phone + tail;
          SCOPED_TRACE(line);
          Begin();
          Str255 got = BothWays([&] { return CheckEntry(line, state_, tables()); });
          Collect();
          // Compared from the first comma on, because an invalid phone may also turn the empty
          // prefix into Pvt; both "Pvt,4,..." and ",4,..." then reduce to ",4,...".
          EXPECT_EQ(valid ? line : ",4,N,T,S,-Unpublished-" + tail,
                    got.View().substr(got.View().find(',')));
          EXPECT_EQ(valid ? "" : "Phone=1", CountsText(state_.Counts));
        }
      }
    }
  }
}

// An empty part (a dash next to another or at the end) wherever it stands,
// in phones of every length around the widths of both tests.
TEST_F(CheckEntryTest, EveryEmptyPhonePartIsFound) {
  LoadTables({.baud = {9600}, .flags = {"CM", "XA", "MO", "LO"}});
  for (const std::string tail : {",9600", ",9600,CM,XA,MO,LO"}) {
    for (std::size_t length = 2; length <= 20; ++length) {
      // Starting at 1 keeps a digit in front, so the empty part is the only thing wrong. Length 4
      // gives "7--7", "77--" and "777-".
      for (std::size_t at = 1; at < length; ++at) {
        std::string phone(length, '7');
        phone[at] = '-';
        if (at + 1 < length) phone[at + 1] = '-';  // two together, else one at the end
        const std::string line = ",4,N,T,S," + phone + tail;
        SCOPED_TRACE(line);
        Begin();
        Str255 got = BothWays([&] { return CheckEntry(line, state_, tables()); });
        Collect();
        EXPECT_EQ(",4,N,T,S,-Unpublished-" + tail, got.View().substr(got.View().find(',')));
        EXPECT_EQ("Phone=1", CountsText(state_.Counts));
      }
    }
  }
}

// "-Unpublished-" in any letter case is read a word at a time: every byte
// at every place, against the rule that only a-z and A-Z stand for each
// other.
TEST_F(CheckEntryTest, UnpublishedInAnyLetterCase) {
  LoadTables({.baud = {9600}});
  const std::string normal = "-Unpublished-";
  for (std::size_t at = 0; at < normal.size(); ++at) {
    for (int b = 0; b < 256; ++b) {
      // A comma would end the phone early and a blank would be taken out with a message of its
      // own, so neither reaches the comparison as a byte of the phone.
      if (b == ',' || b == ' ' || b == '\t') continue;  // a field's end, blanks
      std::string phone = normal;
      // The two dashes matter as much as the letters: 0x0D differs from the dash, 0x2D, only in
      // bit 5, so a comparison that sets that bit in every byte would accept a carriage return
      // there.
      phone[at] = static_cast<char>(b);
      const std::string line = ",4,N,T,S," + phone + ",9600";
      SCOPED_TRACE(line);
      Begin();
      const Str255 got = BothWays([&] { return CheckEntry(line, state_, tables()); });
      Collect();
      EXPECT_EQ("Pvt,4,N,T,S,-Unpublished-,9600", got.View());
      // Both outcomes give the same line, since a recognised phone without prefix gains Pvt and an
      // unrecognised one is replaced and gains Pvt too. Only the count tells them apart, and
      // EqualIgnoringCase supplies the rule.
      EXPECT_EQ(EqualIgnoringCase(phone, normal) ? "PvtPhone=1" : "Phone=1",
                CountsText(state_.Counts));
    }
  }
}

TEST_F(CheckEntryTest, InternetNodes) {
  // The lists differ on purpose of the cases: IBNX is a valid flag but not in ipflags, so it stays
  // in the line without making an Internet node. XX becomes IBN only through convert. In the
  // patterns, IT@ accepts IT7, and INA:* accepts INA: with a host after it.
  const Tables kIp = {.baud = {300, 9600},
                      .flags = {"IBN", "IBN:*", "INA:*", "XA", "IT@", "IBNX"},
                      .user = {"INA:*"},
                      .ipflags = {"IBN", "IBN:*", "INA:*", "IT@"},
                      .convert = {{",XX", ",IBN"}}};
  // Fills the positions between counts and tables with their defaults, so that each case is
  // checked in 2:200 with kIp. The text is not copied: what must outlive the case.
  auto ip = [&](const char* what, std::string line, std::string want,
                std::vector<std::string> console = {}, std::string counts = "") {
    return EntryCase{what, std::move(line), std::move(want), std::move(console),
                     std::move(counts), {}, 2, 200, &kIp};
  };
  // A flag matching ipflags lifts two rules: an unpublished phone may stand without Pvt, and 000
  // followed by four numbers from 0 to 255 is accepted as a phone. The flags are tried after
  // blanks are gone but before convert is applied, which is why XX ends up as IBN in a line that
  // still gained Pvt. Letter case does not matter to the test; "ina" is put into capitals later
  // and counted as three letters. Pvt is stricter than the address: it still forces the
  // unpublished phone.
  const EntryCase kCases[] = {
      ip("unpublished without prefix stays", ",1,N,T,S,-Unpublished-,9600,IBN",
         ",1,N,T,S,-Unpublished-,9600,IBN"),
      ip("IP address as phone", ",1,N,T,S,000-192-0-2-1,9600,IBN:24555",
         ",1,N,T,S,000-192-0-2-1,9600,IBN:24555"),
      ip("leading zeros and the extremes", "Hub,1,N,T,S,000-010-0-255-00,9600,XA,INA:h.example",
         "Hub,1,N,T,S,000-010-0-255-00,9600,XA,INA:h.example"),
      ip("pattern letters in any case, nothing changed by the test",
         ",1,N,T,S,-Unpublished-,9600,ina:host", ",1,N,T,S,-Unpublished-,9600,INA:host", {},
         "Case=3"),
      ip("a user flag counts", ",1,N,T,S,-Unpublished-,9600,XA,U,INA:host",
         ",1,N,T,S,-Unpublished-,9600,XA,U,INA:host"),
      ip("spaces go before the test", ",1,N,T,S,-Unpublished-,9600, IBN",
         ",1,N,T,S,-Unpublished-,9600,IBN", {"# WARNING: space(s) removed for 2:200/1!"},
         "Space=1"),
      ip("digit wildcard", ",1,N,T,S,-Unpublished-,9600,IT7",
         ",1,N,T,S,-Unpublished-,9600,IT7"),
      ip("a flag CONVERT would make IBN is not one", ",1,N,T,S,-Unpublished-,9600,XX",
         "Pvt,1,N,T,S,-Unpublished-,9600,IBN",
         {"# WARNING: unpublished phonenumber with empty instead of Pvt prefix for 2:200/1"},
         "PvtPhone=1"),
      ip("only the flags field counts", ",1,IBN,IBN,S,-Unpublished-,9600,XA",
         "Pvt,1,IBN,IBN,S,-Unpublished-,9600,XA",
         {"# WARNING: unpublished phonenumber with empty instead of Pvt prefix for 2:200/1"},
         "PvtPhone=1"),
      ip("whole texts only", ",1,N,T,S,-Unpublished-,9600,IBNX",
         "Pvt,1,N,T,S,-Unpublished-,9600,IBNX",
         {"# WARNING: unpublished phonenumber with empty instead of Pvt prefix for 2:200/1"},
         "PvtPhone=1"),
      ip("IP phone of a node without IP flag", ",1,N,T,S,000-192-0-2-1,9600,XA",
         "Pvt,1,N,T,S,-Unpublished-,9600,XA",
         {"# WARNING: invalid phonenumber \"000-192-0-2-1\" for 2:200/1"}, "Phone=1"),
      ip("Pvt still wants the unpublished phone", "Pvt,1,N,T,S,000-192-0-2-1,9600,IBN",
         "Pvt,1,N,T,S,-Unpublished-,9600,IBN",
         {"# WARNING: Pvt prefix should have unpublished phonenumber for 2:200/1"},
         "PvtPhone=1"),
  };
  for (const EntryCase& c : kCases) Run(c);

  // Not an IP address: an invalid phone, which still makes an Internet node
  // without prefix Pvt.
  for (const char* phone : {"000-256-0-0-1", "000-1-2-3", "000-1-2-3-4-5", "000-1234-1-1-1",
                            "000-1-2-3-", "000--1-2-3", "000-1-2-3-4-", "0000-1-2-3-4",
                            "000-1-2-3-x", "000"}) {
    // Each phone breaks one part of the address form: a number above 255, three or five numbers
    // instead of four, an empty part, a letter, or 0000 where 000 must stand. IBN alone would
    // allow an unpublished phone with no prefix, so the Pvt expected here comes from the phone
    // having been invalid.
    Run(ip(phone, ",1,N,T,S," + std::string(phone) + ",9600,IBN",
           "Pvt,1,N,T,S,-Unpublished-,9600,IBN",
           {"# WARNING: invalid phonenumber \"" + std::string(phone) + "\" for 2:200/1"},
           "Phone=1"));
  }
}

TEST_F(CheckEntryTest, BaudRate) {
  const Tables kDefault2400 = {.baud = {300, 1200, 2400, 9600}, .baudDefault = 2400};
  // Twelve rates, with 33600 last: a search that stopped one short would replace it by the
  // default.
  const Tables kTwelve = {.baud = {300, 1200, 2400, 4800, 7200, 9600, 12000, 14400, 16800,
                                   19200, 28800, 33600}};
  // Where the tables give no default, an unknown rate becomes 9600. The rate text in a message is
  // cut to 10 characters, so 12345678901 is shown as 1234567890, and an empty rate leaves two
  // blanks in a row. A leading zero is no error: 09600 has the value 9600 and is written anew
  // without a message.
  const EntryCase kCases[] = {
      {"unknown rate replaced by the default", ",6,N,T,S,1-2,600", ",6,N,T,S,1-2,2400",
       {"# WARNING: invalid baudrate 600 for 2:200/6"}, "Baud=1", {}, 2, 200, &kDefault2400},
      {"leading zero dropped silently", ",6,N,T,S,1-2,09600", ",6,N,T,S,1-2,9600"},
      {"the last slot is searched", ",6,N,T,S,1-2,33600", ",6,N,T,S,1-2,33600", {}, "", {},
       2, 200, &kTwelve},
      {"rate text cut to 10", ",6,N,T,S,1-2,12345678901", ",6,N,T,S,1-2,9600",
       {"# WARNING: invalid baudrate 1234567890 for 2:200/6"}, "Baud=1"},
      {"a line that ends before the rate", ",6,N,T,S,1-2", ",6,N,T,S,1-2,9600",
       {"# WARNING: invalid baudrate  for 2:200/6"}, "Baud=1"},
  };
  for (const EntryCase& c : kCases) Run(c);
}

// A compiler rejects an entry with the rate 0: no field counts as 0, how
// many rates the table lists notwithstanding, and a tab after the rate is a
// blank.
TEST_F(CheckEntryTest, NoBaudRateZero) {
  // Eleven and twelve rates differ in whether a slot is left over, and the third table has a
  // default other than 9600. Each field must get the same verdict with all three.
  Tables eleven = {.baud = {300, 1200, 2400, 4800, 7200, 9600, 12000, 14400, 16800, 19200,
                            28800},
                   .flags = {"XA"}};
  Tables twelve = eleven;
  twelve.baud.push_back(33600);
  Tables elevenDefault = eleven;
  elevenDefault.baudDefault = 2400;
  struct Case {
    const char* field;
    bool valid;
  };
  const Case kFields[] = {{"", false}, {"abc", false}, {"0", false}, {"9600a", false},
                          {"$", false}, {"9600", true}};
  for (const Tables* t : {&eleven, &twelve, &elevenDefault}) {
    const std::string rate = std::to_string(t->baudDefault);
    for (const Case& f : kFields) {
      for (const std::string tail : {"", ",XA"}) {
        if (tail.empty() && *f.field == '\0') continue;  // a tail comma: the case above
        const std::string line = ",6,N,T,S,1-2," + std::string(f.field) + tail;
        // Begins as the valid case, in which the line comes back as it went in. what points into
        // line, which lives until the end of this round, after Run.
        EntryCase c{line.c_str(), line, line};
        c.tables = t;
        if (!f.valid) {
          // The replacement is read from the tables, so the same code expects 2400 for the third
          // table. The tail must survive it.
          c.want = ",6,N,T,S,1-2," + rate + tail;
          c.console = {"# WARNING: invalid baudrate " + std::string(f.field) + " for 2:200/6"};
          c.counts = "Baud=1";
        }
        Run(c);
      }
    }
    // The blank is removed before the rate is read, so the field is 9600 and only the blank is
    // reported.
    EntryCase tab{"a tab after the rate", ",6,N,T,S,1-2,9600\t,XA", ",6,N,T,S,1-2,9600,XA",
                  {"# WARNING: space(s) removed for 2:200/6!"}, "Space=1"};
    tab.tables = t;
    Run(tab);
  }
}

// A rate with eight bytes of the line from its start is read eight bytes at
// once: lengths up to eight, the first and last digit, and the bytes just
// outside the digits.
TEST_F(CheckEntryTest, BaudRateBeforeFlags) {
  // All twelve slots filled, so that 0 is no valid rate; 133 is what a
  // byte of 0xB5 would count as if its high bit went unseen.
  const Tables kLong = {.baud = {12345678, 1234567, 300, 5, 1200, 2400, 133, 9600, 14400, 19200,
                                 28800, 33600},
                        .flags = {"XA", "CM", "MO"}};
  // The tail ",XA,CM,MO" has 9 bytes, so even the rate 5 has eight bytes from its start. Each
  // wrong byte is chosen to come near a listed rate: 29: would be 200+90+10 = 300 if the colon
  // counted as 10, and 0xB5 less 0x30 is 133. The literal after \xB0 is split because a hex escape
  // takes in every hex digit that follows it.
  const EntryCase kCases[] = {
      {"eight digits", ",6,N,T,S,1-2,12345678,XA,CM,MO", ",6,N,T,S,1-2,12345678,XA,CM,MO"},
      {"seven digits", ",6,N,T,S,1-2,1234567,XA,CM,MO", ",6,N,T,S,1-2,1234567,XA,CM,MO"},
      {"one digit", ",6,N,T,S,1-2,5,XA,CM,MO", ",6,N,T,S,1-2,5,XA,CM,MO"},
      {"last digit off", ",6,N,T,S,1-2,12345677,XA,CM,MO", ",6,N,T,S,1-2,9600,XA,CM,MO",
       {"# WARNING: invalid baudrate 12345677 for 2:200/6"}, "Baud=1"},
      {"first digit off", ",6,N,T,S,1-2,22345678,XA,CM,MO", ",6,N,T,S,1-2,9600,XA,CM,MO",
       {"# WARNING: invalid baudrate 22345678 for 2:200/6"}, "Baud=1"},
      {"leading zero written anew", ",6,N,T,S,1-2,0300,XA,CM,MO", ",6,N,T,S,1-2,300,XA,CM,MO"},
      {"a lone zero is 0", ",6,N,T,S,1-2,0,XA,CM,MO", ",6,N,T,S,1-2,9600,XA,CM,MO",
       {"# WARNING: invalid baudrate 0 for 2:200/6"}, "Baud=1"},
      {"colon, one above 9, after the digits", ",6,N,T,S,1-2,29:,XA,CM,MO",
       ",6,N,T,S,1-2,9600,XA,CM,MO", {"# WARNING: invalid baudrate 29: for 2:200/6"}, "Baud=1"},
      {"slash before the digits", ",6,N,T,S,1-2,/300,XA,CM,MO", ",6,N,T,S,1-2,9600,XA,CM,MO",
       {"# WARNING: invalid baudrate /300 for 2:200/6"}, "Baud=1"},
      {"a byte with its high bit", ",6,N,T,S,1-2,3\xB0" "00,XA,CM,MO",
       ",6,N,T,S,1-2,9600,XA,CM,MO",
       {"# WARNING: invalid baudrate 3\xB0" "00 for 2:200/6"}, "Baud=1"},
      {"a byte above 127 alone", ",6,N,T,S,1-2,\xB5,XA,CM,MO", ",6,N,T,S,1-2,9600,XA,CM,MO",
       {"# WARNING: invalid baudrate \xB5 for 2:200/6"}, "Baud=1"},
      {"sign in front is read by the full rules", ",6,N,T,S,1-2,+300,XA,CM,MO",
       ",6,N,T,S,1-2,300,XA,CM,MO"},
  };
  // Copied, not referenced, because the tables are set here for all cases at once and kCases is
  // const.
  for (EntryCase c : kCases) {
    c.tables = &kLong;
    Run(c);
  }
}

// A line is given back as it came only when nothing of it changes: each of
// these differs from its rewrite by a repair that reports nothing.
TEST_F(CheckEntryTest, SilentRewritesAreNotCopiedThrough) {
  const Tables kUser = {.baud = {9600}, .flags = {"XA", "CM"}, .user = {"ABC", "DEF"}};
  // The first line is the counterpart: nothing changes, so it must come back byte for byte. Of the
  // others, the lone comma and the repeated user marker do bring a message; the rest change
  // without one, so a caller could not tell from the messages that the line differs. "UABC" is
  // split into marker and flag, and a U with no flag after it is dropped together with its comma.
  const EntryCase kCases[] = {
      {"kept as it came", "Hub,5,N,T,S,1-2,9600,CM,XA,U,ABC,DEF",
       "Hub,5,N,T,S,1-2,9600,CM,XA,U,ABC,DEF", {}, "", {}, 2, 200, &kUser},
      {"prefix letters", "hUB,5,N,T,S,1-2,9600", "Hub,5,N,T,S,1-2,9600"},
      {"sign before the rate", ",5,N,T,S,1-2,+9600", ",5,N,T,S,1-2,9600"},
      {"empty flag between two", ",5,N,T,S,1-2,9600,XA,,CM", ",5,N,T,S,1-2,9600,XA,CM"},
      {"lone comma after the rate", ",5,N,T,S,1-2,9600,", ",5,N,T,S,1-2,9600",
       {"# WARNING: tail comma(s) removed for 2:200/5!"}, "TailComma=1"},
      {"user marker without its comma", ",5,N,T,S,1-2,9600,XA,UABC",
       ",5,N,T,S,1-2,9600,XA,U,ABC", {}, "", {}, 2, 200, &kUser},
      {"user marker repeated", ",5,N,T,S,1-2,9600,U,ABC,U,DEF", ",5,N,T,S,1-2,9600,U,ABC,DEF",
       {"# ERROR  : invalid user flag  for 2:200/5"}, "UserFlag=1", {}, 2, 200, &kUser},
      {"user part ending in a comma", ",5,N,T,S,1-2,9600,U,ABC,DEF,U",
       ",5,N,T,S,1-2,9600,U,ABC,DEF", {}, "", {}, 2, 200, &kUser},
      {"user marker alone", ",5,N,T,S,1-2,9600,XA,U", ",5,N,T,S,1-2,9600,XA", {}, "", {}, 2,
       200, &kUser},
  };
  for (const EntryCase& c : kCases) Run(c);
}

TEST_F(CheckEntryTest, CutTo157) {
  auto x = [](std::size_t n, char c) { return std::string(n, c); };
  // ",1,<name>,<location>,<sysop>,1-2,9600<flags>": 14 characters besides
  // name, location, SysOp and flags.
  auto entry = [&](std::size_t name, std::size_t location, std::size_t sysOp,
                   const std::string& flags) {
    // With one-character fields and no flags this gives 17 characters, and the cases choose their
    // lengths from the sum: 100+42+1+14 is exactly 157.
    return ",1," + x(name, 'N') + "," + x(location, 'L') + "," + x(sysOp, 'S') +
           ",1-2,9600" + flags;
  };
  const std::string sysOp255 = x(248, 'S');
  // The excess over 157 is taken from the name, then the location, each down to one character,
  // then from the flags. At 177 the excess is 20: 1 from the name, 19 from the location, 30 to 11.
  // At 160 it is 3: one each from name and location and one from the flags, which leaves ",XA,C",
  // and the C is then dropped as invalid. A second limit of 255 holds for the result: at 277 the
  // SysOp gives 22, 248 to 226. Where it cannot, the phone shrinks to one character, then the
  // number.
  const EntryCase kCases[] = {
      {"157 is not cut", entry(100, 42, 1, ""), entry(100, 42, 1, "")},
      {"158 loses the last character of the name", entry(100, 43, 1, ""),
       entry(99, 43, 1, ""),
       {"# WARNING: entry for 2:200/1 of 158 chars cut to 157 for MAKENL"}},
      {"name keeps its first character, location takes the rest",
       entry(2, 30, 131, ""), entry(1, 11, 131, ""),
       {"# WARNING: entry for 2:200/1 of 177 chars cut to 157 for MAKENL"}},
      {"flags cut, and the flag cut in two reported by the second pass",
       entry(2, 2, 136, ",XA,CM"), entry(1, 1, 136, ",XA"),
       {"# WARNING: entry for 2:200/1 of 160 chars cut to 157 for MAKENL",
        "= BEWARE: cut 1 chars from Flags as well!",
        "# ERROR  : invalid flag \"C\" for 2:200/1"},
       "Flag=1",
       {" WARNING: entry for 2:200/1 of 160 chars cut to 157 for MAKENL",
        " BEWARE: cut 1 chars from Flags as well!",
        " ERROR  : invalid flag C for 2:200/1"}},
      {"excess beyond the flags empties them; the entry stays long",
       entry(1, 1, 150, ",XA"), entry(1, 1, 150, ""),
       {"# WARNING: entry for 2:200/1 of 169 chars cut to 157 for MAKENL",
        "= BEWARE: cut 12 chars from Flags as well!"},
       "",
       {" WARNING: entry for 2:200/1 of 169 chars cut to 157 for MAKENL",
        " BEWARE: cut 12 chars from Flags as well!"}},
      {"255 characters in, repairs push the result past 255: the SysOp gives way",
       ",1,N,L," + sysOp255, "Pvt,1,N,L," + x(226, 'S') + ",-Unpublished-,9600",
       {"# WARNING: invalid phonenumber \"\" for 2:200/1",
        "# WARNING: invalid baudrate  for 2:200/1",
        "# WARNING: entry for 2:200/1 of 277 chars cut to 157 for MAKENL",
        "= BEWARE: cut 120 chars from Flags as well!"},
       "Phone=1 Baud=1",
       {" WARNING: invalid phonenumber \"\" for 2:200/1",
        " WARNING: invalid baudrate  for 2:200/1",
        " WARNING: entry for 2:200/1 of 277 chars cut to 157 for MAKENL",
        " BEWARE: cut 120 chars from Flags as well!"}},
      {"a SysOp of one character leaves it to the phone",
       ",1,N,L,S," + x(246, '1'), ",1,N,L,S," + x(241, '1') + ",9600",
       {"# WARNING: invalid baudrate  for 2:200/1",
        "# WARNING: entry for 2:200/1 of 260 chars cut to 157 for MAKENL",
        "= BEWARE: cut 103 chars from Flags as well!"}, "Baud=1"},
      {"a number field of 250 characters gives way last, so seven fields stay",
       "Host," + x(250, '7'), "Host," + x(240, '7') + ",,,,-,9600",
       {"# WARNING: invalid phonenumber \"\" for 2:" + x(23, '7'),
        "# WARNING: invalid baudrate  for 2:" + x(23, '7'),
        "# WARNING: entry for 2:" + x(23, '7') + " of 277 chars cut to 157 for MAKENL",
        "= BEWARE: cut 120 chars from Flags as well!"},
       "Phone=1 Baud=1", {}, 2, 0},
  };
  // The indices pick the three cases at the limit of 255, so a case inserted before them needs
  // these changed. The assertions guard the hand-made lengths: 7+248, 9+246 and 5+250 for the
  // input.
  for (int i : {5, 6, 7}) {
    ASSERT_EQ(255u, kCases[i].line.size());
    ASSERT_EQ(255u, kCases[i].want.size());
  }
  for (const EntryCase& c : kCases) Run(c);
}

// With STRUCTURE: the fields a compiler would keep only as "-Unknown-", and
// bytes it would turn into "?", named by field as they are written, after
// every other message of the entry. Without it the same lines say nothing
// of this.
TEST_F(CheckEntryTest, EmptyFieldsAndOddBytes) {
  Tables structure = {.baud = {300, 9600}, .flags = {"XA", "INA:*"}, .structure = true};
  // With it the line comes to 69 bytes, more than one 64-byte step of the comma search, while the
  // other lines here stay shorter.
  const std::string longTail = ",9600,XA,INA:some.host.name.example.org";
  // The fields are judged as written, after the repairs: an empty phone or rate has been filled by
  // then and is not called empty, and odd bytes in a replaced phone or rate or a dropped flag
  // leave no message. These warnings add to no count. In the location, \x01B is a single escape
  // for the byte 0x1B, because B is a hex digit.
  const EntryCase kCases[] = {
      {"all there", ",1,N,T,S,1-2,9600", ",1,N,T,S,1-2,9600"},
      {"a short entry padded", ",2434", "Pvt,2434,,,,-Unpublished-,9600",
       {"# WARNING: invalid phonenumber \"\" for 2:200/2434",
        "# WARNING: invalid baudrate  for 2:200/2434",
        "# WARNING: empty system name for 2:200/2434",
        "# WARNING: empty location for 2:200/2434",
        "# WARNING: empty SysOp for 2:200/2434"},
       "Phone=1 Baud=1"},
      {"empty location alone, blanks taken out first", "Host,1,N, \t,S,1-2,9600",
       "Host,1,N,,S,1-2,9600",
       {"# WARNING: space(s) removed for 2:1/0!", "# WARNING: empty location for 2:1/0"},
       "Space=1", {}, 2, 1},
      {"8-bit name, control character in the location, DEL in the SysOp",
       ",1,M\xFCnchen,A\x01B,S\x7F,1-2,9600", ",1,M\xFCnchen,A\x01B,S\x7F,1-2,9600",
       {"# WARNING: character outside printable 7-bit ASCII in system name for 2:200/1",
        "# WARNING: character outside printable 7-bit ASCII in location for 2:200/1",
        "# WARNING: character outside printable 7-bit ASCII in SysOp for 2:200/1"}},
      {"a long line the same way", ",1,M\xFCnchen,Town,Sysop_Name,1-2" + longTail,
       ",1,M\xFCnchen,Town,Sysop_Name,1-2" + longTail,
       {"# WARNING: character outside printable 7-bit ASCII in system name for 2:200/1"}},
      {"a flag a pattern accepts", ",1,N,T,S,1-2,9600,INA:m\xFCnchen.example",
       ",1,N,T,S,1-2,9600,INA:m\xFCnchen.example",
       {"# WARNING: character outside printable 7-bit ASCII in flags for 2:200/1"}},
      {"a removed flag, phone or baud rate leaves none", ",1,N,T,S,1-\xB2,96\xB0,X\xC4",
       "Pvt,1,N,T,S,-Unpublished-,9600",
       {"# WARNING: invalid phonenumber \"1-\xB2\" for 2:200/1",
        "# WARNING: invalid baudrate 96\xB0 for 2:200/1",
        "# ERROR  : invalid flag \"X\xC4\" for 2:200/1"},
       "Phone=1 Baud=1 Flag=1",
       {" WARNING: invalid phonenumber \"1-\xB2\" for 2:200/1",
        " WARNING: invalid baudrate 96\xB0 for 2:200/1",
        " ERROR  : invalid flag X\xC4 for 2:200/1"}},
  };
  Tables quiet = structure;
  quiet.structure = false;
  // Each case runs twice, with structure on and then off, and the second run must give the same
  // line and counts.
  for (EntryCase c : kCases) {
    c.tables = &structure;
    Run(c);
    c.tables = &quiet;
    // Only console is filtered. A case that spells out its report must therefore have none of
    // these messages, or its second run would still expect them in the report.
    std::erase_if(c.console, [](const std::string& line) {
      return line.starts_with("# WARNING: empty ") ||
             line.starts_with("# WARNING: character outside");
    });
    Run(c);
  }
}

// Lines of one segment in turn: what each becomes and says, and whether the
// entries after it are in a net.
struct SegmentLine {
  std::string line;
  std::string want;  // "=": as it went in
  std::vector<std::string> console = {};
  bool outsideAfter = false;
};

// Unlike CheckEntryTest, it does not reset anything between lines, so a line's expected result
// depends on those above it; reordering a list changes what it tests.
class SegmentLinesTest : public CheckTest {
 protected:
  // Starts in 2:200 inside a net, and calls LoadTables and Begin once for the whole list. Counts
  // are left in state_ for the test to compare as a total afterwards.
  void RunLines(const std::vector<SegmentLine>& lines, const Tables& t) {
    LoadTables(t);
    state_.CurrentZone = 2;
    state_.CurrentNet = 200;
    state_.OutsideNet = false;
    Begin();
    for (const SegmentLine& l : lines) {
      SCOPED_TRACE(l.line);
      // console_ grows over the whole list, so its size before the call marks where the messages
      // of this line begin.
      std::size_t before = console_.size();
      Str255 got = BothWays([&] { return CheckEntry(l.line, state_, tables()); });
      EXPECT_EQ(l.want == "=" ? l.line : l.want, got.View());
      Collect();
      EXPECT_EQ(l.console, std::vector<std::string>(console_.begin() + long(before),
                                                    console_.end()));
      EXPECT_EQ(l.outsideAfter, state_.OutsideNet);
    }
    // The report is compared once for the whole run, against forms derived from all console lines
    // together.
    EXPECT_EQ(ReportForms(console_), report_);
  }
};

TEST_F(SegmentLinesTest, ZoneRegionAndHostLinesSetZoneNetAndWhetherInANet) {
  // A Zone line sets both zone and net to its number, so node 5 is named 3:3/5. Zone and Region
  // lines put what follows outside a net, where an invalid or unpublished phone leaves the prefix
  // empty; a Host line puts it inside again, where the same phone brings Pvt. Host 2400 is removed
  // for its SysOp and still does so: node 7 after it is in 3:2400 and gains Pvt. A Hub changes
  // none of the three.
  RunLines({
      {",1,N,T,S,+1,9600", "Pvt,1,N,T,S,-Unpublished-,9600",
       {"# WARNING: invalid phonenumber \"+1\" for 2:200/1"}},
      {"Zone,3,Z,T,S,1-2,9600", "=", {}, true},
      {",5,N,T,S,+1,9600", ",5,N,T,S,-Unpublished-,9600",
       {"# WARNING: invalid phonenumber \"+1\" for 3:3/5"}, true},
      {"Hub,6,N,T,S,1-2,9600", "=", {}, true},
      {"Host,2400,H,T,John_Doe,1-2,9600", "",
       {"# WARNING: entry for 3:2400/0, SysOp John_Doe, removed."}},
      {",7,N,T,S,+1,9600", "Pvt,7,N,T,S,-Unpublished-,9600",
       {"# WARNING: invalid phonenumber \"+1\" for 3:2400/7"}},
      {"Hub,8,N,T,S,1-2,9600", "="},
      {",9,N,T,S,-Unpublished-,9600", "Pvt,9,N,T,S,-Unpublished-,9600",
       {"# WARNING: unpublished phonenumber with empty instead of Pvt prefix for 3:2400/9"}},
      {"Region,30,R,T,S,-Unpublished-,9600", "=", {}, true},
      {",8,N,T,S,+1,9600", ",8,N,T,S,-Unpublished-,9600",
       {"# WARNING: invalid phonenumber \"+1\" for 3:30/8"}, true},
      {"Host,31,H,T,S,1-2,9600", "="},
      {"Pvt,1,N,T,S,-Unpublished-,9600", "="},
  }, kBase);
  // Four phones +1, before and after the Zone line, in net 2400 and after the Region line; the one
  // PvtPhone is node 9, which is inside a net.
  EXPECT_EQ("PvtPhone=1 Phone=4", CountsText(state_.Counts));
  EXPECT_EQ(3, state_.CurrentZone);
  EXPECT_EQ(31, state_.CurrentNet);
}

// Outside a net a Pvt entry would be dropped by the compiler one tier up,
// and the node with it.
TEST_F(CheckEntryTest, OutsideANetNoPvt) {
  const Tables kIp = {.baud = {300, 9600}, .flags = {"IBN"}, .ipflags = {"IBN"}};
  // Pvt is taken off before anything else is looked at, so its message precedes the one about
  // blanks. The entry then goes on with an empty prefix: an unpublished phone is valid as it
  // stands, a published one is kept, and an invalid one is replaced without Pvt coming back.
  // Removing Pvt counts under Prefix, as an unknown prefix does.
  const EntryCase kCases[] = {
      {"unpublished with empty prefix is valid", ",4,N,T,S,-Unpublished-,9600",
       ",4,N,T,S,-Unpublished-,9600"},
      {"unpublished in capitals normalised only", ",4,N,T,S,-UNPUBLISHED-,9600",
       ",4,N,T,S,-Unpublished-,9600"},
      {"invalid phone: unpublished, prefix stays empty", ",4,N,T,S,000-0-0-0-0,9600",
       ",4,N,T,S,-Unpublished-,9600",
       {"# WARNING: invalid phonenumber \"000-0-0-0-0\" for 2:20/4"}, "Phone=1"},
      {"Pvt removed", "Pvt,4,N,T,S,-Unpublished-,9600", ",4,N,T,S,-Unpublished-,9600",
       {"# WARNING: Pvt prefix not allowed outside a net, removed for 2:20/4"}, "Prefix=1"},
      {"Pvt in any case removed, published phone kept", "PVT,4,N,T,S,46-8-123,9600",
       ",4,N,T,S,46-8-123,9600",
       {"# WARNING: Pvt prefix not allowed outside a net, removed for 2:20/4"}, "Prefix=1"},
      {"Pvt removed, then its phone checked like any other", "Pvt, 4,N,T,S,+46-8,9600",
       ",4,N,T,S,-Unpublished-,9600",
       {"# WARNING: Pvt prefix not allowed outside a net, removed for 2:20/4",
        "# WARNING: space(s) removed for 2:20/4!",
        "# WARNING: invalid phonenumber \"+46-8\" for 2:20/4"},
       "Prefix=1 Phone=1 Space=1"},
      {"unknown prefix dropped, no Pvt after it", "Point,4,N,T,S,-Unpublished-,9600",
       ",4,N,T,S,-Unpublished-,9600", {"# ERROR  : unknown prefix \"Point\" for 2:20/4!"},
       "Prefix=1"},
      {"Hub keeps its prefix", "Hub,4,N,T,S,x,9600", "Hub,4,N,T,S,-Unpublished-,9600",
       {"# WARNING: invalid phonenumber \"x\" for 2:20/4"}, "Phone=1"},
      {"IP address of an Internet node stays", ",4,N,T,S,000-10-0-0-1,300,IBN",
       ",4,N,T,S,000-10-0-0-1,300,IBN", {}, "", {}, 2, 20, &kIp},
      {"IP address without an Internet flag", ",4,N,T,S,000-10-0-0-1,300",
       ",4,N,T,S,-Unpublished-,300",
       {"# WARNING: invalid phonenumber \"000-10-0-0-1\" for 2:20/4"}, "Phone=1", {}, 2, 20,
       &kIp},
  };
  // Copied so that net, netAfter and outside can be set for all cases at once; the lines are node
  // entries, which leave the net at 20.
  for (EntryCase c : kCases) {
    c.net = c.netAfter = 20;
    c.outside = true;
    Run(c);
  }
}

// Numbers used twice or out of range, and Hubs outside a net: reported with
// STRUCTURE only, and the lines stay as they are.
TEST_F(SegmentLinesTest, StructureChecks) {
  Tables structure = kBase;
  structure.structure = true;
  // Numbers are compared by value, so 020 repeats 20, and the valid range is 1 to 32767. A Region
  // or Host line begins a new set of numbers, even when it names a net listed before. An entry
  // removed for its SysOp leaves its number free, which is why the second 5 is no duplicate. One
  // line can bring two errors, as Hub 20 does, and Zone 0 is out of range as well as a second Zone
  // line. The text after the slash stays as written, even when empty.
  const std::vector<SegmentLine> lines = {
      {"Zone,1,Z,T,S,1-2,9600", "=", {}, true},
      {",20,N,T,S,1-2,9600", "=", {}, true},
      {",020,N,T,S,1-2,9600", "=", {"# ERROR  : duplicate node number for 1:1/020"}, true},
      {"Hub,21,N,T,S,1-2,9600", "=", {"# ERROR  : Hub outside a net for 1:1/21"}, true},
      {"Hub,20,N,T,S,1-2,9600", "=",
       {"# ERROR  : duplicate node number for 1:1/20", "# ERROR  : Hub outside a net for 1:1/20"},
       true},
      {"Region,10,R,T,S,1-2,9600", "=", {}, true},
      {",20,N,T,S,1-2,9600", "=", {}, true},
      {"Host,1,H,T,S,1-2,9600", "="},
      {",1,N,T,S,1-2,9600", "="},
      {"Host,100,H,T,S,1-2,9600", "="},
      {"Hub,1,N,T,S,1-2,9600", "="},
      {",1,N,T,S,1-2,9600", "=", {"# ERROR  : duplicate node number for 1:100/1"}},
      {",0,N,T,S,1-2,9600", "=", {"# ERROR  : node number out of range for 1:100/0"}},
      {",32768,N,T,S,1-2,9600", "=", {"# ERROR  : node number out of range for 1:100/32768"}},
      {",32767,N,T,S,1-2,9600", "="},
      {",0002106,N,T,S,1-2,9600", "="},
      {",123456,N,T,S,1-2,9600", "=", {"# ERROR  : node number out of range for 1:100/123456"}},
      {",abc,N,T,S,1-2,9600", "=", {"# ERROR  : node number out of range for 1:100/abc"}},
      {",,N,T,S,1-2,9600", "=", {"# ERROR  : node number out of range for 1:100/"}},
      {",5,N,T,John_Doe,1-2,9600", "", {"# WARNING: entry for 1:100/5, SysOp John_Doe, removed."}},
      {",5,N,T,S,1-2,9600", "="},
      // A net listed again: its numbers are compared within each listing.
      {"Host,100,H,T,S,1-2,9600", "="},
      {",5,N,T,S,1-2,9600", "="},
      {",32767,N,T,S,1-2,9600", "="},
      {"Hold,32767,N,T,S,1-2,9600", "=", {"# ERROR  : duplicate node number for 1:100/32767"}},
      {"Zone,0,Z,T,S,1-2,9600", "=",
       {"# ERROR  : node number out of range for 0:0/0",
        "# ERROR  : Zone line inside a zone segment for 0:0/0"},
       true},
      {"Region,99999,R,T,S,1-2,9600", "=",
       {"# ERROR  : node number out of range for 0:99999/0"}, true},
      {"Host,-1,H,T,S,1-2,9600", "=", {"# ERROR  : node number out of range for 0:-1/0"}},
  };
  RunLines(lines, structure);
  // Messages, not lines, are counted: fourteen would be too few, because Hub 20 and Zone 0 add two
  // each.
  EXPECT_EQ("Structure=15", CountsText(state_.Counts));

  // Off by default: the same lines say nothing.
  std::vector<SegmentLine> quiet = lines;
  // The line removed for its SysOp has an empty want and keeps its message, since removal does not
  // depend on structure.
  for (SegmentLine& l : quiet)
    if (l.want == "=") l.console.clear();
  RunLines(quiet, kBase);
  EXPECT_EQ("", CountsText(state_.Counts));

  // A new segment starts with no numbers noted.
  RunLines({{"Zone,1,Z,T,S,1-2,9600", "=", {}, true}, {",20,N,T,S,1-2,9600", "=", {}, true}},
           structure);
}

// Duplicates are found however many nodes a segment lists: 100,000 in four
// nets of 25,000 each, in a region segment, then in each net the number noted last once more,
// the last one at the very end (where a table of all the segment's numbers
// had long been full).
TEST_F(SegmentLinesTest, DuplicatesAmongAHundredThousandNodes) {
  Tables structure = kBase;
  structure.structure = true;
  LoadTables(structure);
  state_.CurrentZone = 2;
  state_.CurrentNet = 200;
  Begin();
  // A region segment may hold several nets. Were a Host line first, the segment would be a net,
  // and each later Host line would bring an error of its own.
  BothWays([&] { return CheckEntry("Region,10,R,T,S,1-2,9600", state_, tables()); });
  std::vector<std::string> reported;
  for (int net = 1; net <= 4; ++net) {
    const std::string host = "Host," + std::to_string(net) + ",H,T,S,1-2,9600";
    ASSERT_EQ(host, BothWays([&] { return CheckEntry(host, state_, tables()); }).View());
    // Both ends are included, so each net gets 25,000 numbers that end at the highest valid one.
    for (int node = kMaxNodeNumber - 24999; node <= kMaxNodeNumber; ++node)
      BothWays([&] {
        return CheckEntry("," + std::to_string(node) + ",N,T,S,1-2,9600", state_, tables());
      });
    // Written with a leading zero, so the match with the number just noted must be by value; the
    // message repeats the text as written.
    BothWays([&] { return CheckEntry(",032767,N,T,S,1-2,9600", state_, tables()); });
    reported.push_back("# ERROR  : duplicate node number for 2:" + std::to_string(net) + "/032767");
  }
  Collect();
  // Collected once at the end, so equality also shows that none of the 100,000 distinct entries
  // was reported.
  EXPECT_EQ(reported, console_);
  EXPECT_EQ("Structure=4", CountsText(state_.Counts));
}

// With STRUCTURE the first entry line says what the segment is: a later
// line of that level or above is reported where it stands, and nothing else
// changes. A segment that begins with a node line has no level.
TEST_F(SegmentLinesTest, SegmentLevelFromItsFirstLine) {
  Tables structure = kBase;
  structure.structure = true;
  struct Segment {
    const char* what;
    // The number of structure messages in lines, compared with StructureErrors after the run.
    std::int32_t errors;
    std::vector<SegmentLine> lines;
  };
  // An offending line is reported but still takes effect, as the Zone line in the net segment
  // shows: its message already names 3:3/0. Zone stands above Region and Region above Host, so a
  // zone segment may hold many Region and Host lines but one Zone line. In the last segment the
  // removed Host 100 does not fix the level; Host 101 does, and only Host 102 is reported.
  const Segment kSegments[] = {
      {"net", 3,
       {{"Host,100,H,T,S,1-2,9600", "="},
        {"Hub,1,N,T,S,1-2,9600", "="},
        {"Host,101,H,T,S,1-2,9600", "=",
         {"# ERROR  : Host line inside a net segment for 2:101/0"}},
        {"REGION,10,R,T,S,1-2,9600", "Region,10,R,T,S,1-2,9600",
         {"# ERROR  : Region line inside a net segment for 2:10/0"}, true},
        {"Zone,3,Z,T,S,1-2,9600", "=", {"# ERROR  : Zone line inside a net segment for 3:3/0"},
         true}}},
      {"region", 2,
       {{"Region,10,R,T,S,1-2,9600", "=", {}, true},
        {"Host,100,H,T,S,1-2,9600", "="},
        {"Host,101,H,T,S,1-2,9600", "="},
        {"Region,11,R,T,S,1-2,9600", "=",
         {"# ERROR  : Region line inside a region segment for 2:11/0"}, true},
        {"Zone,3,Z,T,S,1-2,9600", "=",
         {"# ERROR  : Zone line inside a region segment for 3:3/0"}, true}}},
      {"zone", 1,
       {{"Zone,2,Z,T,S,1-2,9600", "=", {}, true},
        {"Region,10,R,T,S,1-2,9600", "=", {}, true},
        {"Host,100,H,T,S,1-2,9600", "="},
        {"Region,11,R,T,S,1-2,9600", "=", {}, true},
        {"Zone,3,Z,T,S,1-2,9600", "=", {"# ERROR  : Zone line inside a zone segment for 3:3/0"},
         true},
        {"Host,300,H,T,S,1-2,9600", "="}}},
      {"a node line first", 0,
       {{",1,N,T,S,1-2,9600", "="},
        {"Host,100,H,T,S,1-2,9600", "="},
        {"Zone,3,Z,T,S,1-2,9600", "=", {}, true},
        {"Zone,4,Z,T,S,1-2,9600", "=", {}, true}}},
      {"the first line removed for its SysOp", 1,
       {{"Host,100,H,T,John_Doe,1-2,9600", "",
         {"# WARNING: entry for 2:100/0, SysOp John_Doe, removed."}},
        {"Host,101,H,T,S,1-2,9600", "="},
        {"Host,102,H,T,S,1-2,9600", "=",
         {"# ERROR  : Host line inside a net segment for 2:102/0"}}}},
  };
  for (const Segment& segment : kSegments) {
    SCOPED_TRACE(segment.what);
    RunLines(segment.lines, structure);
    EXPECT_EQ(segment.errors, state_.Counts.StructureErrors);

    // Without STRUCTURE the same lines say nothing of it.
    std::vector<SegmentLine> quiet = segment.lines;
    // Tests for an empty want rather than "=", because the REGION line is rewritten and its
    // message must be cleared too. The removed line again keeps its own.
    for (SegmentLine& l : quiet)
      if (!l.want.empty()) l.console.clear();
    RunLines(quiet, kBase);
    EXPECT_EQ("", CountsText(state_.Counts));
  }
}

// The field commas are found 16 and 64 bytes at a time, with the last bytes
// read overlapping: every length a line can have, commas and an unusual byte
// (or one just inside "!" to "~") at every place, against one look at each
// byte. Each line is a heap block of its own length, so a sanitized build
// sees any read past it.
TEST(FindFieldCommas, AgreesWithAPlainLookAtEveryLengthAndPlace) {
  // A fixed seed gives the same lines in each run, so a failing line can be met again.
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 16; };
  const char kOdd[] = {' ', '\t', '\x01', '\x7F', '\x80', '\xFF', '!', '~'};
  for (std::size_t length = 0; length <= 255; ++length) {
    for (int round = 0; round < 40; ++round) {
      // An empty line still gets a block of one byte, so that the view has a real address, with
      // length 0.
      auto bytes = std::make_unique<char[]>(length == 0 ? 1 : length);
      // Sparse commas, dense commas, and an odd byte now and then.
      const std::uint32_t commaEvery = 2 + round % 19;
      for (std::size_t i = 0; i < length; ++i)
        bytes[i] = next() % commaEvery == 0 ? ',' : static_cast<char>('A' + next() % 26);
      // Every fourth round, ten for each length. The byte may replace a comma, and ! and ~ are the
      // outermost bytes that must not count as unusual.
      if (round % 4 == 1 && length > 0) bytes[next() % length] = kOdd[next() % std::size(kOdd)];
      const std::string_view line(bytes.get(), length);

      TFieldCommas want{};
      for (std::size_t i = 0; i < length; ++i) {
        // Seven commas separate the eight parts of an entry, the last being all the flags. Later
        // commas belong to the flags and are not recorded, but the scan goes on because an unusual
        // byte counts anywhere in the line.
        if (line[i] == ',' && want.Count < 7) want.At[want.Count++] = static_cast<std::uint32_t>(i);
        const auto byte = static_cast<unsigned char>(line[i]);
        if (byte < '!' || byte > '~') want.Unusual = true;
      }
      // Places without a comma hold the line's length, so a field that is not there begins and
      // ends at the end of the line: "Hub,7" gives 3, then 5 six times.
      for (int k = want.Count; k < 7; ++k) want.At[k] = static_cast<std::uint32_t>(length);

      const TFieldCommas got = FindFieldCommas(line);
      SCOPED_TRACE(std::string(line));
      ASSERT_EQ(want.Count, got.Count);
      ASSERT_EQ(want.Unusual, got.Unusual);
      // All seven places are compared, whatever Count is, so the filled-up ones are part of what
      // FindFieldCommas must deliver.
      for (int k = 0; k < 7; ++k) ASSERT_EQ(want.At[k], got.At[k]) << "comma " << k;
    }
  }
}

}  // namespace
