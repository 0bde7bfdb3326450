// The dated run log of LOGFILE, written by the real program: every event a
// line with its local time, two runs at once appending to one log without
// a line mixed or lost, and a log that cannot be written costing the run
// nothing but one console line.
#include <sys/stat.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "run_dir.h"

namespace robust {
namespace {

// The lines of a log with the time stamp taken off; fails the test for a
// line without one, or without CR LF.
std::vector<std::string> Events(const std::string& log) {
  static const std::regex kStamp("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d ");
  std::vector<std::string> events;
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    EXPECT_TRUE(line.size() > 20 && std::regex_match(line.substr(0, 20), kStamp) &&
                line.back() == '\r')
        << "[" << line << "]";
    if (line.size() > 20) events.push_back(line.substr(20, line.size() - 21));
  }
  return events;
}

class RunLogTest : public RunDirTest {};

// Every outcome of a FILE entry and every command, in a real and a dry run;
// the stamp is the local time of the pinned clock.
TEST_F(RunLogTest, EveryEventIsDated) {
  std::filesystem::path run = MakeRunDir(
      "run", ControlFile({"ZONE 9", "NET 999", "INBOUND in", "LOGFILE logs/run.log",
                          "NOTIFY exit 3", "EXECUTE true",
                          "FILE NET999.100 9:999/1", "FILE NET999.200 9:999/2",
                          "FILE NET999.300 9:999/3", "FILE NET999.400 9:999/4"}));
  std::filesystem::create_directories(run / "logs");
  WriteFile(run / "in/NET999.100", ";S\r\n,1,Node_1,Town,Sys_Op,-Unpublished-,300,FOO\r\n");
  WriteFile(run / "in/NET999.200", ";S\r\n,2,Node_2,Town,Sys_Op,-Unpublished-,300\r\n");
  WriteFile(run / "in/NET999.300", ";S\r\n,3,Node_3\rTown\r\n");
  for (const char* args : {"--dry-run", ""}) {
    SCOPED_TRACE(args);
    std::filesystem::remove(run / "logs/run.log");
    Launch launch = In(run);
    if (*args) launch.args = {args};
    Outcome o = RunToEnd(launch);
    EXPECT_EQ("exit code 10", Describe(o.status)) << o.out;
    const std::string log = ReadFile(run / "logs/run.log");
    EXPECT_EQ(0u, log.find("2026-12-16 12:0")) << log;
    // Each CRC is the header's, which the golden cases check; here its place.
    std::vector<std::string> events = Events(log);
    for (std::string& e : events) e = std::regex_replace(e, std::regex("CRC \\d{5}$"), "CRC #");
    const std::string dry = *args ? "dry run: " : "";
    const std::string rewritten =
        *args ? ": would be rewritten, header CRC #" : ": rewritten, header CRC #";
    const std::string notWritten = *args ? " (not written)" : "";
    const std::string notify =
        *args ? "NOTIFY would run: exit 3" : "NOTIFY ended with exit status 3: exit 3";
    const std::vector<std::string> want = {
        dry + "ListWard 2.15 started with control file LISTWARD.CTL" + (*args ? ", dry run" : ""),
        dry + "in/NET999.100" + rewritten,
        dry + "in/NET999.100: 2 errors, 0 warnings, report NET999.RPT" + notWritten,
        dry + notify,
        dry + "in/NET999.200" + rewritten,
        dry + "in/NET999.200: 1 errors, 0 warnings, report NET999.RPT" + notWritten,
        dry + notify,
        dry + "in/NET999.300: not rewritten: line 2 ends with CR alone",
        dry + "in/NET999.300: 1 errors, 1 warnings, report NET999.RPT" + notWritten,
        dry + notify,
        dry + "NET999.400: no file found",
        dry + (*args ? "EXECUTE would run: true" : "EXECUTE ended with exit status 0: true"),
        dry + "run ended with exit status 10",
    };
    EXPECT_EQ(want, events);
  }
}

// Two runs in two directories append to one log at once, with many lines
// each: every line of each run is there once, whole.
TEST_F(RunLogTest, TwoRunsAtOnceNeitherMixNorLoseLines) {
  const int kSegments = 60;
  std::vector<std::filesystem::path> runs;
  std::vector<std::string> want;
  for (const char* name : {"a", "b"}) {
    std::string control = ControlFile({"ZONE 9", "NET 999", "INBOUND in", "LOGFILE ../shared.log",
                                       "NOERR true", "NOTIFY true"});
    for (int i = 0; i < kSegments; ++i) {
      const std::string seg = std::string("NET") + name + std::to_string(100 + i) + ".100";
      control += "FILE " + seg + " 9:999/" + std::to_string(i) + " R" + std::to_string(i) +
                 ".RPT\r\n";
    }
    std::filesystem::path run = MakeRunDir(name, control);
    for (int i = 0; i < kSegments; ++i)
      WriteFile(run / ("in/NET" + std::string(name) + std::to_string(100 + i) + ".100"),
                SyntheticSegment(30, i));
    runs.push_back(run);
  }
  pid_t a = Start(In(runs[0]));
  pid_t b = Start(In(runs[1]));
  EXPECT_EQ("exit code 0", Describe(Wait(a)));
  EXPECT_EQ("exit code 0", Describe(Wait(b)));
  std::vector<std::string> events = Events(ReadFile(Dir() / "shared.log"));
  // Both runs began and ended, and every segment of each has its lines.
  EXPECT_EQ(2, std::count(events.begin(), events.end(),
                          "ListWard 2.15 started with control file LISTWARD.CTL"));
  EXPECT_EQ(2, std::count(events.begin(), events.end(), "run ended with exit status 0"));
  for (const char* name : {"a", "b"}) {
    SCOPED_TRACE(name);
    const std::string mark = std::string("in/NET") + name;
    int rewritten = 0, counted = 0;
    for (const std::string& e : events) {
      if (e.rfind(mark, 0) != 0) continue;
      rewritten += e.find(": rewritten, header CRC ") != std::string::npos;
      counted += e.find(" warnings, report R") != std::string::npos;
    }
    EXPECT_EQ(kSegments, rewritten);
    EXPECT_EQ(kSegments, counted);
  }
  // Start, three lines per segment, end: nothing more, nothing less.
  EXPECT_EQ(static_cast<std::size_t>(2 * (2 + 3 * kSegments)), events.size());
}

// A log that cannot be opened or written: one console line, and the run
// goes on and ends as it would without a log.
TEST_F(RunLogTest, ALogThatCannotBeWrittenCostsOneConsoleLine) {
  struct Case {
    const char* what;
    const char* logFile;
    std::vector<std::string> env;
    const char* message;
  };
  const Case kCases[] = {
      {"in a missing directory", "nodir/run.log", {},
       "! Unable to write log nodir/run.log - error 3\n"},
      {"a directory", "in", {}, "! Unable to write log in - error 5\n"},
      {"a FIFO", "fifo.log", {}, "! Unable to write log fifo.log - error 5\n"},
      {"on a full disk", "run.log", {"FAIL_IO_CALLS=write", "FAIL_IO_PATH=*/run.log"},
       "! Unable to write log run.log - error 112\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::filesystem::path run =
        MakeRunDir(std::string("run-") + c.logFile[0],
                   ControlFile({"ZONE 9", "NET 999", "INBOUND in", "FILE NET999.100 9:999/0"}) +
                       "LOGFILE " + c.logFile + "\r\n");
    WriteFile(run / "in/NET999.100", SyntheticSegment(50, 3));
    if (std::string(c.logFile) == "fifo.log") {
      ASSERT_EQ(0, mkfifo((run / "fifo.log").c_str(), 0666));
    }
    Launch launch = In(run);
    launch.failIo = !c.env.empty();
    launch.env = c.env;
    Outcome o = RunToEnd(launch);
    EXPECT_EQ("exit code 0", Describe(o.status)) << o.err;
    EXPECT_EQ(1u, [&] {
      std::size_t n = 0;
      for (std::size_t at = o.out.find("! Unable to write log"); at != std::string::npos;
           at = o.out.find("! Unable to write log", at + 1))
        ++n;
      return n;
    }()) << o.out;
    EXPECT_NE(std::string::npos, o.out.find(c.message)) << o.out;
    EXPECT_NE(SyntheticSegment(50, 3), ReadFile(run / "in/NET999.100"));
    EXPECT_NE(std::string::npos, o.out.find("* FINAL REPORT")) << o.out;
  }
}

}  // namespace
}  // namespace robust
