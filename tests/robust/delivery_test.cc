// A mail system moves a new segment into place while a run checks the old
// one: the delivery is never overwritten, whatever the moment. A report put
// there by someone else is not overwritten either.
#include <time.h>

#include <cmath>
#include <random>
#include <sstream>

#include "run_dir.h"

namespace robust {
namespace {

// Before a segment is opened for good, its first bytes are read to tell an
// archive, once when it is found and once before it is checked, and its
// first line to tell a difference file: one read each.
constexpr const char* kProbeReads = "3";

class DeliveryTest : public RunDirTest {
 protected:
  void SetUp() override {
    RunDirTest::SetUp();
    control_ = ControlFile({"ZONE 9", "NET 999", "INBOUND in", "FILE NET999.100 9:999/0",
                            "NOTIFY echo %FILE% >>notified", "NOERR echo %FILE% >>notified",
                            "LOGFILE run.log"});
    original_ = SyntheticSegment(2000, 11);
    delivery_ = SyntheticSegment(2100, 12);
    // What an undisturbed run makes of the old segment and of the delivery.
    std::filesystem::path ref = MakeRunDir("ref", control_);
    WriteFile(ref / "in/NET999.100", original_);
    EXPECT_EQ("exit code 0", Describe(RunToEnd(In(ref)).status));
    newSegment_ = ReadFile(ref / "in/NET999.100");
    newReport_ = ReadFile(ref / "NET999.RPT");
    WriteFile(ref / "in/NET999.100", delivery_);
    EXPECT_EQ("exit code 0", Describe(RunToEnd(In(ref)).status));
    deliveryRewritten_ = ReadFile(ref / "in/NET999.100");
    run_ = MakeRunDir("run", control_);
  }

  void Prepare() {
    WriteFile(run_ / "in/NET999.100", original_);
    WriteFile(run_ / "in/.incoming", delivery_);
    std::filesystem::remove(run_ / "NET999.RPT");
    std::filesystem::remove(run_ / "notified");
    std::filesystem::remove(run_ / "run.log");
  }

  std::string control_, original_, delivery_, newSegment_, newReport_, deliveryRewritten_;
  std::filesystem::path run_;
};

// The delivery made by the fault injector at fixed moments: while the old
// segment is read, and right after the first rename of the run (the
// report's), the last moment before the segment's own check. The run is
// not the week's success, and nobody is told: the next run checks the
// delivery.
TEST_F(DeliveryTest, ADeliveryAtAFixedMomentStaysAndIsNamed) {
  const std::string kNotRewritten = "! in/NET999.100 changed during the run - not rewritten";
  struct Case {
    const char* what;
    const char* on;
    const char* path;
    const char* after;
    bool reportSaysSo;
  };
  const Case kCases[] = {
      {"while the old segment is read", "read", "*/in/NET999.100", kProbeReads, true},
      {"right after the report is put in place", "rename", "*.NET999.RPT.lw-*", "0", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Prepare();
    Launch launch = In(run_);
    launch.failIo = true;
    launch.env = {std::string("FAIL_IO_DELIVER_ON=") + c.on, std::string("FAIL_IO_PATH=") + c.path,
                  std::string("FAIL_IO_DELIVER_AFTER=") + c.after,
                  "FAIL_IO_DELIVER_FROM=" + (run_ / "in/.incoming").string(),
                  "FAIL_IO_DELIVER_TO=" + (run_ / "in/NET999.100").string()};
    Outcome o = RunToEnd(launch);
    EXPECT_EQ("exit code 10", Describe(o.status)) << o.err;
    EXPECT_NE(std::string::npos, o.out.find(kNotRewritten + "\n")) << o.out;
    EXPECT_FALSE(std::filesystem::exists(run_ / "notified"));
    EXPECT_NE(std::string::npos,
              ReadFile(run_ / "run.log")
                  .find(" in/NET999.100: changed during the run - not rewritten, not notified\r\n"));
    // Found before the summary, the header line of a rewrite is not shown.
    EXPECT_EQ(!c.reportSaysSo, o.out.find(";A Fidonet Nodelist") != std::string::npos);
    EXPECT_TRUE(SameBytes(delivery_, ReadFile(run_ / "in/NET999.100")));
    const std::string report = ReadFile(run_ / "NET999.RPT");
    EXPECT_EQ(c.reportSaysSo, report.find(kNotRewritten + "\r\n") != std::string::npos);
    EXPECT_EQ(std::vector<std::string>(), TempFiles(run_ / "in"));
    EXPECT_EQ(std::vector<std::string>(), TempFiles(run_));
  }
}

// Without its report the segment is not rewritten either, so that its
// findings are found again by the next run.
TEST_F(DeliveryTest, AReportPutThereByAnotherKeepsTheSegment) {
  Prepare();
  WriteFile(run_ / "in/.incoming", "someone else's report\r\n");
  Launch launch = In(run_);
  launch.failIo = true;
  launch.env = {"FAIL_IO_DELIVER_ON=read", "FAIL_IO_PATH=*/in/NET999.100",
                std::string("FAIL_IO_DELIVER_AFTER=") + kProbeReads,
                "FAIL_IO_DELIVER_FROM=" + (run_ / "in/.incoming").string(),
                "FAIL_IO_DELIVER_TO=" + (run_ / "NET999.RPT").string()};
  Outcome o = RunToEnd(launch);
  EXPECT_EQ("exit code 10", Describe(o.status)) << o.err;
  EXPECT_NE(std::string::npos,
            o.out.find("! NET999.RPT changed during the run - not replaced\n"
                       "! in/NET999.100 not rewritten - its report NET999.RPT could not be "
                       "written\n"))
      << o.out;
  EXPECT_EQ("someone else's report\r\n", ReadFile(run_ / "NET999.RPT"));
  EXPECT_TRUE(SameBytes(original_, ReadFile(run_ / "in/NET999.100")));
  EXPECT_FALSE(std::filesystem::exists(run_ / "notified"));
  EXPECT_EQ(std::vector<std::string>(), TempFiles(run_ / "in"));
  EXPECT_EQ(std::vector<std::string>(), TempFiles(run_));
}

// The times of the run's last look at the segment path and of its rename
// over it, from the fault injector's log; zero where there is none.
struct TLastLook {
  double check = 0;
  double rename = 0;
};

TLastLook ReadTimeLog(const std::filesystem::path& log) {
  TLastLook last;
  std::istringstream lines(ReadFile(log));
  std::string what;
  double at = 0;
  double check = 0;
  while (lines >> what >> at) {
    if (what == "check") check = at;
    if (what == "rename") last = {check, at};
  }
  return last;
}

// The delivery by a process of its own at moments spread over the run: the
// segment path ends with the delivery, or with the delivery rewritten when
// it came before the run opened the segment; never with the old segment's
// rewrite. One moment is left open by design: between the run's last look
// at the path and its rename over it (one lstat, a signal mask and the
// rename; POSIX has no rename that replaces only a given file). A delivery
// the log places there is counted and shown, not failed; anywhere else it
// fails the test.
TEST_F(DeliveryTest, ADeliveryAtAnyMomentIsNeverOverwritten) {
  Prepare();
  double start = Now();
  ASSERT_EQ("exit code 0", Describe(RunToEnd(In(run_)).status));
  const double runSeconds = Now() - start;
  std::mt19937 random(16);
  std::uniform_real_distribution<double> within(0.0, 1.0);
  const int kMoments = 12;
  const std::filesystem::path timeLog = run_.parent_path() / "times.log";
  int stayed = 0, inTheLastMoment = 0;
  for (int i = 0; i < kMoments && !HasFailure(); ++i) {
    Prepare();
    std::filesystem::remove(timeLog);
    const double at = (i + within(random)) / kMoments * 1.1 * runSeconds;
    SCOPED_TRACE("delivery after " + std::to_string(at * 1000) + " ms");
    Launch launch = In(run_);
    launch.failIo = true;
    // The run names the segment by a relative path.
    launch.env = {"FAIL_IO_PATH=*in/NET999.100", "FAIL_IO_TIME_LOG=" + timeLog.string()};
    start = Now();
    pid_t pid = Start(launch);
    double wake = start + at;
    struct timespec t;
    t.tv_sec = static_cast<time_t>(wake);
    t.tv_nsec = static_cast<long>((wake - std::floor(wake)) * 1e9);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {}
    const double before = Now();
    std::filesystem::rename(run_ / "in/.incoming", run_ / "in/NET999.100");
    const double after = Now();
    Status s = Wait(pid);
    // 10 when the run saw the delivery.
    EXPECT_TRUE(Describe(s) == "exit code 0" || Describe(s) == "exit code 10") << Describe(s);
    const std::string left = ReadFile(run_ / "in/NET999.100");
    if (left == delivery_) ++stayed;
    if (left == delivery_ || left == deliveryRewritten_) continue;
    const TLastLook last = ReadTimeLog(timeLog);
    if (last.rename > 0 && after >= last.check && before <= last.rename) {
      ++inTheLastMoment;
      continue;
    }
    ADD_FAILURE() << "the delivery is lost: " << SameBytes(delivery_, left).message()
                  << "\ndelivered " << std::fixed << before << ".." << after << ", log:\n"
                  << ReadFile(timeLog);
  }
  std::printf("%d of %d deliveries came during the run and stayed as delivered; %d fell "
              "between the last look and the rename\n",
              stayed, kMoments, inTheLastMoment);
}

}  // namespace
}  // namespace robust
