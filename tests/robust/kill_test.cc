// Runs killed at moments spread over a whole run. Whatever the moment and
// the signal, the segment path holds the old content or the complete new
// one, a report is there only complete (and always beside a new segment),
// and the next run ends normally with what an uninterrupted run gives.
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "run_dir.h"

namespace robust {
namespace {

// What a run leaves and prints.
struct Result {
  std::string segment, report, out;
};

void SleepUntil(double when) {
  struct timespec t;
  t.tv_sec = static_cast<time_t>(when);
  t.tv_nsec = static_cast<long>((when - std::floor(when)) * 1e9);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) {}
}

class KillTest : public RunDirTest {};

TEST_F(KillTest, EveryKillLeavesTheOldOrTheCompleteNewSegment) {
#if LISTWARD_SANITIZED
  GTEST_SKIP() << "the kill points are spread over a plain build's run time; "
                  "this test runs in the plain build only";
#endif
  const std::string control = ControlFile({"ZONE 9", "NET 999", "INBOUND in", "FILE NET999.100 9:999/0"});
  const std::string original = SyntheticSegment(20000, 7);

  // The uninterrupted run, and one more on its result: what the run after a
  // kill must give when the segment is still the old one or already the new.
  std::filesystem::path ref = MakeRunDir("reference", control);
  WriteFile(ref / "in/NET999.100", original);
  double start = Now();
  Outcome first = RunToEnd(In(ref));
  const double firstSeconds = Now() - start;
  ASSERT_EQ("exit code 0", Describe(first.status)) << first.err;
  const Result fromOld{ReadFile(ref / "in/NET999.100"), ReadFile(ref / "NET999.RPT"), first.out};
  start = Now();
  Outcome second = RunToEnd(In(ref));
  const double runSeconds = (firstSeconds + Now() - start) / 2;
  ASSERT_EQ("exit code 0", Describe(second.status)) << second.err;
  const Result fromNew{ReadFile(ref / "in/NET999.100"), ReadFile(ref / "NET999.RPT"), second.out};
  ASSERT_NE(original, fromOld.segment);
  // A rewritten segment is rewritten to itself: a run after a kill that
  // came late gives the same segment.
  ASSERT_TRUE(SameBytes(fromOld.segment, fromNew.segment));

  std::filesystem::path run = MakeRunDir("run", control);
  const std::filesystem::path segment = run / "in/NET999.100", report = run / "NET999.RPT";
  const int kPoints = 120;
  // A closed terminal (SIGHUP) and Ctrl-\ (SIGQUIT) too.
  const int kSignals[] = {SIGKILL, SIGTERM, SIGKILL, SIGINT, SIGKILL, SIGHUP, SIGKILL, SIGQUIT};
  std::mt19937 random(2026);
  std::uniform_real_distribution<double> within(0.0, 1.0);
  // Every run after a kill that left the old segment is an uninterrupted
  // run of the same work: their median keeps the kill points spread over
  // the run as it goes on this machine now.
  std::vector<double> runs = {runSeconds};
  int keptOld = 0, tookNew = 0, tempsLeft = 0;
  for (int i = 0; i < kPoints && !HasFailure(); ++i) {
    WriteFile(segment, original);
    std::filesystem::remove(report);
    std::nth_element(runs.begin(), runs.begin() + runs.size() / 2, runs.end());
    const double median = runs[runs.size() / 2];
    // Stratified over the run and a little beyond, so that every stretch
    // of it, the rename and the end included, meets some kills.
    const double at = (i + within(random)) / kPoints * 1.2 * median;
    const int sig = kSignals[i % 8];
    char trace[80];
    std::snprintf(trace, sizeof trace, "kill point %d: signal %d after %.1f ms", i, sig, at * 1000);
    SCOPED_TRACE(trace);

    start = Now();
    pid_t pid = Start(In(run));
    SleepUntil(start + at);
    kill(pid, sig);
    Status killed = Wait(pid);
    const bool handled = killed.exited && killed.code == 128 + sig;
    EXPECT_TRUE((killed.exited && killed.code == 0) || (!killed.exited && killed.signal == sig) ||
                (handled && sig != SIGKILL))
        << Describe(killed);

    const std::string left = ReadFile(segment);
    const bool old = left == original;
    EXPECT_TRUE(old || left == fromOld.segment) << SameBytes(fromOld.segment, left).message();
    // The report goes in place first, so a kill between the two renames
    // leaves it beside the old segment; a new segment never comes without
    // its report.
    if (std::filesystem::exists(report)) {
      EXPECT_TRUE(SameBytes(fromOld.report, ReadFile(report)));
    } else {
      EXPECT_TRUE(old) << "a new segment without its report";
    }
    if (killed.exited && killed.code == 0) {
      EXPECT_FALSE(old);
    }
    // SIGTERM and SIGINT take the temporary files with them; only SIGKILL
    // can leave one, and the segment path still has its content (above).
    std::vector<std::string> temps = TempFiles(run / "in"), reportTemps = TempFiles(run);
    if (sig != SIGKILL) {
      EXPECT_TRUE(temps.empty() && reportTemps.empty());
    }
    EXPECT_FALSE(std::filesystem::exists(run / "NLSEGtmp.$$$"));
    if (!temps.empty()) ++tempsLeft;
    old ? ++keptOld : ++tookNew;

    start = Now();
    Outcome next = RunToEnd(In(run));
    if (old) runs.push_back(Now() - start);
    const Result& want = old ? fromOld : fromNew;
    EXPECT_EQ("exit code 0", Describe(next.status)) << next.err;
    EXPECT_TRUE(SameBytes(want.out, next.out));
    EXPECT_TRUE(SameBytes(want.segment, ReadFile(segment)));
    EXPECT_TRUE(SameBytes(want.report, ReadFile(report)));
    EXPECT_EQ(std::vector<std::string>(), TempFiles(run / "in"));
    EXPECT_EQ(std::vector<std::string>(), TempFiles(run));
  }
  std::nth_element(runs.begin(), runs.begin() + runs.size() / 2, runs.end());
  std::printf("run %.0f ms (median); %d kills: %d left the old segment (%d with a temporary file "
              "behind), %d the new\n",
              runs[runs.size() / 2] * 1000, kPoints, keptOld, tempsLeft, tookNew);
  // Kills that all came too early or too late would prove nothing.
  EXPECT_GT(tempsLeft, 0);
  EXPECT_GT(tookNew, 0);
}

}  // namespace
}  // namespace robust
