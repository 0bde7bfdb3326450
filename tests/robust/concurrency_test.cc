// Runs at the same time on the same segments: from one working directory
// and from two, started together many times, and against a lock that a
// helper holds for a while. Nothing is lost or mixed: each segment is
// rewritten once from its old content, and once more, to the same result,
// by the run that comes second.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cstdio>

#include "run_dir.h"

namespace robust {
namespace {

// The sanitized build looks for memory faults on these paths, not for
// rare orders of events; its runs are several times slower.
constexpr int kTrials = LISTWARD_SANITIZED ? 15 : 50;
const char* const kSegments[] = {"NET100.100", "NET200.200"};

class ConcurrencyTest : public RunDirTest {
 protected:
  // Run directories beside one inbound directory, in/, which every run
  // names as "../in".
  void SetUp() override {
    RunDirTest::SetUp();
    in_ = Dir() / "in";
    // Large enough that two runs overlap, small enough for many trials.
    originals_ = {SyntheticSegment(3000, 1), SyntheticSegment(3000, 2)};
    // What a run gives when it meets segment k old (bit k = 0) or already
    // rewritten (bit k = 1): segments and reports, then the console, for
    // each order of the segments in the control file.
    for (int order = 0; order < 2; ++order) {
      std::filesystem::path ref = MakeRunDir("reference", kControl[order]);
      for (int seen = 0; seen < 4; ++seen) {
        for (int k = 0; k < 2; ++k)
          WriteFile(in_ / kSegments[k], (seen & (1 << k)) ? rewritten_[k] : originals_[k]);
        Outcome o = RunToEnd(In(ref));
        ASSERT_EQ("exit code 0", Describe(o.status)) << o.err;
        out_[order][seen] = o.out;
        for (int k = 0; k < 2; ++k) {
          if (seen == 0) rewritten_[k] = ReadFile(in_ / kSegments[k]);
          report_[k][(seen >> k) & 1] = ReadFile(ref / Report(k));
        }
      }
    }
    for (int k = 0; k < 2; ++k) ASSERT_NE(originals_[k], rewritten_[k]);
  }

  // The segments in both orders.
  static inline const std::string kControl[2] = {
      ControlFile({"ZONE 9", "NET 999", "INBOUND ../in", "FILE NET100.100 9:100/0",
                   "FILE NET200.200 9:200/0"}),
      ControlFile({"ZONE 9", "NET 999", "INBOUND ../in", "FILE NET200.200 9:200/0",
                   "FILE NET100.100 9:100/0"})};
  static std::string Report(int k) { return k == 0 ? "NET100.RPT" : "NET200.RPT"; }

  void PutOriginals() {
    for (int k = 0; k < 2; ++k) WriteFile(in_ / kSegments[k], originals_[k]);
  }

  // Which segments the run found already rewritten (the bits of out_), or
  // -1 when its console matches no uninterrupted run.
  int Seen(const std::string& out, int order = 0) const {
    for (int seen = 0; seen < 4; ++seen)
      if (out == out_[order][seen]) return seen;
    return -1;
  }

  // Every segment rewritten, no temporary file left beside them.
  void ExpectRewritten() {
    for (int k = 0; k < 2; ++k)
      EXPECT_TRUE(SameBytes(rewritten_[k], ReadFile(in_ / kSegments[k]))) << kSegments[k];
    EXPECT_EQ(std::vector<std::string>(), TempFiles(in_));
  }

  std::filesystem::path in_;
  std::array<std::string, 2> originals_, rewritten_;
  std::array<std::array<std::string, 4>, 2> out_;  // [order][seen]
  std::array<std::array<std::string, 2>, 2> report_;  // [segment][found rewritten]
};

// One working directory: the runs take turns for the whole run, so one
// meets both segments old and the other both rewritten.
TEST_F(ConcurrencyTest, TwoRunsInOneDirectoryTakeTurns) {
  std::filesystem::path dir = MakeRunDir("run", kControl[0]);
  for (int trial = 0; trial < kTrials && !HasFailure(); ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    PutOriginals();
    Launch a = In(dir), b = In(dir);
    a.out = Dir() / "a.out";
    b.out = Dir() / "b.out";
    a.err = b.err = Dir() / "err";
    pid_t pa = Start(a), pb = Start(b);
    Status sa = Wait(pa), sb = Wait(pb);
    EXPECT_EQ("exit code 0", Describe(sa));
    EXPECT_EQ("exit code 0", Describe(sb));
    int seenA = Seen(ReadFile(a.out)), seenB = Seen(ReadFile(b.out));
    EXPECT_TRUE((seenA == 0 && seenB == 3) || (seenA == 3 && seenB == 0))
        << "consoles match runs that found " << seenA << " and " << seenB << " rewritten";
    ExpectRewritten();
    for (int k = 0; k < 2; ++k) EXPECT_TRUE(SameBytes(report_[k][1], ReadFile(dir / Report(k))));
    EXPECT_EQ(std::vector<std::string>(), TempFiles(dir));
  }
}

// Two working directories, one inbound directory, the segments named in
// opposite orders: the runs work at the same time and meet at the
// segments' locks, in either order for each segment. The run that waited
// checks what the other one wrote.
TEST_F(ConcurrencyTest, TwoRunsFromTwoDirectoriesShareTheSegments) {
  std::filesystem::path da = MakeRunDir("a", kControl[0]), db = MakeRunDir("b", kControl[1]);
  int crossed = 0;
  for (int trial = 0; trial < kTrials && !HasFailure(); ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    PutOriginals();
    Launch a = In(da), b = In(db);
    a.out = Dir() / "a.out";
    b.out = Dir() / "b.out";
    a.err = b.err = Dir() / "err";
    pid_t pa = Start(a), pb = Start(b);
    Status sa = Wait(pa), sb = Wait(pb);
    EXPECT_EQ("exit code 0", Describe(sa));
    EXPECT_EQ("exit code 0", Describe(sb));
    int seenA = Seen(ReadFile(a.out)), seenB = Seen(ReadFile(b.out), 1);
    // Each segment was found old by exactly one of the two.
    EXPECT_TRUE(seenA >= 0 && seenB >= 0 && (seenA ^ seenB) == 3)
        << "consoles match runs that found " << seenA << " and " << seenB << " rewritten";
    if (seenA == 1 || seenA == 2) ++crossed;
    ExpectRewritten();
    for (int k = 0; k < 2 && seenA >= 0; ++k) {
      EXPECT_TRUE(SameBytes(report_[k][(seenA >> k) & 1], ReadFile(da / Report(k))));
      EXPECT_TRUE(SameBytes(report_[k][(seenB >> k) & 1], ReadFile(db / Report(k))));
    }
  }
  std::printf("in %d of %d trials each run found one segment old\n", crossed, kTrials);
}

// A lock held by a helper (as another run holds it): the run waits, changes
// nothing meanwhile, and goes on when the lock is let go.
TEST_F(ConcurrencyTest, RunWaitsForAHeldLockThenProceeds) {
  std::filesystem::path dir = MakeRunDir("run", kControl[0]);
  for (const char* held : {".", "../in/NET100.100"}) {
    SCOPED_TRACE(held);
    PutOriginals();
    std::filesystem::remove(dir / Report(0));
    // Close-on-exec: a copy of the descriptor in the program would hold
    // the lock for it.
    int fd = open((dir / held).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, flock(fd, LOCK_EX));
    Launch launch = In(dir);
    launch.out = Dir() / "out";
    pid_t pid = Start(launch);
    usleep(800 * 1000);
    EXPECT_TRUE(Running(pid)) << "the run did not wait";
    EXPECT_EQ(originals_[0], ReadFile(in_ / "NET100.100"));
    EXPECT_FALSE(std::filesystem::exists(dir / Report(0)));
    close(fd);
    EXPECT_EQ("exit code 0", Describe(Wait(pid)));
    EXPECT_EQ(0, Seen(ReadFile(Dir() / "out")));
    ExpectRewritten();
  }
}

// While the run waits for a segment, the other run puts a new file in its
// place: the waiting run checks the new file, not the one it opened.
TEST_F(ConcurrencyTest, RunThatWaitedChecksTheFileThatReplacedTheSegment) {
  std::filesystem::path dir = MakeRunDir("run", kControl[0]);
  PutOriginals();
  int fd = open((dir / "../in/NET100.100").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(0, flock(fd, LOCK_EX));
  Launch launch = In(dir);
  launch.out = Dir() / "out";
  pid_t pid = Start(launch);
  usleep(500 * 1000);
  WriteFile(in_ / ".next", rewritten_[0]);
  std::filesystem::rename(in_ / ".next", in_ / "NET100.100");
  close(fd);
  EXPECT_EQ("exit code 0", Describe(Wait(pid)));
  EXPECT_EQ(1, Seen(ReadFile(Dir() / "out")));
  ExpectRewritten();
}

// A lock that is not let go: after 60 seconds (a clock running 100 times
// faster here) the run ends with the sharing-violation code, without a
// final report and with nothing changed.
TEST_F(ConcurrencyTest, LockHeldTooLongEndsTheRun) {
  std::filesystem::path dir = MakeRunDir("run", kControl[0]);
  PutOriginals();
  struct Case {
    const char* held;
    std::string message;
  };
  const Case kCases[] = {
      {".", "! Another ListWard run is using " + dir.string() + " - exiting...\n"},
      {"../in/NET100.100", "! Another ListWard run is using ../in/NET100.100 - exiting...\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.held);
    int fd = open((dir / c.held).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, flock(fd, LOCK_EX));
    Launch launch = In(dir);
    launch.faketime = "+0 x100";
    launch.fakeMonotonic = true;
    double start = Now();
    Outcome o = RunToEnd(launch);
    close(fd);
    EXPECT_EQ("exit code 32", Describe(o.status));
    EXPECT_GE(Now() - start, 0.3) << "gave up without waiting";
    ASSERT_GE(o.out.size(), c.message.size());
    EXPECT_EQ(c.message, o.out.substr(o.out.size() - c.message.size()));
    EXPECT_EQ(std::string::npos, o.out.find("FINAL REPORT"));
    for (int k = 0; k < 2; ++k) EXPECT_EQ(originals_[k], ReadFile(in_ / kSegments[k]));
    EXPECT_EQ(std::vector<std::string>(), TempFiles(in_));
    EXPECT_EQ(std::vector<std::string>(), TempFiles(dir));
  }
}

}  // namespace
}  // namespace robust
