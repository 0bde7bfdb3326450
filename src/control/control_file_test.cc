/*
 * Runs small control files through ReadControlFile and checks what comes of them: the console
 * lines, the fields of RunSettings and the ConfigMistakes flag that stops a run. Both are globals,
 * so the fixture's ReadCtl resets them before a read, and a test may call it many times over. A
 * wrong line is judged by its exact message, line number included, since that is what the user has
 * to find it by. EditDistance, behind the "did you mean" hints, and the address functions are also
 * tested directly, without a file.
 */
#include <gtest/gtest.h>

#include <string>

#include "io/io.h"
#include "control/control.h"
#include "temp_dir.h"

class ControlFileTest : public TempDirTest {
 protected:
  // Reads ctl as LISTWARD.CTL into fresh settings; returns the console output.
  std::string ReadCtl(std::string_view ctl) {
    Write("LISTWARD.CTL", ctl);
    // ReadControlFile sets defaults for some members only: Zone, Net, Inbound and Uncompress keep
    // what they held. Without a fresh record a value of the case before would show up in this one.
    RunSettings = TRunSettings();
    RunSettings.ControlFile = "LISTWARD.CTL";
    // Reading only ever raises this flag, so it has to be lowered here, or one bad case would make
    // the good ones after it look like mistakes.
    ConfigMistakes = false;
    testing::internal::CaptureStdout();
    ReadControlFile();
    // The flush comes before the capture is taken, so that console lines still held back count
    // into this read's output.
    platform::ConsoleFlush();
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(ControlFileTest, DefaultsWithoutKeywords) {
  // Neither line holds a keyword, but neither looks like a nodelist entry either, so the file is
  // read as an empty control file and not refused as a segment.
  EXPECT_EQ("", ReadCtl("; nothing but a comment\r\n\r\n"));
  const TRunSettings& s = RunSettings;
  EXPECT_EQ("LISTWARD.TAB", s.TabFile.View());
  EXPECT_EQ("LISTWARD.CMT", s.CmtFile.View());
  EXPECT_EQ(0, s.Zone);
  EXPECT_EQ(0, s.Net);
  EXPECT_EQ(0, s.SegmentCount);
  // A fresh TRunSettings has Touch false; true here shows that ReadControlFile set the default
  // itself.
  EXPECT_TRUE(s.Touch);
  // The directory separator is added only to an INBOUND that is not empty.
  EXPECT_EQ("", s.Inbound.View());
}

TEST_F(ControlFileTest, KeywordsAndValues) {
  std::string out = ReadCtl(
      "zone 2\r\n"
      " NET 999\r\n"             // blank in front: empty keyword, ignored
      "NET\t\t 450  \r\n"
      "NoTouch whatever\r\n"
      "INBOUND   /fido/in  \r\n"
      "NOTIFY  SEND %NODE% %FILE%  \r\n"
      "NOERR\techo\tok\t \t\r\n"  // a tab is a blank around a value
      "NOTIFYPATH out\r\n"
      "EXECUTE  done  \r\n"
      "EXECUTEPATH  /tmp  \r\n"
      "TABFILE /long/path/to/ZONE9.TAB\r\n"
      "CMTFILE my.cmt\r\n"
      "UNCOMPRESS unzip -o %FILE%\r\n"
      "BOGUS 1\r\n"
      ";ZONE 7\r\n");
  EXPECT_EQ("! Unknown keyword BOGUS in LISTWARD.CTL, line 14 ignored\n", out);
  // BOGUS is too far from the keywords to be a typo of one: it gets its console line, but the run
  // may go on.
  EXPECT_FALSE(ConfigMistakes);
  const TRunSettings& s = RunSettings;
  EXPECT_EQ(2, s.Zone);
  // 450, not 999: the line with a blank in front has an empty first word, which is passed over
  // without a message.
  EXPECT_EQ(450, s.Net);
  EXPECT_FALSE(s.Touch);
  EXPECT_EQ(std::string("/fido/in") + platform::DirSeparator(), s.Inbound.View());
  EXPECT_EQ("SEND %NODE% %FILE%", s.Notify.View());
  // Trimming takes blanks and tabs off the two ends only; the tab inside the command stays.
  EXPECT_EQ("echo\tok", s.NoErr.View());
  EXPECT_EQ("out", s.NotifyPath.View());
  EXPECT_EQ("done", s.Execute.View());
  EXPECT_EQ("/tmp", s.ExecutePath.View());
  EXPECT_EQ("/long/path/to/ZONE9.TAB", s.TabFile.View());
  EXPECT_EQ("my.cmt", s.CmtFile.View());
  EXPECT_EQ("unzip -o %FILE%", s.Uncompress.View());
}

TEST_F(ControlFileTest, NumbersMustBeWhole) {
  struct Case { const char* line; std::int32_t zone; const char* message; };
  const Case kCases[] = {
      {"ZONE 2 ; zone two\r\n", 0, "! Invalid number 2 ; zone two in LISTWARD.CTL, line 1\n"},
      {"ZONE\t2\r\n", 2, ""},
      {"ZONE   2  \r\n", 2, ""},
      {"ZONE 2\r\nZONE 3\r\n", 3, ""},
      {"ZONE two\r\n", 0, "! Invalid number two in LISTWARD.CTL, line 1\n"},
      {"ZONE 0\r\n", 0, ""},
      {"ZONE $1F\r\n", 31, ""},
      {"ZONE\r\n", 0, "! Invalid number  in LISTWARD.CTL, line 1\n"},
      {"ZONE 2\t\r\n", 2, ""},
      {"ZONE \t 2 \t\r\n", 2, ""},
      {"ZONE 2\t2\r\n", 0, "! Invalid number 2\t2 in LISTWARD.CTL, line 1\n"},
      {";\r\n\r\nZONE 9x\r\n", 0, "! Invalid number 9x in LISTWARD.CTL, line 3\n"},
      {"ZONE -2147483648\r\n", 0,
       "! Invalid number -2147483648 in LISTWARD.CTL, line 1\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.message, ReadCtl(c.line));
    EXPECT_EQ(c.zone, RunSettings.Zone);
    // A number that is not one would address every node wrongly.
    EXPECT_EQ(*c.message != '\0', ConfigMistakes);
  }
  EXPECT_EQ("! Invalid number 999; in LISTWARD.CTL, line 1\n", ReadCtl("net 999;\r\n"));
  EXPECT_EQ(0, RunSettings.Net);
}

TEST_F(ControlFileTest, UnknownKeywordsAsWrittenWithTheirLineNumbers) {
  std::string out = ReadCtl(
      "; typos of a new user\r\n"  // 1
      "\r\n"                       // 2
      "INBUOND in\r\n"             // 3
      " NOTFY silent\r\n"          // 4: blank in front, no keyword
      "\tNOTFY silent\r\n"         // 5
      "notfy echo %NODE%\n"         // 6
      "FLAGS XA\r\n"               // 7: a check-table keyword
      "Zone\t9\r\n"                // 8
      + std::string(300, 'K') + "\r\n"  // 9: cut to 255, still one line
      "FILE\r\n"                   // 10
      "X\x1a" "BOGUS\r\n");        // 11: nothing after the Ctrl-Z
  EXPECT_EQ("! Unknown keyword INBUOND in LISTWARD.CTL, line 3 - did you mean INBOUND?\n"
            "! Unknown keyword notfy in LISTWARD.CTL, line 6 - did you mean NOTIFY?\n"
            "! Unknown keyword FLAGS in LISTWARD.CTL, line 7 ignored\n"
            "! Unknown keyword " + std::string(255, 'K') + " in LISTWARD.CTL, line 9 ignored\n"
            "! FILE line without a node address in LISTWARD.CTL, line 10\n"
            "! Unknown keyword X in LISTWARD.CTL, line 11 ignored\n",
            out);
  // Raised by the two near misses, INBUOND and notfy; the words without a suggestion do not raise
  // it.
  EXPECT_TRUE(ConfigMistakes);
  EXPECT_EQ(9, RunSettings.Zone);
  // A near miss is only reported, never taken for the keyword it resembles: neither value is
  // stored.
  EXPECT_EQ("", RunSettings.Inbound.View());
  EXPECT_EQ("", RunSettings.Notify.View());
  // The bare FILE line still takes a slot, since AddSegment claims the entry before it looks at
  // the words.
  EXPECT_EQ(1, RunSettings.SegmentCount);
}

// Near misses of a keyword stop the run; a word far from every keyword (a
// newer version's, say) is passed over. Only this file's keywords count.
TEST_F(ControlFileTest, TyposOfKeywordsAreMistakes) {
  struct Case { const char* line; const char* message; };
  // A near miss may be more than one edit away: NODE becomes ZONE by two changes, N to Z and D to
  // N, and Fiel needs two as well. DRYRUN is no keyword because that setting comes from the
  // command line.
  const Case kCases[] = {
      {"NOTOCH\r\n", "! Unknown keyword NOTOCH in LISTWARD.CTL, line 1 - did you mean NOTOUCH?\n"},
      {"no-touch\r\n", "! Unknown keyword no-touch in LISTWARD.CTL, line 1 - did you mean NOTOUCH?\n"},
      {"Fiel NET.1 1:1/1\r\n", "! Unknown keyword Fiel in LISTWARD.CTL, line 1 - did you mean FILE?\n"},
      {"UNCOMPRES x\r\n", "! Unknown keyword UNCOMPRES in LISTWARD.CTL, line 1 - did you mean UNCOMPRESS?\n"},
      {"NOTIFYPAHT x\r\n", "! Unknown keyword NOTIFYPAHT in LISTWARD.CTL, line 1 - did you mean NOTIFYPATH?\n"},
      {"NODE 2\r\n", "! Unknown keyword NODE in LISTWARD.CTL, line 1 - did you mean ZONE?\n"},
      {"LOGFIEL x\r\n", "! Unknown keyword LOGFIEL in LISTWARD.CTL, line 1 - did you mean LOGFILE?\n"},
      {"SHOWCHANGE\r\n", "! Unknown keyword SHOWCHANGE in LISTWARD.CTL, line 1 - did you mean SHOWCHANGES?\n"},
      {"DRYRUN\r\n", "! Unknown keyword DRYRUN in LISTWARD.CTL, line 1 ignored\n"},
      {"BAUDRATE 300\r\n", "! Unknown keyword BAUDRATE in LISTWARD.CTL, line 1 ignored\n"},
      {"SCHEDULE friday\r\n", "! Unknown keyword SCHEDULE in LISTWARD.CTL, line 1 ignored\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    std::string out = ReadCtl(c.line);
    EXPECT_EQ(c.message, out);
    // For keywords the suggestion and the mistake go together: a word with neither is skipped as
    // ignored.
    EXPECT_EQ(out.find("did you mean") != std::string::npos, ConfigMistakes);
  }
}

TEST(EditDistance, InsertDeleteChangeIgnoringCase) {
  struct Case { const char* a; const char* b; int distance; };
  // Two swapped letters cost two edits, as in NTOOUCH. The last pair differs by 0x20, as small and
  // capital ASCII letters do, yet counts as a change: case is ignored for ASCII letters only.
  const Case kCases[] = {
      {"NOTOUCH", "NOTOUCH", 0}, {"notouch", "NOTOUCH", 0}, {"NOTOCH", "NOTOUCH", 1},
      {"NOTOUCHH", "NOTOUCH", 1}, {"NOTAUCH", "NOTOUCH", 1}, {"NTOOUCH", "NOTOUCH", 2},
      {"", "NET", 3}, {"FLAGS", "FILE", 4}, {"\xe9", "\xc9", 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.a) + " " + c.b);
    EXPECT_EQ(c.distance, EditDistance(c.a, c.b));
    EXPECT_EQ(c.distance, EditDistance(c.b, c.a));
  }
}

TEST_F(ControlFileTest, InboundGetsTheSeparatorOnce) {
  ReadCtl("INBOUND in/\r\n");
  EXPECT_EQ("in/", RunSettings.Inbound.View());
  // An empty value must stay empty: a separator added to it would name the root directory instead
  // of no directory.
  ReadCtl("INBOUND   \r\n");
  EXPECT_EQ("", RunSettings.Inbound.View());
}

TEST_F(ControlFileTest, FileLines) {
  std::string out = ReadCtl(
      "FILE NET999.123 9:999/0\r\n"
      "FILE NODELIST.A* 9:999/0 ZONE9.TXT extra words\r\n"
      "FILE\tSEG*\t9:1/2\t\r\n"
      "FILE\r\n"
      "FILE VERYLONGNAME.EXTENSION 1:2345/6789.12345678901234567890 reports/net999.rpt\r\n"
      "file fidonet-NODELIST.122 x\r\n");
  EXPECT_EQ("! FILE line without a node address in LISTWARD.CTL, line 4\n", out);
  EXPECT_FALSE(ConfigMistakes);
  const TRunSettings& s = RunSettings;
  ASSERT_EQ(6, s.SegmentCount);
  struct Want { const char* file; const char* node; const char* report; };
  // A name without a dot gives the bare report name RPT, and so does the empty entry of the bare
  // FILE line, which keeps its place among the six. The long node is cut to the 24 characters of
  // Str24: 12 up to the point's dot and 12 digits after it. Nothing checks that a node is an
  // address, so x is kept.
  const Want kWant[] = {
      {"NET999.123", "9:999/0", "NET999.RPT"},
      {"NODELIST.A*", "9:999/0", "ZONE9.TXT"},
      {"SEG*", "9:1/2", "RPT"},
      {"", "", "RPT"},
      {"VERYLONGNAME.EXTENSION", "1:2345/6789.123456789012", "reports/net999.rpt"},
      {"fidonet-NODELIST.122", "x", "fidonet-NODELIST.RPT"},
  };
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(kWant[i].file, s.Segments[i].SegmentFile.View());
    EXPECT_EQ(kWant[i].node, s.Segments[i].Node.View());
    EXPECT_EQ(kWant[i].report, s.Segments[i].ReportFile.View());
  }
}

TEST_F(ControlFileTest, ReportNameIsTheSegmentNameUpToItsFirstDot) {
  // The longest name that survives with its dot: "FILE " and 250 characters fill the 255 of a
  // line, and the node behind them is cut off. The report name then has 250 + 3 = 253 characters
  // and still fits.
  const std::string k249(249, 'n');
  struct Case { std::string file; std::string report; };
  const Case kCases[] = {
      {"/srv/fido/in/NET999.*", "/srv/fido/in/NET999.RPT"},
      {"in.d/seg", "in.RPT"},  // the first dot, also in a directory part
      {"./seg.1", ".RPT"},
      {k249 + ".", k249 + ".RPT"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.file);
    ReadCtl("FILE " + c.file + " 9:999/0\r\n");
    EXPECT_EQ(c.file, RunSettings.Segments[0].SegmentFile.View());
    EXPECT_EQ(c.report, RunSettings.Segments[0].ReportFile.View());
  }
}

TEST_F(ControlFileTest, MoreThan200Segments) {
  std::string ctl;
  for (int i = 1; i <= 203; ++i) ctl += "FILE NET" + std::to_string(i) + ".* 9:9/0\r\n";
  std::string out = ReadCtl(ctl);
  EXPECT_EQ(200, RunSettings.SegmentCount);
  EXPECT_EQ("NET200.*", RunSettings.Segments[199].SegmentFile.View());
  std::string line = "! More than 200 segments specified in LISTWARD.CTL, ignoring the rest...\n";
  EXPECT_EQ(line, out);
}

// One command per archive kind, the kind word in any letter case; a kind
// the program does not know stops the run, since its archives would stay
// unpacked in silence.
TEST_F(ControlFileTest, UnpackCommandsByKind) {
  std::string out = ReadCtl(
      "UNPACK zip  unzip -o %FILE% \r\n"
      "UNPACK Arj\tarj x %FILE%\r\n"
      "UNPACK 7z 7z x %FILE%\r\n"
      "UNCOMPRESS tar -xf %FILE%\r\n");
  EXPECT_EQ("", out);
  EXPECT_FALSE(ConfigMistakes);
  const TRunSettings& s = RunSettings;
  EXPECT_EQ("unzip -o %FILE%", s.Unpack[kZip].View());
  EXPECT_EQ("arj x %FILE%", s.Unpack[kArj].View());
  EXPECT_EQ("7z x %FILE%", s.Unpack[k7z].View());
  EXPECT_EQ("", s.Unpack[kGzip].View());
  EXPECT_EQ("tar -xf %FILE%", s.Uncompress.View());

  // TAR is one change from RAR and PAK two, so both get it as a suggestion. SQUASHFS is near no
  // kind and gets the list of kinds instead.
  const struct {
    const char* line;
    const char* said;
  } kMistakes[] = {
      {"UNPACK ZIPP unzip %FILE%\r\n",
       "! Unknown archive kind ZIPP in LISTWARD.CTL, line 1 - did you mean ZIP?\n"},
      {"UNPACK TAR tar -xf %FILE%\r\n",
       "! Unknown archive kind TAR in LISTWARD.CTL, line 1 - did you mean RAR?\n"},
      {"UNPACK PAK pak e %FILE%\r\n",
       "! Unknown archive kind PAK in LISTWARD.CTL, line 1 - did you mean RAR?\n"},
      {"UNPACK SQUASHFS x\r\n",
       "! Unknown archive kind SQUASHFS in LISTWARD.CTL, line 1 - one of ZIP, ARC, ARJ, LHA, "
       "RAR, 7Z, GZIP, BZIP2, XZ, ZSTD\n"},
      {"UNPAK ZIP unzip %FILE%\r\n",
       "! Unknown keyword UNPAK in LISTWARD.CTL, line 1 - did you mean UNPACK?\n"},
  };
  for (const auto& m : kMistakes) {
    SCOPED_TRACE(m.line);
    EXPECT_EQ(m.said, ReadCtl(m.line));
    // Unlike an unknown keyword, an unknown kind is a mistake even when nothing resembles it.
    EXPECT_TRUE(ConfigMistakes);
  }
}

TEST_F(ControlFileTest, NetmailAreaAndSender) {
  EXPECT_EQ("", ReadCtl("ZONE 2\r\nNET 999\r\n"));
  EXPECT_EQ("", RunSettings.Netmail.View());
  EXPECT_FALSE(RunSettings.NetmailFromSet);
  EXPECT_EQ("ListWard", RunSettings.NetmailFromName.View());

  EXPECT_EQ("", ReadCtl("netmail /fido/netmail all\r\n"
                        "NETMAILFROM 2:999/0.7 Net 999 Coordinator, and a name far too long\r\n"));
  // Bound to the global record, which ReadCtl assigns anew in place, so s also shows the results
  // of the later reads.
  const TRunSettings& s = RunSettings;
  EXPECT_EQ("/fido/netmail", s.Netmail.View());
  EXPECT_EQ(TNetmailFor::All, s.NetmailFor);
  EXPECT_TRUE(s.NetmailFromSet);
  EXPECT_EQ("2:999/0.7", FidoAddressText(s.NetmailFrom).View());
  EXPECT_EQ("Net 999 Coordinator, and a name fa", s.NetmailFromName.View().substr(0, 34));
  EXPECT_EQ(35u, s.NetmailFromName.Length());  // cut to the header's field
  // A NETMAILFROM line without a name leaves the default name standing.
  EXPECT_EQ("", ReadCtl("NETMAIL net Errors\r\nNETMAILFROM 1:2/3\r\n"));
  EXPECT_EQ(TNetmailFor::Errors, s.NetmailFor);
  EXPECT_EQ("ListWard", s.NetmailFromName.View());

  // An address without its zone is refused here, as SetNetmailFrom passes no default zone. 70000
  // has the five digits allowed but is above 65535. ERROR is not accepted for ERRORS, only
  // suggested.
  const struct {
    const char* line;
    const char* said;
  } kMistakes[] = {
      {"NETMAIL\r\n", "! NETMAIL line without a directory in LISTWARD.CTL, line 1\n"},
      {"NETMAIL net ERROR\r\n",
       "! Unknown NETMAIL choice ERROR in LISTWARD.CTL, line 1 - did you mean ERRORS?\n"},
      {"NETMAIL net EVERY\r\n",
       "! Unknown NETMAIL choice EVERY in LISTWARD.CTL, line 1 - one of ERRORS, ALL\n"},
      {"NETMAILFROM 999/0\r\n", "! Invalid address 999/0 in LISTWARD.CTL, line 1\n"},
      {"NETMAILFROM\r\n", "! Invalid address  in LISTWARD.CTL, line 1\n"},
      {"NETMAILFROM 2:999/70000\r\n", "! Invalid address 2:999/70000 in LISTWARD.CTL, line 1\n"},
      {"NETMAILFORM 2:999/0\r\n",
       "! Unknown keyword NETMAILFORM in LISTWARD.CTL, line 1 - did you mean NETMAILFROM?\n"},
      {"NETMAL out\r\n", "! Unknown keyword NETMAL in LISTWARD.CTL, line 1 - did you mean NETMAIL?\n"},
  };
  for (const auto& m : kMistakes) {
    SCOPED_TRACE(m.line);
    EXPECT_EQ(m.said, ReadCtl(m.line));
    EXPECT_TRUE(ConfigMistakes);
  }
}

TEST(FidoAddress, ReadAndWritten) {
  struct Case { const char* text; std::uint16_t defaultZone; const char* want; };
  // Point 0 is the node itself, so 2:999/1.0 is written back without it. A dot with nothing behind
  // it, a blank, a sign or a domain makes the text no address. The longest address takes 23
  // characters, within the Str25 it is written to.
  const Case kCases[] = {
      {"2:999/0", 0, "2:999/0"},
      {"2:999/1.15", 0, "2:999/1.15"},
      {"2:999/1.0", 0, "2:999/1"},
      {"65535:65535/65535.65535", 0, "65535:65535/65535.65535"},
      {"999/4", 2, "2:999/4"},      // a FILE line's node without its zone
      {"999/4", 0, ""},
      {"2:999/65536", 0, ""},
      {"2:999", 0, ""},
      {"2:999/", 0, ""},
      {"2:999/1.", 0, ""},
      {"2:999/1 ", 0, ""},
      {"2:-9/1", 0, ""},
      {"2:9/1@fidonet", 0, ""},
      {"", 0, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    TFidoAddress a;
    bool ok = ParseFidoAddress(c.text, c.defaultZone, a);
    EXPECT_EQ(*c.want != '\0', ok);
    // A refused text leaves the address untouched, so there is nothing to compare then.
    if (ok) {
      EXPECT_EQ(c.want, FidoAddressText(a).View());
    }
  }
}
