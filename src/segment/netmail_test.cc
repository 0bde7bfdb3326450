/*
 * Drives WriteNetmail in a scratch directory and takes the stored messages apart byte by byte,
 * with offsets of its own rather than the writer's constants. The fixture lays out a segment, a
 * report and an empty area. A test then changes settings, the entry or the files, calls Run for
 * the console text, and passes the area's files through Parse and Split. Paths are relative, so
 * the scratch directory must be the current one. Messages pile up within a test unless it
 * recreates the area, so the number it expects depends on the runs before.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "io/io.h"
#include "segment/segment.h"
#include "temp_dir.h"

namespace {

// A stored message as FTS-0001 lays it out: 190 bytes of header, then the
// text up to its NUL, which must be the file's last byte.
struct TStored {
  std::string from, to, subject, date;
  std::uint16_t timesRead, destNode, origNode, cost, origNet, destNet, destZone, origZone,
      destPoint, origPoint, replyTo, attribute, nextReply;
  std::string text;
};

// A field of size bytes must hold its NUL.
std::string Field(const std::string& bytes, std::size_t at, std::size_t size) {
  std::string field = bytes.substr(at, size);
  // Without a NUL the find gives npos, and the substr below then returns the whole field, so the
  // later comparisons still show what was there.
  std::size_t nul = field.find('\0');
  EXPECT_NE(std::string::npos, nul) << "field at " << at << " has no NUL";
  return field.substr(0, nul);
}

// Returns a value, so it cannot use the ASSERT macros: a file too short for 190 header bytes and
// one NUL is noted as a failure and comes back zeroed, and the test goes on.
TStored Parse(const std::string& bytes) {
  TStored m{};
  if (bytes.size() < 191) {
    ADD_FAILURE() << "only " << bytes.size() << " bytes";
    return m;
  }
  // The four text fields lie end to end: 36 + 36 + 72 + 20 = 164, which is where the words begin.
  m.from = Field(bytes, 0, 36);
  m.to = Field(bytes, 36, 36);
  m.subject = Field(bytes, 72, 72);
  m.date = Field(bytes, 144, 20);
  // The order of this table is the order in the file; reordering it would assign the words to the
  // wrong members.
  std::uint16_t* words[] = {&m.timesRead, &m.destNode, &m.origNode,  &m.cost,      &m.origNet,
                            &m.destNet,   &m.destZone, &m.origZone,  &m.destPoint, &m.origPoint,
                            &m.replyTo,   &m.attribute, &m.nextReply};
  std::size_t at = 164;
  // Low byte first: E7 03 is 0x03E7, or 999. Without the unsigned char casts a byte from 0x80 up
  // could be sign-extended and spoil the high half.
  for (std::uint16_t* w : words) {
    *w = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
    at += 2;
  }
  EXPECT_EQ(190u, at);
  // The first NUL from here on has to be the last byte, which shows at once that the text is
  // closed and that nothing inside it ends it early.
  std::size_t nul = bytes.find('\0', 190);
  EXPECT_EQ(bytes.size() - 1, nul) << "the text must end with the file's only NUL";
  m.text = bytes.substr(190, nul - 190);
  return m;
}

// The kludge lines (without ^A) and the text lines of a message text.
void Split(const std::string& text, std::vector<std::string>& kludges,
           std::vector<std::string>& lines) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t cr = text.find('\r', begin);
    // The assertion leaves only Split, and it must: with npos, begin would wrap round to 0 and the
    // loop would start over for ever.
    ASSERT_NE(std::string::npos, cr) << "every line ends with CR";
    std::string line = text.substr(begin, cr - begin);
    EXPECT_EQ(std::string::npos, line.find('\n'));
    if (!line.empty() && line[0] == '\x01') {
      EXPECT_TRUE(lines.empty()) << "kludge after text: " << line;
      kludges.push_back(line.substr(1));
    } else {
      lines.push_back(line);
    }
    begin = cr + 1;
  }
}

class NetmailTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    settings_ = TRunSettings();
    settings_.Zone = 2;
    settings_.Net = 999;
    settings_.Netmail = "area";
    settings_.NetmailFromName = "ListWard";
    entry_.Node = "2:999/0";
    entry_.ReportFile = "NET999.RPT";
    // Two and one make the "3 errors" that the subject is expected to show.
    errors_.FlagErrors = 2;
    errors_.BaudErrors = 1;
    // The writer does not create the area; without this directory the runs would end in the error
    // that the "missing" case looks for.
    std::filesystem::create_directory(Dir() / "area");
    // The comment and the blank line make the addressee search pass over both before it reaches
    // the Host line.
    Write("in/NET999.118", ";A comment\r\n\r\nHost,999,Test_Net,Somewhere,Joe_Sysop,-Unpublished-,300\r\n");
    Write("NET999.RPT", "Read this first.\r\n\r\n Processing file in/NET999.118\r\n");
  }
  // Runs the writer; returns the console output.
  std::string Run(const TErrorCounters& counts) {
    testing::internal::CaptureStdout();
    WriteNetmail(settings_, counts, entry_, "in/NET999.118", entry_.ReportFile);
    // Flushed while the capture is still on, so that no buffered line is missing from the result
    // or turns up in a later one.
    platform::ConsoleFlush();
    return testing::internal::GetCapturedStdout();
  }
  static std::string Msg(int n) {
    return std::to_string(n) + std::string(platform::MessageFileExtension());
  }
  // Joined by filesystem::path to get the platform's separator, since tests compare the result
  // with the path printed on the console.
  std::string AreaMsg(int n) { return (std::filesystem::path("area") / Msg(n)).string(); }
  // The names of the area, sorted.
  std::set<std::string> Area() {
    std::set<std::string> names;
    // Lists every name, not just messages, so a temporary file left behind shows up in the
    // comparisons too.
    for (const auto& e : std::filesystem::directory_iterator(Dir() / "area"))
      names.insert(e.path().filename().string());
    return names;
  }
  TRunSettings settings_;
  TSegmentEntry entry_;
  TErrorCounters errors_, clean_;
};

TEST_F(NetmailTest, OneMessageHeaderKludgesAndText) {
  EXPECT_EQ("# Netmail to 2:999/0 written as " + AreaMsg(2) + "\n", Run(errors_));
  EXPECT_EQ(std::set<std::string>{Msg(2)}, Area());
  TStored m = Parse(Read(AreaMsg(2)));
  EXPECT_EQ("ListWard", m.from);
  EXPECT_EQ("Joe Sysop", m.to);
  EXPECT_EQ("Nodelist segment NET999.118: 3 errors", m.subject);
  EXPECT_TRUE(std::regex_match(
      m.date, std::regex("[0-3][0-9] (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                         "[0-9][0-9]  [0-2][0-9]:[0-5][0-9]:[0-5][0-9]")))
      << m.date;
  EXPECT_EQ(2, m.destZone);
  EXPECT_EQ(999, m.destNet);
  EXPECT_EQ(0, m.destNode);
  EXPECT_EQ(2, m.origZone);
  EXPECT_EQ(999, m.origNet);
  EXPECT_EQ(0, m.origNode);
  EXPECT_EQ(0, m.destPoint);
  EXPECT_EQ(0, m.origPoint);
  EXPECT_EQ(0x0101, m.attribute);  // private, local
  // The values are unsigned, so a sum of zero means that each of them is zero.
  EXPECT_EQ(0, m.timesRead + m.cost + m.replyTo + m.nextReply);
  std::vector<std::string> kludges, lines;
  Split(m.text, kludges, lines);
  // Neither side is a point here, so FMPT and TOPT are absent and MSGID comes second.
  ASSERT_EQ(4u, kludges.size());
  EXPECT_EQ("INTL 2:999/0 2:999/0", kludges[0]);
  EXPECT_TRUE(std::regex_match(kludges[1], std::regex("MSGID: 2:999/0 [0-9a-f]{8}")))
      << kludges[1];
  EXPECT_EQ("PID: ListWard " + std::string(kVersion), kludges[2]);
  EXPECT_EQ("CHRS: CP437 2", kludges[3]);
  // An empty report line survives as a lone CR, and the leading blank of a line is kept.
  EXPECT_EQ((std::vector<std::string>{"Read this first.", "", " Processing file in/NET999.118"}),
            lines);

  // The next message follows, with a later MSGID serial.
  EXPECT_EQ("# Netmail to 2:999/0 written as " + AreaMsg(3) + "\n", Run(errors_));
  std::vector<std::string> next, unused;
  Split(Parse(Read(AreaMsg(3))).text, next, unused);
  // Comparing as text works because the prefix is the same and the serial is eight lower-case hex
  // digits. It holds within one second as well, since NextSerial then goes one past the last.
  EXPECT_LT(kludges[1], next[1]);
}

TEST_F(NetmailTest, ErrorsOrAllAndTheDryRun) {
  EXPECT_EQ("", Run(clean_));  // ERRORS: a clean segment gets nothing
  EXPECT_TRUE(Area().empty());
  settings_.NetmailFor = TNetmailFor::All;
  Run(clean_);
  EXPECT_EQ("Nodelist segment NET999.118: no errors", Parse(Read(AreaMsg(2))).subject);
  settings_.DryRun = true;
  EXPECT_EQ("# Dry run: would write netmail to 2:999/0 in area\n", Run(errors_));
  // DryRun is still set: an empty area setting is looked at first and silences even the dry run's
  // line.
  settings_.Netmail = "";
  EXPECT_EQ("", Run(errors_));
  // Of all the runs above, only the clean one under All stored a message.
  EXPECT_EQ(1u, Area().size());
}

TEST_F(NetmailTest, AddresseeIsTheSysopOfTheNodesOwnFirstLine) {
  struct Case {
    const char* node;
    const char* segment;
    const char* to;
  };
  const std::string longName(50, 'x');
  // A Zone line must match both zone and net: Zone,2 is the own line of 2:2/0 but not of 2:3/0. A
  // node number other than 0 gives "Coordinator" whatever the line says, and so does a line with
  // no fifth field.
  const Case kCases[] = {
      {"2:999/0", "Host,999,N,L,Joe_Q_Sysop,-Unpublished-,300\r\n", "Joe Q Sysop"},
      {"999/0", ";S\r\n  \r\nhost,999,N,L,Jim,-Unpublished-,300\r\n", "Jim"},  // zone of ZONE
      {"2:2/0", "Zone,2,N,L,Zoe_Z,-Unpublished-,300\r\n", "Zoe Z"},
      {"2:24/0", "Region,24,N,L,Rita,-Unpublished-,300\r\n", "Rita"},
      {"2:998/0", "Host,999,N,L,Joe,-Unpublished-,300\r\n", "Coordinator"},  // not its own
      {"2:3/0", "Zone,2,N,L,Zoe,-Unpublished-,300\r\n", "Coordinator"},
      {"2:999/1", ",1,N,L,Nora,-Unpublished-,300\r\n", "Coordinator"},  // a node's segment
      {"2:999/0", ";only comments\r\n", "Coordinator"},
      {"2:999/0", "Host,999,N,L,,-Unpublished-,300\r\n", "Coordinator"},
      {"2:999/0", "Host,999\r\n", "Coordinator"},
      // Cut to the field; a NUL or a control character cannot end or break it.
      {"2:999/0", "Host,999,N,L,A_\x01\x7f_B\r\n", "A  \x7f B"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.segment);
    // A fresh area for each case keeps its message at number 2.
    std::filesystem::remove_all(Dir() / "area");
    std::filesystem::create_directory(Dir() / "area");
    entry_.Node = c.node;
    Write("in/NET999.118", c.segment);
    Run(errors_);
    EXPECT_EQ(c.to, Parse(Read(AreaMsg(2))).to);
  }
  // Kept out of the table because a const char* would end at the NUL. The last case's message is
  // still in the area, so this one gets number 3.
  Write("in/NET999.118", "Host,999,N,L,Jo" + std::string(1, '\0') + longName + ",-,300\r\n");
  entry_.Node = "2:999/0";
  Run(errors_);
  // The NUL becomes a blank, and 2 + 1 + 32 = 35 characters fill the 36-byte field up to its
  // closing NUL.
  EXPECT_EQ("Jo " + longName.substr(0, 32), Parse(Read(AreaMsg(3))).to);
}

TEST_F(NetmailTest, PointsOnEitherSide) {
  settings_.NetmailFromSet = true;
  ASSERT_TRUE(ParseFidoAddress("1:2/3.7", 0, settings_.NetmailFrom));
  settings_.NetmailFromName = "Net 999 Coordinator";
  entry_.Node = "2:999/1.5";
  Run(errors_);
  TStored m = Parse(Read(AreaMsg(2)));
  EXPECT_EQ("Net 999 Coordinator", m.from);
  EXPECT_EQ("Coordinator", m.to);
  EXPECT_EQ(1, m.origZone);
  EXPECT_EQ(2, m.origNet);
  EXPECT_EQ(3, m.origNode);
  EXPECT_EQ(7, m.origPoint);
  EXPECT_EQ(2, m.destZone);
  EXPECT_EQ(999, m.destNet);
  EXPECT_EQ(1, m.destNode);
  EXPECT_EQ(5, m.destPoint);
  std::vector<std::string> kludges, lines;
  Split(m.text, kludges, lines);
  ASSERT_EQ(6u, kludges.size());
  EXPECT_EQ("INTL 2:999/1 1:2/3", kludges[0]);  // nodes, never points
  EXPECT_EQ("FMPT 7", kludges[1]);
  EXPECT_EQ("TOPT 5", kludges[2]);
  // Position 0 means the line starts with this text; unlike INTL, MSGID carries the sender's
  // point.
  EXPECT_EQ(0u, kludges[3].find("MSGID: 1:2/3.7 "));
}

TEST_F(NetmailTest, LongReportInNumberedParts) {
  // 700 lines of 99 characters and CR: 70,000 bytes, two parts.
  std::string report, want;
  // At 100 bytes a line, 600 lines fill the 60,000 of part one exactly, and the next line opens
  // part two with the remaining 100. The leading number makes each line distinct, so a lost,
  // repeated or misplaced one is noticed.
  for (int i = 0; i < 700; ++i) {
    std::string line = std::to_string(i) + std::string(99 - std::to_string(i).size(), '.');
    report += line + "\r\n";
    want += line + "\r";
  }
  Write("NET999.RPT", report);
  settings_.NetmailFor = TNetmailFor::All;
  // The subject has to name the file that was found, NET999.118, and not this pattern.
  entry_.SegmentFile = "NET999.*";
  std::string out = Run(clean_);
  EXPECT_EQ("# Netmail to 2:999/0 written as " + AreaMsg(2) + "\n# Netmail to 2:999/0 written as " +
                AreaMsg(3) + "\n",
            out);
  std::string joined;
  std::set<std::string> ids;
  for (int k = 1; k <= 2; ++k) {
    TStored m = Parse(Read(AreaMsg(k + 1)));
    EXPECT_EQ("Nodelist segment NET999.118: no errors (part " + std::to_string(k) + " of 2)",
              m.subject);
    std::vector<std::string> kludges, lines;
    Split(m.text, kludges, lines);
    ids.insert(kludges[1]);
    std::string text;
    for (const std::string& line : lines) text += line + "\r";
    EXPECT_LE(text.size(), 60000u);
    joined += text;
  }
  EXPECT_EQ(want, joined);
  EXPECT_EQ(2u, ids.size());

  // A subject cut to its field keeps its part number.
  const std::string longName(80, 'N');
  Write("in/" + longName, "");
  testing::internal::CaptureStdout();
  WriteNetmail(settings_, clean_, entry_, "in/" + longName, entry_.ReportFile);
  platform::ConsoleFlush();
  testing::internal::GetCapturedStdout();
  TStored cut = Parse(Read(AreaMsg(4)));
  // The field holds 71 characters besides its NUL. The suffix takes 14 of them, so the name is cut
  // at 57.
  EXPECT_EQ(71u, cut.subject.size());
  EXPECT_EQ(" (part 1 of 2)", cut.subject.substr(57));
}

TEST_F(NetmailTest, NumberAfterTheHighestAtLeastTwo) {
  struct Case {
    std::vector<std::string> there;
    int next;
  };
  // In the last case only 7.MSG counts, as the extension is matched in either case; the other
  // names have a different ending or a letter among the digits.
  const Case kCases[] = {
      {{}, 2},
      {{"1.msg"}, 2},                    // the high-water mark
      {{"1.msg", "2.msg", "3.msg"}, 4},
      {{"2.msg", "3.msg", "10.msg"}, 11},  // after a gap, never into it
      {{"7.MSG", "8.msg.bak", "9.txt", "12a.msg", "readme", ".netmail.lw-abcdef"}, 8},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.next);
    std::filesystem::remove_all(Dir() / "area");
    std::filesystem::create_directory(Dir() / "area");
    for (const std::string& name : c.there) Write("area/" + name, "x");
    Run(errors_);
    EXPECT_TRUE(Exists(AreaMsg(c.next)));
    // The files that were there must keep their content: a new message never replaces one.
    for (const std::string& name : c.there) EXPECT_EQ("x", Read("area/" + name)) << name;
  }
}

TEST_F(NetmailTest, AreaThatCannotBeWrittenTo) {
  settings_.Netmail = "missing";
  EXPECT_EQ("! Unable to write netmail to 2:999/0 in missing - error 3\n", Run(errors_));
  // This address does not parse, which is found before the area is listed, so nothing is created
  // in it.
  entry_.Node = "the coordinator";
  settings_.Netmail = "area";
  EXPECT_EQ("! Unable to write netmail to the coordinator in area - error 87\n", Run(errors_));
  EXPECT_TRUE(Area().empty());
#ifndef _WIN32
  // Root writes into any directory.
  if (geteuid() != 0) {
    entry_.Node = "2:999/0";
    // The directory can still be listed but takes no new file, so the failure comes from storing
    // the message and not from the numbering.
    ASSERT_EQ(0, chmod("area", 0555));
    EXPECT_EQ("! Unable to write netmail to 2:999/0 in area - error 5\n", Run(errors_));
    chmod("area", 0755);
    EXPECT_TRUE(Area().empty());
  }
#endif
}

#ifndef _WIN32
TEST_F(NetmailTest, TwoRunsAtOnceNeverShareANumber) {
  Write("area/1.msg", "");
  constexpr int kEach = 40;
  pid_t children[2];
  // Lines still buffered at the fork would be copied into both children and written again by each.
  platform::ConsoleFlush();
  for (pid_t& child : children) {
    child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::string console = "console" + std::to_string(getpid());
      if (!freopen(console.c_str(), "w", stdout)) _exit(1);
      for (int i = 0; i < kEach; ++i)
        WriteNetmail(settings_, errors_, entry_, "in/NET999.118", entry_.ReportFile);
      platform::ConsoleFlush();
      // Ends the child without running destructors or exit handlers, which belong to the parent's
      // test; that is why the console is flushed by hand first.
      _exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::set<std::string> want{"1.msg"};
  // Two times 40 messages fill 2 to 81 without a gap: a run that finds its number taken moves on
  // to the next one.
  for (int n = 2; n < 2 + 2 * kEach; ++n) want.insert(Msg(n));
  EXPECT_EQ(want, Area());  // every message, none twice, no temporary file left
  // Parsing each file also shows that it is complete, with its header and closing NUL.
  for (int n = 2; n < 2 + 2 * kEach; ++n)
    EXPECT_EQ("Joe Sysop", Parse(Read(AreaMsg(n))).to) << n;
}
#endif

}  // namespace
