// File operations that fail under the real program: a full disk, a dying
// disk, a file-size limit, read-only directories, a console nobody reads.
// Each ends with its message and exit code, and leaves the segment and the
// last report as they were and no temporary file behind.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "run_dir.h"

namespace robust {
namespace {

const char kOldReport[] = "the report of last week\r\n";

class FaultTest : public RunDirTest {
 protected:
  void SetUp() override {
    RunDirTest::SetUp();
    run_ = MakeRunDir("run", ControlFile({"ZONE 9", "NET 999", "INBOUND in",
                                          "FILE NET999.100 9:999/0"}));
    // Larger than the program's buffers, so that reads and writes fail in
    // the middle of the file as well as at its start.
    segment_ = SyntheticSegment(2000, 11);
    WriteFile(run_ / "in/NET999.100", segment_);
    WriteFile(run_ / "NET999.RPT", kOldReport);
  }

  // Nothing changed, nothing left.
  void ExpectUntouched() {
    EXPECT_TRUE(SameBytes(segment_, ReadFile(run_ / "in/NET999.100")));
    EXPECT_TRUE(SameBytes(kOldReport, ReadFile(run_ / "NET999.RPT")));
    EXPECT_EQ(std::vector<std::string>(), TempFiles(run_ / "in"));
    EXPECT_EQ(std::vector<std::string>(), TempFiles(run_));
    EXPECT_FALSE(std::filesystem::exists(run_ / "NLSEGtmp.$$$"));
  }

  std::filesystem::path run_;
  std::string segment_;
};

// A failure while the new segment or the report is written, flushed or put
// in place, or while the segment is read, ends the program at once.
TEST_F(FaultTest, WriteReadAndRenameFailuresEndTheRunWithTheSegmentAsItWas) {
  struct Case {
    const char* what;
    std::vector<std::string> env;
    const char* error;
    int code;
  };
  const std::string segmentTemp = "FAIL_IO_PATH=*.NET999.100.lw-*";
  const std::string reportTemp = "FAIL_IO_PATH=*.NET999.RPT.lw-*";
  const Case kCases[] = {
      {"disk full at the first write of the new segment",
       {"FAIL_IO_CALLS=write", segmentTemp},
       "listward: unable to write in/NET999.100 - error 112\n", 112},
      {"disk full in the middle of the new segment",
       {"FAIL_IO_CALLS=write", segmentTemp, "FAIL_IO_AFTER=1"},
       "listward: unable to write in/NET999.100 - error 112\n", 112},
      {"disk full when the CRC is put into the header",
       {"FAIL_IO_CALLS=pwrite", segmentTemp},
       "listward: unable to write in/NET999.100 - error 112\n", 112},
      {"the new segment cannot be flushed to the disk",
       {"FAIL_IO_CALLS=fsync", segmentTemp, "FAIL_IO_ERRNO=EIO"},
       "listward: unable to write in/NET999.100 - error 31\n", 31},
      {"the report cannot be renamed into place",
       {"FAIL_IO_CALLS=rename", reportTemp, "FAIL_IO_ERRNO=EIO"},
       "listward: unable to rename NET999.RPT - error 31\n", 31},
      {"disk full while the report is written",
       {"FAIL_IO_CALLS=write", reportTemp},
       "listward: unable to write NET999.RPT - error 112\n", 112},
      {"the report cannot be flushed to the disk",
       {"FAIL_IO_CALLS=fsync", reportTemp, "FAIL_IO_ERRNO=EIO"},
       "listward: unable to write NET999.RPT - error 31\n", 31},
      {"read error in the middle of the segment",
       {"FAIL_IO_CALLS=read", "FAIL_IO_PATH=*/in/NET999.100", "FAIL_IO_AFTER=1",
        "FAIL_IO_ERRNO=EIO"},
       "listward: unable to read in/NET999.100 - error 31\n", 31},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Launch launch = In(run_);
    launch.failIo = true;
    launch.env = c.env;
    Outcome o = RunToEnd(launch);
    EXPECT_EQ(c.error, o.err);
    EXPECT_EQ("exit code " + std::to_string(c.code), Describe(o.status));
    EXPECT_EQ(std::string::npos, o.out.find("FINAL REPORT")) << "the run went on";
    ExpectUntouched();
    WriteFile(run_ / "in/NET999.100", segment_);
    WriteFile(run_ / "NET999.RPT", kOldReport);
  }
}

// The report is put in place before the segment, so whatever fails after
// the first rename, the report on the disk holds this run's findings, and
// the message says what was done: the segment is the old one (found again
// by the next run) or the new one with its report beside it.
TEST_F(FaultTest, FailuresAfterTheFirstRenameLeaveTheReportOfThisRun) {
  std::filesystem::path ref = MakeRunDir("ref", ReadFile(run_ / "LISTWARD.CTL"));
  WriteFile(ref / "in/NET999.100", segment_);
  ASSERT_EQ("exit code 0", Describe(RunToEnd(In(ref)).status));
  const std::string newSegment = ReadFile(ref / "in/NET999.100");
  const std::string newReport = ReadFile(ref / "NET999.RPT");
  const std::string runDir = "FAIL_IO_PATH=" + run_.string();
  struct Case {
    const char* what;
    std::vector<std::string> env;
    const char* error;
    int code;
    bool segmentNew;
  };
  const Case kCases[] = {
      {"the report's directory cannot be flushed",
       {"FAIL_IO_CALLS=fsync", runDir},
       "! NET999.RPT was rewritten, but its directory could not be flushed - error 31\n", 31,
       false},
      {"the segment cannot be renamed over the old one",
       {"FAIL_IO_CALLS=rename", "FAIL_IO_PATH=*.NET999.100.lw-*"},
       "listward: unable to rename in/NET999.100 - error 31\n", 31, false},
      {"the segment's directory cannot be flushed",
       {"FAIL_IO_CALLS=fsync", runDir + "/in"},
       "! in/NET999.100 was rewritten, but its directory could not be flushed - error 31\n", 31,
       true},
      {"the old segment cannot be closed",
       {"FAIL_IO_CALLS=close", "FAIL_IO_PATH=*/in/NET999.100*"},
       "! in/NET999.100 was rewritten, but closing it failed - error 31\n", 31, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Launch launch = In(run_);
    launch.failIo = true;
    launch.env = c.env;
    launch.env.push_back("FAIL_IO_ERRNO=EIO");
    Outcome o = RunToEnd(launch);
    EXPECT_EQ(c.error, o.err);
    EXPECT_EQ("exit code " + std::to_string(c.code), Describe(o.status));
    EXPECT_TRUE(SameBytes(newReport, ReadFile(run_ / "NET999.RPT")));
    EXPECT_TRUE(SameBytes(c.segmentNew ? newSegment : segment_, ReadFile(run_ / "in/NET999.100")));
    EXPECT_EQ(std::vector<std::string>(), TempFiles(run_ / "in"));
    EXPECT_EQ(std::vector<std::string>(), TempFiles(run_));
    WriteFile(run_ / "in/NET999.100", segment_);
    WriteFile(run_ / "NET999.RPT", kOldReport);
  }
}

// Only a lock that another run holds is another run; a file system without
// locks (ENOLCK) or a refused lock (EACCES) says what it is, and ends the
// run with its number before anything is changed.
TEST_F(FaultTest, LockFailuresSayWhatTheyAre) {
  struct Case {
    const char* what;
    std::vector<std::string> env;
    std::string message;
    int code;
  };
  const Case kCases[] = {
      {"no locks on the working directory's file system",
       {"FAIL_IO_ERRNO=ENOLCK", "FAIL_IO_PATH=" + run_.string()},
       "! Unable to lock " + run_.string() + " - error 167 - exiting...\n", 167},
      {"the segment's lock refused",
       {"FAIL_IO_ERRNO=EACCES", "FAIL_IO_PATH=*/in/NET999.100"},
       "! Unable to lock in/NET999.100 - error 5 - exiting...\n", 5},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Launch launch = In(run_);
    launch.failIo = true;
    launch.env = c.env;
    launch.env.push_back("FAIL_IO_CALLS=flock");
    Outcome o = RunToEnd(launch);
    EXPECT_EQ("exit code " + std::to_string(c.code), Describe(o.status));
    EXPECT_NE(std::string::npos, o.out.find(c.message)) << o.out;
    EXPECT_EQ(std::string::npos, o.out.find("Another ListWard run")) << o.out;
    ExpectUntouched();
  }
}

// Two working directories that name one report path: the temporary report
// of the run that is still writing is left alone, since its writer holds
// its lock; a leftover whose writer is gone is removed.
TEST_F(FaultTest, LiveTemporaryFilesAreLeftAlone) {
  const std::filesystem::path live = run_ / ".NET999.RPT.lw-live01";
  WriteFile(live, "being written\r\n");
  WriteFile(run_ / ".NET999.RPT.lw-dead01", "left by a killed run\r\n");
  WriteFile(run_ / "in/.NET999.100.lw-dead02", "left by a killed run\r\n");
  int ready[2], release[2];
  ASSERT_EQ(0, pipe(ready));
  ASSERT_EQ(0, pipe(release));
  pid_t writer = fork();
  if (writer == 0) {
    int fd = open(live.c_str(), O_RDWR);
    char byte = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'L' : 'F';
    if (write(ready[1], &byte, 1) != 1) _exit(1);
    if (read(release[0], &byte, 1) < 0) _exit(1);
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(1, read(ready[0], &byte, 1));
  ASSERT_EQ('L', byte);
  Outcome o = RunToEnd(In(run_));
  EXPECT_EQ("exit code 0", Describe(o.status)) << o.err;
  EXPECT_EQ("being written\r\n", ReadFile(live));
  EXPECT_EQ(std::vector<std::string>{".NET999.RPT.lw-live01"}, TempFiles(run_));
  EXPECT_EQ(std::vector<std::string>(), TempFiles(run_ / "in"));
  EXPECT_NE(kOldReport, ReadFile(run_ / "NET999.RPT"));
  ASSERT_EQ(1, write(release[1], "x", 1));
  waitpid(writer, nullptr, 0);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

// SIGXFSZ is ignored: a file-size limit is a write error with its number
// (EFBIG, 223 as on Windows), which is the exit code.
TEST_F(FaultTest, FileSizeLimitIsAWriteError) {
  Launch launch = In(run_);
  launch.fileSizeLimit = static_cast<long long>(segment_.size() / 2);
  Outcome o = RunToEnd(launch);
  EXPECT_EQ("listward: unable to write in/NET999.100 - error 223\n", o.err);
  EXPECT_EQ("exit code 223", Describe(o.status));
  ExpectUntouched();
}

// SIGPIPE is ignored: a console nobody reads is a write error (EPIPE, 109
// as on Windows). It cuts no segment off: every segment is rewritten and
// reported and every command runs, and the run ends with 109 and one line
// on standard error. Both a console closed from the start and a reader
// that goes away after three lines.
TEST_F(FaultTest, LostConsoleCutsNoSegmentOff) {
  const int kSegments = 31;
  std::string control = ControlFile({"ZONE 9", "NET 999", "INBOUND in",
                                     "NOTIFY echo %NODE% %FILE% >>notified",
                                     "NOERR echo %NODE% %FILE% >>notified",
                                     "EXECUTE echo closing >>notified"});
  std::string notified;
  for (int i = 0; i < kSegments; ++i) {
    const std::string n = std::to_string(100 + i);
    control += "FILE NET999." + n + " 9:999/" + n + " R" + n + ".RPT\r\n";
    notified += "9:999/" + n + " R" + n + ".RPT\n";
  }
  notified += "closing\n";
  struct Case {
    const char* what;
    bool closedStdout;
    std::vector<std::string> wrapper;
  };
  const Case kCases[] = {
      {"closed from the start", true, {}},
      {"a reader that leaves after three lines", false,
       {"bash", "-c", "set -o pipefail; \"$@\" | head -n 3", "listward"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::filesystem::path dir = MakeRunDir(std::string("console-") + (c.closedStdout ? "c" : "h"),
                                           control);
    for (int i = 0; i < kSegments; ++i)
      WriteFile(dir / ("in/NET999." + std::to_string(100 + i)), SyntheticSegment(300, 20 + i));
    Launch launch = In(dir);
    launch.closedStdout = c.closedStdout;
    launch.wrapper = c.wrapper;
    Outcome o = RunToEnd(launch);
    EXPECT_EQ("listward: unable to write standard output - error 109\n", o.err);
    EXPECT_EQ("exit code 109", Describe(o.status));
    EXPECT_EQ(notified, ReadFile(dir / "notified"));
    for (int i = 0; i < kSegments; ++i) {
      const std::string n = std::to_string(100 + i);
      EXPECT_NE(SyntheticSegment(300, 20 + i), ReadFile(dir / ("in/NET999." + n))) << n;
      EXPECT_NE(std::string::npos, ReadFile(dir / ("R" + n + ".RPT")).find("SUMMARY")) << n;
    }
    EXPECT_EQ(std::vector<std::string>(), TempFiles(dir / "in"));
  }
}

// A temporary file that cannot be created, beside the segment or beside
// the report, skips the segment with "Unable to create"; the run goes on
// and ends with the status of a segment not processed as asked.
TEST_F(FaultTest, TemporaryFilesThatCannotBeCreatedSkipTheSegment) {
  struct Case {
    const char* what;
    std::vector<std::string> env;
    const char* message;
  };
  const Case kCases[] = {
      {"quota exceeded beside the segment",
       {"FAIL_IO_CALLS=open", "FAIL_IO_PATH=*.NET999.100.lw-*", "FAIL_IO_ERRNO=EDQUOT"},
       "! Unable to create in/NET999.100 - error 112\n"},
      {"read-only file system beside the report",
       {"FAIL_IO_CALLS=open", "FAIL_IO_PATH=*.NET999.RPT.lw-*", "FAIL_IO_ERRNO=EROFS"},
       "! Unable to create NET999.RPT - error 19\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Launch launch = In(run_);
    launch.failIo = true;
    launch.env = c.env;
    Outcome o = RunToEnd(launch);
    EXPECT_EQ("", o.err);
    EXPECT_EQ("exit code 10", Describe(o.status));
    EXPECT_NE(std::string::npos, o.out.find("\n" + std::string(c.message) +
                                            "\n* FINAL REPORT FOR ALL PROCESSED NODELIST SEGMENTS:\n"))
        << o.out;
    ExpectUntouched();
  }
}

// The same with directories that really are read-only. Permissions do not
// bind the superuser, so then the program runs as user nobody. A dry run
// foresees it: the same message and the same status.
TEST_F(FaultTest, ReadOnlyDirectoriesSkipTheSegment) {
  struct Case {
    const char* what;
    const char* readOnly;
    const char* writable;
    const char* message;
  };
  const Case kCases[] = {
      {"inbound directory", "in", ".", "! Unable to create in/NET999.100 - error 5\n"},
      {"working directory", ".", "in", "! Unable to create NET999.RPT - error 5\n"},
  };
  std::filesystem::permissions(Dir(), std::filesystem::perms(0755));
  for (const Case& c : kCases)
  for (bool dry : {true, false}) {
    SCOPED_TRACE(std::string(c.what) + (dry ? ", dry run" : ", real run"));
    std::filesystem::permissions(run_ / c.writable, std::filesystem::perms(0777));
    std::filesystem::permissions(run_ / c.readOnly, std::filesystem::perms(0555));
    Launch launch = In(run_);
    launch.unprivileged = true;
    if (dry) launch.args = {"--dry-run"};
    Outcome o = RunToEnd(launch);
    std::filesystem::permissions(run_ / c.readOnly, std::filesystem::perms(0755));
    std::filesystem::permissions(run_ / c.writable, std::filesystem::perms(0755));
    if (o.err.find("cannot become user nobody") != std::string::npos)
      GTEST_SKIP() << "running as root, and user nobody cannot be taken on here";
    EXPECT_EQ("", o.err);
    EXPECT_EQ("exit code 10", Describe(o.status));
    EXPECT_EQ(std::string::npos, o.out.find("would be rewritten")) << o.out;
    EXPECT_NE(std::string::npos, o.out.find("\n" + std::string(c.message) +
                                            "\n* FINAL REPORT FOR ALL PROCESSED NODELIST SEGMENTS:\n"))
        << o.out;
    ExpectUntouched();
  }
}

// A directory that may be written and searched but not read (mode 0311)
// cannot be opened to be flushed after the rename; that is found before
// anything is renamed, so segment and report stay as they were. Run as
// user nobody where the tests run as root. The directory is named on the
// FILE line, not as INBOUND: an inbound directory that cannot be listed is
// refused before the first segment.
TEST_F(FaultTest, DirectoryThatCannotBeOpenedStopsTheRunBeforeAnyRename) {
  WriteFile(run_ / "LISTWARD.CTL", ControlFile({"ZONE 9", "NET 999", "FILE in/NET999.100 9:999/0"}));
  std::filesystem::permissions(Dir(), std::filesystem::perms(0755));
  std::filesystem::permissions(run_, std::filesystem::perms(0777));
  std::filesystem::permissions(run_ / "in", std::filesystem::perms(0777));
  std::filesystem::permissions(run_ / "in/NET999.100", std::filesystem::perms(0666));
  std::filesystem::permissions(run_ / "NET999.RPT", std::filesystem::perms(0666));
  // The directory's owner runs the program: as root, user nobody.
  if (geteuid() == 0) {
    for (const char* name : {"", "in", "in/NET999.100", "NET999.RPT"})
      ASSERT_EQ(0, chown((run_ / name).c_str(), 65534, 65534));
  }
  std::filesystem::permissions(run_ / "in", std::filesystem::perms(0311));
  Launch launch = In(run_);
  launch.unprivileged = true;
  Outcome o = RunToEnd(launch);
  std::filesystem::permissions(run_ / "in", std::filesystem::perms(0755));
  if (o.err.find("cannot become user nobody") != std::string::npos)
    GTEST_SKIP() << "running as root, and user nobody cannot be taken on here";
  // The report, named after the segment, is written beside it, and its
  // directory is the first to be opened.
  EXPECT_EQ("listward: unable to rename in/NET999.RPT - error 5\n", o.err);
  EXPECT_EQ("exit code 5", Describe(o.status));
  ExpectUntouched();
  EXPECT_FALSE(std::filesystem::exists(run_ / "in/NET999.RPT"));
}

}  // namespace
}  // namespace robust
