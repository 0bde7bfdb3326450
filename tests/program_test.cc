// The built program run in a fresh directory: command line, control and
// check-table files, exit codes.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace {

const char kBanner[] =
    "ListWard v2.15  //  Checks nodelist segments for flag errors\n"
    "Checks and repairs the entries of FidoNet nodelist segments,\n"
    "rewrites them with a dated header and CRC, and reports the findings.\n"
    "\n";

const char kHelp[] =
    "Syntax:\n"
    "\n"
    "LISTWARD [control file]\n"
    "\n"
    "    control file  Optional control file name. Can be used when processing\n"
    "                  segments in different zones.\n"
    "                  Default file name is LISTWARD.CTL\n";

const char kZeroReport[] =
    "\n"
    "* FINAL REPORT FOR ALL PROCESSED NODELIST SEGMENTS:\n"
    "* Total prefix errors           : 0\n"
    "* Total pvt/phone errors        : 0\n"
    "* Total phonenumber errors      : 0\n"
    "* Total baudrate errors         : 0\n"
    "* Total flag errors             : 0\n"
    "* Total user flag errors        : 0\n"
    "* Total redundant flags         : 0\n"
    "* Total duplicate flags         : 0\n"
    "* Total case conversions        : 0\n"
    "* Total entries with spaces     : 0\n"
    "* Total entries with tail commas: 0\n";

struct Result {
  std::string out;
  int code;
};

}  // namespace

class ProgramTest : public TempDirTest {
 protected:
  // Runs listward with the given argument text through the shell.
  Result Run(const std::string& args, const std::string& redirect = " 2>&1") {
    const char* bin = std::getenv("LISTWARD_BIN");
    EXPECT_NE(nullptr, bin) << "LISTWARD_BIN names the built program";
    if (bin == nullptr) return {"", -1};
#ifdef _WIN32
    // cmd.exe quotes with double quotes (and takes off the first and the
    // last of the whole line), gives the exit code as it is, and the
    // console's lines end with CR LF.
    std::string command = "\"\"" + std::string(bin) + "\" " + args + redirect + "\"";
    for (char& c : command)
      if (c == '\'') c = '"';
    FILE* pipe = _popen(command.c_str(), "rb");
#else
    std::string command = std::string("'") + bin + "' " + args + redirect;
    FILE* pipe = popen(command.c_str(), "r");
#endif
    std::string out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
#ifdef _WIN32
    std::erase(out, '\r');
    return {out, _pclose(pipe)};
#else
    int status = pclose(pipe);
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
#endif
  }
};

TEST_F(ProgramTest, HelpRequestOpensNoFile) {
  for (const char* arg : {"/?", "-?", "'x?'", "/?extra", "-n /?"}) {
    SCOPED_TRACE(arg);
    Result r = Run(arg);
    EXPECT_EQ(std::string(kBanner) + kHelp, r.out);
    EXPECT_EQ(0, r.code);
  }
  // The usage of any Linux tool: no banner, every option, the manual.
  for (const char* arg : {"--help", "-h", "'-h' extra", "zone9.ctl --help", "--bad"}) {
    SCOPED_TRACE(arg);
    Result r = Run(arg, " 2>/dev/null");
    if (std::string(arg) == "--bad") {
      EXPECT_EQ("", r.out);
      continue;
    }
    EXPECT_EQ(0, r.code);
    EXPECT_EQ(0u, r.out.find("Usage: listward [OPTION]... [CONTROL-FILE]\n"));
#ifdef _WIN32
    const char* manual = "listward.1.html";
#else
    const char* manual = "man listward";
#endif
    for (const char* part :
         {"--dry-run", "--quiet", "cron", "--help", "--version", "LISTWARD.CTL", manual})
      EXPECT_NE(std::string::npos, r.out.find(part)) << part;
  }
}

// The version line is all a script reads, and it names the version the
// package is built under.
TEST_F(ProgramTest, VersionRequestPrintsOneLine) {
  for (const char* arg : {"--version", "-V", "-q -V"}) {
    SCOPED_TRACE(arg);
    Result r = Run(arg);
    EXPECT_EQ("ListWard " LISTWARD_PROJECT_VERSION "\n", r.out);
    EXPECT_EQ(0, r.code);
  }
}

// A quiet run shows every "!" line of the full run and its status line,
// nothing else; the report is the full run's.
TEST_F(ProgramTest, QuietKeepsEveryBangLine) {
  Write("LISTWARD.TAB", "BAUDRATE 300 9600\r\nFLAGS CM\r\n");
  Write("LISTWARD.CTL",
        "ZONE 9\r\nINBOUND in\r\nFROBNICATE 1\r\n"
        "FILE NET100.100 9:100/0\r\nFILE NET200.DIF 9:200/0\r\nFILE NET300.* 9:300/0\r\n");
  const std::string segment = "Host,100,Host_100,Town,Sys_Op,46-8-555-0100,9600,CM,XX\r\n";
  const std::string diff = ";A FidoNet Nodelist for Friday\r\nA2\r\n,1,Node_1\r\n";
  std::string loud, loudReport;
  for (const char* args : {"", "-q", "--quiet", "LISTWARD.CTL -q"}) {
    SCOPED_TRACE(args);
    Write("in/NET100.100", segment);
    Write("in/NET200.DIF", diff);
    Result r = Run(args, " 2>&1");
    EXPECT_EQ(10, r.code);
    if (*args == '\0') {
      loud = r.out;
      loudReport = Read("NET100.RPT");
      continue;
    }
    std::string bangs;
    for (std::size_t at = 0; at < loud.size();) {
      std::size_t end = loud.find('\n', at) + 1;
      if (loud[at] == '!') bangs += loud.substr(at, end - at);
      at = end;
    }
    ASSERT_NE("", bangs);
    EXPECT_EQ(bangs + "* 1 of 3 segments checked, 1 errors, 0 warnings - exit status 10\n", r.out);
    EXPECT_EQ(loudReport, Read("NET100.RPT"));
  }
}

// Only the exact forms are options; any other word with "-" in front is an
// unknown option, on standard error, before anything is read.
TEST_F(ProgramTest, UnknownOptionsAndExtraArguments) {
  Write("LISTWARD.TAB", "");
  Write("-x", "");
  Write("zone9.ctl", "");
  struct Case { const char* args; const char* err; };
  const Case kCases[] = {
      {"--bogus", "listward: unknown option '--bogus'\n"},
      {"--HELP", "listward: unknown option '--HELP'\n"},
      {"-H", "listward: unknown option '-H'\n"},
      {"--version=1", "listward: unknown option '--version=1'\n"},
      {"-v", "listward: unknown option '-v'\n"},
      {"-", "listward: unknown option '-'\n"},
      {"-x", "listward: unknown option '-x'\n"},
      {"zone9.ctl --dry", "listward: unknown option '--dry'\n"},
      {"zone9.ctl other.ctl", "listward: extra argument 'other.ctl'\n"},
      {"-- -x zone9.ctl", "listward: extra argument 'zone9.ctl'\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args);
    Result out = Run(c.args, " 2>/dev/null");
    EXPECT_EQ("", out.out);
    EXPECT_EQ(1, out.code);
    Result err = Run(c.args, " 2>&1 >/dev/null");
    EXPECT_EQ(std::string(c.err) + "Try 'listward --help'.\n", err.out);
  }
  // "--" ends the options: a control file may begin with "-", and options
  // may stand on either side of the file.
  for (const char* args : {"-- -x", "-n -- -x", "zone9.ctl -n", "--dry-run zone9.ctl"}) {
    SCOPED_TRACE(args);
    Result r = Run(args);
    EXPECT_EQ(std::string(kBanner) + kZeroReport, r.out);
    EXPECT_EQ(0, r.code);
  }
  Result r = Run("-- --");
  EXPECT_EQ(std::string(kBanner) + "! Unable to open -- - exiting...\n", r.out);
}

TEST_F(ProgramTest, ConfigurationFilesThatCannotBeRead) {
  Write("sub/keep", "");
  Write("tables/ZONE9.TAB", "");
  Write("tablong.ctl", "TABFILE tables/missing/listward-zone9.tab\r\n");
  Write("notab.ctl", "ZONE 9\r\n");
  Write("dirtab.ctl", "TABFILE sub\r\n");
  struct Case { const char* args; const char* message; };
  const Case kCases[] = {
      {"'?'", "! Unable to open ? - exiting...\n"},
      {"", "! Unable to open LISTWARD.CTL - exiting...\n"},
      {"sub", "! Unable to open sub - exiting...\n"},  // a directory
      {"notab.ctl", "! Unable to open LISTWARD.TAB - exiting...\n"},
      {"tablong.ctl", "! Unable to open tables/missing/listward-zone9.tab - exiting...\n"},
      {"dirtab.ctl", "! Unable to open sub - exiting...\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args);
    Result r = Run(c.args);
    EXPECT_EQ(std::string(kBanner) + c.message, r.out);
    EXPECT_EQ(1, r.code);
  }
}

TEST_F(ProgramTest, ControlFileNameAsTyped) {
  Write("LISTWARD.TAB", "");
  Write("zone9.ctl", "");
  Write("srv/fido/listward-zone9.ctl", "");
  for (const char* arg : {"zone9.ctl", "srv/fido/listward-zone9.ctl"}) {
    SCOPED_TRACE(arg);
    Result r = Run(arg);
    EXPECT_EQ(std::string(kBanner) + kZeroReport, r.out);
    EXPECT_EQ(0, r.code);
  }
  // Not found as typed: the file of that name in another letter case.
  Result r = Run("ZONE9.CTL");
  EXPECT_EQ(std::string(kBanner) + kZeroReport, r.out);
  EXPECT_EQ(0, r.code);
  r = Run("ZONE8.CTL");
  EXPECT_EQ(std::string(kBanner) + "! Unable to open ZONE8.CTL - exiting...\n", r.out);
  EXPECT_EQ(1, r.code);
}

// A segment named as the control file stops the run at once, before a
// line of it is taken for a keyword. A control file with a keyword, or
// whose unknown lines are no entries, is read as always.
TEST_F(ProgramTest, SegmentGivenAsControlFileStopsTheRun) {
  Write("LISTWARD.TAB", "");
  const std::string kSegment =
      ";A Fidonet Nodelist for Friday, December 18, 1996 -- Day number 353 : 12345\r\n"
      ";S\r\n"
      "Host,102,Net_102,Town,Sys_Op,1-555-0100,9600,CM,XA\r\n"
      ",1,Node_1,Town,Sys_Op,-Unpublished-,300\r\n"
      "Pvt,2,Node_2,Town,Sys_Op,-Unpublished-,300\r\n";
  struct Case { const char* what; std::string text; bool refused; };
  const Case kCases[] = {
      {"a segment", kSegment, true},
      {"entries alone", ",1,Node_1,Town,Sys_Op,-Unpublished-,300\r\n", true},
      {"a segment with a keyword", "ZONE 1\r\n" + kSegment, false},
      {"unknown words that are no entries", "SCHEDULE friday\r\nHost 102\r\n", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Write("in/NET102.362", c.text);
    Result r = Run("in/NET102.362");
    const std::string kRefused =
        "! in/NET102.362 looks like a nodelist segment, not a control file - exiting...\n";
    if (c.refused) {
      EXPECT_EQ(std::string(kBanner) + kRefused, r.out);
      EXPECT_EQ(1, r.code);
    } else {
      EXPECT_EQ(std::string::npos, r.out.find(kRefused)) << r.out;
    }
  }
}

TEST_F(ProgramTest, FailedConsoleWriteEndsWithTheErrorNumber) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // stdout on a full device: the write fails with "disk full", 112, which is
  // also the exit code.
  Result r = Run("/?", " 2>&1 >/dev/full");
  EXPECT_EQ("listward: unable to write standard output - error 112\n", r.out);
  EXPECT_EQ(112, r.code);
}

TEST_F(ProgramTest, BadBytesInConfigurationFilesAreReadWithoutHarm) {
  std::string junk;
  for (int i = 0; i < 5000; ++i) junk += static_cast<char>((i * 37) % 256 == 26 ? 0 : (i * 37) % 256);
  const std::string kCases[] = {
      std::string("ZONE 2\0\0\0NET 3\r\n", 16),
      std::string(10000, 'F') + "\r\nZONE 1",
      "ZONE 1\rNET 2\rFLAGS XA\r",
      junk,
  };
  for (const std::string& bytes : kCases) {
    Write("LISTWARD.CTL", bytes);
    Write("LISTWARD.TAB", bytes);
    Result r = Run("");
    // A complete run, or one stopped on the mistakes it found.
    if (r.code == 0)
      EXPECT_NE(std::string::npos, r.out.find("* Total entries with tail commas: 0\n"));
    else
      EXPECT_EQ(r.out.size() - 62,
                r.out.find("! Configuration mistakes found - nothing changed - exiting...\n"))
          << r.out;
    EXPECT_TRUE(r.code == 0 || r.code == 1) << r.out;
  }
}

// An inbound directory that cannot be used is found before the first
// segment, whatever the run would do: its error number is the exit code and
// no archive of the run is touched.
TEST_F(ProgramTest, UnusableInboundEndsTheRunFirst) {
  Write("LISTWARD.TAB", "");
  Write("afile", "");
  Write("in/NET999.A18", "an archive");
  struct Case { const char* inbound; int code; };
  std::vector<Case> cases = {{"missing", 3}, {"afile", 3}, {"in/NET999.A18", 3}};
#ifndef _WIN32
  // Permissions do not hold for root.
  if (geteuid() != 0) {
    Write("locked/keep", "");
    std::filesystem::permissions("locked", std::filesystem::perms::none);
    cases.push_back({"locked", 5});
  }
#endif
  for (const Case& c : cases) {
    for (const char* mode : {"", "NOTOUCH\r\n"}) {
      for (const char* option : {"", "--dry-run"}) {
        SCOPED_TRACE(std::string(c.inbound) + " " + mode + option);
        Write("LISTWARD.CTL", std::string(mode) + "INBOUND " + c.inbound +
                                  "\r\nUNCOMPRESS tar -xf %FILE%\r\nFILE NET999.A* 9:999/0\r\n");
        Result r = Run(option);
        EXPECT_EQ(std::string(kBanner) + "! Unable to use inbound directory " + c.inbound +
                      " - error " + std::to_string(c.code) + " - exiting...\n",
                  r.out);
        EXPECT_EQ(c.code, r.code);
        EXPECT_EQ("an archive", Read("in/NET999.A18"));
      }
    }
  }
#ifndef _WIN32
  if (Exists("locked")) std::filesystem::permissions("locked", std::filesystem::perms::owner_all);
#endif
}

#ifndef _WIN32
namespace {

// Every entry below dir: path, type, permission bits, size, modification
// time to the nanosecond and content. The directory tmp, where TMPDIR points
// and private directories come and go, shows with its entries only.
std::string Snapshot(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::vector<std::string> lines;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
    fs::file_status st = e.symlink_status();
    if (fs::relative(e.path(), dir) == "tmp") continue;
    std::string line = fs::relative(e.path(), dir).string() + " type " +
                       std::to_string(static_cast<int>(st.type())) + " mode " +
                       std::to_string(static_cast<int>(st.permissions())) + " time " +
                       std::to_string(fs::last_write_time(e.path()).time_since_epoch().count());
    if (st.type() == fs::file_type::regular) {
      std::ifstream in(e.path(), std::ios::binary);
      line += " content " + std::string(std::istreambuf_iterator<char>(in), {});
    }
    lines.push_back(line);
  }
  std::sort(lines.begin(), lines.end());
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

// TMPDIR for the programs a test starts, put back at the end.
class TmpDirSet {
 public:
  explicit TmpDirSet(const std::filesystem::path& dir) {
    const char* old = std::getenv("TMPDIR");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TMPDIR", dir.c_str(), 1);
  }
  ~TmpDirSet() {
    if (had_) setenv("TMPDIR", old_.c_str(), 1);
    else unsetenv("TMPDIR");
  }

 private:
  bool had_ = false;
  std::string old_;
};

}  // namespace

// A dry run changes nothing anywhere: every file and directory keeps its
// content, mode and time, the private directory of the unpacking is gone,
// no command but the unpacking runs; its exit code is the real run's.
TEST_F(ProgramTest, DryRunChangesNothing) {
  Write("LISTWARD.TAB", "BAUDRATE 300 9600\r\nFLAGS CM\r\n");
  Write("LISTWARD.CMT", "comment\r\n");
  Write("NET100.RPT", "last week\r\n");
  Write("NLSEGtmp.$$$", "older version\r\n");
  Write("in/NET100.100", "Host,100,Host_100,Town,Sys_Op,46-8-555-0100,9600,CM,XX\r\n");
  Write("in/NET200.200", ",1,Node_1,Town,Sys_Op,46-8-555-0101,9600,CM\r\n");
  Write("stage/NET300.118", ",1,Node_1,Town,Sys_Op,46-8-555-0101,9600,CM,CM\r\n");
  Write("tmp/.keep", "");
  ASSERT_EQ(0, std::system("tar -cf in/NET300.A18 -C stage NET300.118 && rm -r stage"));
  Write("LISTWARD.CTL",
        "ZONE 9\r\nINBOUND in\r\nUNCOMPRESS tar -xmf %FILE%\r\n"
        "NOTIFY touch ../notified\r\nNOERR touch ../clean\r\n"
        "NOTIFYPATH in\r\nEXECUTE touch executed\r\n"
        "FILE NET100.100 9:100/0\r\nFILE NET200.* 9:200/0\r\nFILE NET300.A* 9:300/0\r\n");
  std::filesystem::permissions("in/NET200.200", std::filesystem::perms::owner_read);
  TmpDirSet tmp(Dir() / "tmp");
  for (const char* notouch : {"", "NOTOUCH\r\n"}) {
    SCOPED_TRACE(notouch);
    std::string ctl = Read("LISTWARD.CTL");
    if (*notouch) Write("LISTWARD.CTL", ctl + notouch);
    const std::string before = Snapshot(Dir());
    Result dry = Run("--dry-run", " 2>&1");
    EXPECT_EQ(before, Snapshot(Dir()));
    EXPECT_EQ(0, dry.code) << dry.out;
    for (const char* line : {"# Dry run: in/NET100.100 would be rewritten with header ",
                             "# Dry run: would run touch ../notified\n",
                             "# Dry run: would run touch ../clean\n",
                             "# Dry run: would run touch executed\n",
                             "# Processing file in/NET300.118\n"}) {
      bool rewrite = std::string(line).find("rewritten") != std::string::npos;
      EXPECT_EQ(!(rewrite && *notouch), dry.out.find(line) != std::string::npos) << line;
    }
    EXPECT_EQ(std::string::npos, dry.out.find("Unable")) << dry.out;
    if (*notouch) Write("LISTWARD.CTL", ctl);
  }
}

// What the real run would meet, a dry run foresees with the real run's
// message and exit code, never "would be rewritten". The real run goes
// second, as it changes what it can.
TEST_F(ProgramTest, DryRunForeseesTheRealRunsFailures) {
  struct Case {
    const char* what;
    const char* fileLine;
    const char* setup;  // shell command in the case's directory
    const char* message;
    int code;
  };
  const Case kCases[] = {
      {"report in a missing directory", "FILE NET999.100 9:999/0 nodir/X.RPT", "",
       "! Unable to create nodir/X.RPT - error 3\n", 10},
      {"report named like the segment", "FILE NET999.100 9:999/0 in/NET999.100", "",
       "! Unable to create in/NET999.100 - error 32\n", 10},
      {"FIFO as report", "FILE NET999.100 9:999/0 FIFO.RPT", "mkfifo FIFO.RPT",
       "! Unable to create FIFO.RPT - error 5\n", 10},
      {"segment that is a ZIP archive", "FILE NET999.100 9:999/0",
       "printf 'PK\\003\\004' >in/NET999.100",
       "! in/NET999.100 is a ZIP archive, not a segment - skipped - set UNPACK ZIP or "
       "UNCOMPRESS\n",
       10},
      {"damaged segment", "FILE NET999.100 9:999/0",
       "printf ',1,N,T,S,-Unpublished-,300\\r' >>in/NET999.100",
       "! in/NET999.100 not rewritten: line 3 ends with CR alone\n", 10},
      {"comment file that cannot be read", "FILE NET999.100 9:999/0\r\nCMTFILE /proc/self/mem",
       "", "listward: unable to read /proc/self/mem - error 31\n", 31},
  };
  auto failures = [](const std::string& out) {
    std::string lines;
    std::size_t at = 0;
    while (at < out.size()) {
      std::size_t end = out.find('\n', at);
      if (end == std::string::npos) end = out.size();
      std::string line = out.substr(at, end - at + 1);
      if (line.rfind("! ", 0) == 0 || line.rfind("listward:", 0) == 0) lines += line;
      at = end + 1;
    }
    return lines;
  };
  int n = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string dir = "case" + std::to_string(++n);
    Write(dir + "/LISTWARD.TAB", "");
    Write(dir + "/LISTWARD.CTL", std::string("ZONE 9\r\nNET 999\r\nINBOUND in\r\n") + c.fileLine +
                                     "\r\n");
    Write(dir + "/in/NET999.100", ";S a segment\r\n,1,Node_1,Town,Sys_Op,-Unpublished-,300\r\n");
    ASSERT_EQ(0, std::system(("cd " + dir + " && " + (*c.setup ? c.setup : "true")).c_str()));
    std::filesystem::current_path(Dir() / dir);
    Result dry = Run("--dry-run");
    Result real = Run("");
    std::filesystem::current_path(Dir());
    EXPECT_EQ(c.message, failures(dry.out)) << dry.out;
    EXPECT_EQ(c.message, failures(real.out)) << real.out;
    EXPECT_EQ(c.code, dry.code);
    EXPECT_EQ(c.code, real.code);
    EXPECT_EQ(std::string::npos, dry.out.find("would be rewritten")) << dry.out;
  }
}

// A message that names a long path is written whole, on the console and in
// the report, though it is longer than any line the program reads.
TEST_F(ProgramTest, LongMessagesAreNotCut) {
  const std::string inbound(238, 'd');
  const std::string path = inbound + "/NET999.100";
  Write("LISTWARD.TAB", "");
  Write("LISTWARD.CTL",
        "ZONE 9\r\nNET 999\r\nINBOUND " + inbound + "\r\nFILE NET999.100 9:999/0 R.RPT\r\n");
  Write(path, ";S a segment\r\n,1,Node_1,Town,Sys_Op,-Unpublished-,300\r,2\r\n");
  const std::string message = "! " + path + " not rewritten: line 2 ends with CR alone";
  ASSERT_GT(message.size(), 255u);
  Result r = Run("");
  EXPECT_NE(std::string::npos, r.out.find("\n" + message + "\n")) << r.out;
  EXPECT_NE(std::string::npos, Read("R.RPT").find("\n" + message + "\r\n"));
  EXPECT_EQ(10, r.code);
}

// A dry run that is ended while it unpacks leaves no private directory.
TEST_F(ProgramTest, DryRunEndedBySignalLeavesNothing) {
  Write("LISTWARD.TAB", "");
  Write("tmp/.keep", "");
  Write("in/NET300.A18", "archive");
  Write("LISTWARD.CTL",
        "INBOUND in\r\nUNCOMPRESS mkdir -p sub/deeper && touch sub/deeper/x && kill -TERM $PPID && sleep 1\r\n"
        "FILE NET300.A* 9:300/0\r\n");
  TmpDirSet tmp(Dir() / "tmp");
  const std::string before = Snapshot(Dir());
  Result r = Run("-n", " 2>&1");
  EXPECT_EQ(143, r.code) << r.out;
  EXPECT_EQ(before, Snapshot(Dir()));
}
#endif

namespace {

// The console's summary of a segment with these counters, in their order.
std::string SummaryOf(std::vector<int> counts) {
  const char* kLabels[] = {"Prefix errors           : ", "Pvt/phone errors        : ",
                           "Phonenumber errors      : ", "Baudrate errors         : ",
                           "Flag errors             : ", "User flag errors        : ",
                           "Redundant flags         : ", "Duplicate flags         : ",
                           "Case conversions        : ", "Entries with spaces     : ",
                           "Entries with tail commas: "};
  counts.resize(11);
  std::string out = "\n* SUMMARY REPORT FOR THIS NODELIST SEGMENT:\n";
  for (int i = 0; i < 11; ++i) out += std::string("> ") + kLabels[i] + std::to_string(counts[i]) + "\n";
  return out;
}

// Names and contents of every file of the directory, to show that nothing
// was written.
std::string Listing(const std::filesystem::path& dir) {
  std::vector<std::string> lines;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    std::string content;
    if (e.is_regular_file()) {
      std::ifstream in(e.path(), std::ios::binary);
      content.assign(std::istreambuf_iterator<char>(in), {});
    }
    lines.push_back(e.path().string() + "\n" + content);
  }
  std::sort(lines.begin(), lines.end());
  std::string all;
  for (const std::string& line : lines) all += line;
  return all;
}

}  // namespace

// --check: findings and summary of each file as a run's console shows
// them, exit 0 / 11 / 1, and nothing written anywhere, the control file
// and the segments' would-be reports included.
TEST_F(ProgramTest, CheckOnlyChecksFilesAndWritesNothing) {
  Write("LISTWARD.TAB", "BAUDRATE 300 9600\r\nFLAGS CM XA\r\n");
  Write("LISTWARD.CTL", "FROBNICATE\r\nFILE bad.seg 2:100/0\r\n");
  Write("clean.seg", ";A header\r\nHost,100,Host_100,Town,Sys_Op,46-8-555-0100,9600,CM\r\n");
  Write("bad.seg",
        "Host,100,Host_100,Town,Sys_Op,46-8-555-0100,9600,CM,FOO\r\n\r\n"
        ",1,Node_1,Town,Sys_Op,46-8-555-0101,9600,cm\r\n,2,Node_2,Town,Sys_Op,46-8-555-0102,9600\r\n");
  Write("arc.seg", std::string("PK\x03\x04", 4) + "not really a ZIP archive");
  Write("NET100.DIF", ";A FidoNet Nodelist for Friday\r\nA2\r\n,1,Node_1\r\n");
  Write("tables/ZONE2.TAB", "FLAGS CM\r\n");
  const std::string clean = "# Checking file clean.seg\n" + SummaryOf({});
  const std::string bad = "# Checking file bad.seg\n"
                          "# ERROR  : invalid flag \"FOO\" for 2:100/0\n" +
                          SummaryOf({0, 0, 0, 0, 1, 0, 0, 0, 2});
  const std::string badDiff =
      "# Checking file bad.seg\n"
      "# ERROR  : invalid flag \"FOO\" for 2:100/0\n"
      "  was: Host,100,Host_100,Town,Sys_Op,46-8-555-0100,9600,CM,FOO\n"
      "  now: Host,100,Host_100,Town,Sys_Op,46-8-555-0100,9600,CM\n"
      "  was: ,1,Node_1,Town,Sys_Op,46-8-555-0101,9600,cm\n"
      "  now: ,1,Node_1,Town,Sys_Op,46-8-555-0101,9600,CM\n" +
      SummaryOf({0, 0, 0, 0, 1, 0, 0, 0, 2});
  struct Case { std::string args, out; int code; };
  const Case kCases[] = {
      {"--check clean.seg", clean, 0},
      {"--check --zone 2 bad.seg", bad, 11},
      {"clean.seg --zone 2 --check bad.seg", clean + "\n" + bad, 11},
      {"--check --zone 2 --diff bad.seg", badDiff, 11},
      {"--check --zone 2 - < bad.seg",
       "# Checking file standard input\n"
       "# ERROR  : invalid flag \"FOO\" for 2:100/0\n" + SummaryOf({0, 0, 0, 0, 1, 0, 0, 0, 2}),
       11},
      // A Host line sets the net whatever --net says; the zone stays.
      {"--check --net 7 bad.seg",
       "# Checking file bad.seg\n# ERROR  : invalid flag \"FOO\" for 0:100/0\n" +
           SummaryOf({0, 0, 0, 0, 1, 0, 0, 0, 2}),
       11},
      // A table without BAUDRATE lines, found in any letter case.
      {"--check --table tables/zone2.tab --zone 2 bad.seg",
       "# Checking file bad.seg\n"
       "# WARNING: invalid baudrate 9600 for 2:100/0\n"
       "# ERROR  : invalid flag \"FOO\" for 2:100/0\n"
       "# WARNING: invalid baudrate 9600 for 2:100/1\n"
       "# WARNING: invalid baudrate 9600 for 2:100/2\n" +
           SummaryOf({0, 0, 0, 3, 1, 0, 0, 0, 2}),
       11},
      // What cannot be checked is named, the rest still checked: exit 1.
      {"--check arc.seg NET100.DIF missing.seg clean.seg",
       "! arc.seg is a ZIP archive, not a segment - not checked\n\n"
       "! NET100.DIF is a nodelist difference file, not a segment - not checked\n\n"
       "! Unable to open missing.seg - error 2\n\n" + clean,
       1},
      {"--check --table none.tab clean.seg",
       "! No check table none.tab - name one with --table FILE - exiting...\n", 1},
      {"--check -- --zone", "! Unable to open --zone - error 2\n", 1},
  };
  const std::string before = Listing(Dir());
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args);
    Result r = Run(c.args);
    EXPECT_EQ(c.out, r.out);
    EXPECT_EQ(c.code, r.code);
  }
  EXPECT_EQ(before, Listing(Dir()));
  Write("clean.seg", "");
  std::filesystem::remove("LISTWARD.TAB");
  Result r = Run("--check clean.seg");
  EXPECT_EQ("! No check table LISTWARD.TAB - name one with --table FILE - exiting...\n", r.out);
  EXPECT_EQ(1, r.code);
}

TEST_F(ProgramTest, CheckOnlyCommandLineMistakes) {
  struct Case { const char* args; const char* err; };
  const Case kCases[] = {
      {"--check", "listward: no file to check after '--check'\n"},
      {"--check --diff", "listward: no file to check after '--check'\n"},
      {"--check --bogus a", "listward: unknown option '--bogus'\n"},
      {"--check a --table", "listward: option needs a value '--table'\n"},
      {"--check --zone x a", "listward: invalid zone or net number 'x'\n"},
      {"--check --net 32768 a", "listward: invalid zone or net number '32768'\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.args);
    Result r = Run(c.args, " 2>&1 >/dev/null");
    EXPECT_EQ(std::string(c.err) + "Try 'listward --help'.\n", r.out);
    EXPECT_EQ(1, r.code);
  }
}
