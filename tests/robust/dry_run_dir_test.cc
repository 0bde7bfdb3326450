// Where a dry run unpacks an archive: outside the inbound and setup
// directories whatever TMPDIR says, and what a killed dry run left is gone
// after the next one.
#include <signal.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "run_dir.h"

namespace robust {
namespace {

namespace fs = std::filesystem;

const char kWouldTake[] = "# Dry run: would unpack NET999.A18 (unknown kind) and take NET999.118\n";

class DryRunDirTest : public RunDirTest {
 protected:
  void SetUp() override {
    RunDirTest::SetUp();
    run_ = MakeRunDir("run", Control("tar -xf %FILE%"));
    WriteFile(Dir() / "stage/NET999.118",
              ";A Fidonet Nodelist for Friday, December 11, 2026 -- Day number 345 : 00000\r\n"
              "Host,999,Net_999,Town,Sysop,1-555-0100,9600\r\n");
    fs::create_directories(run_ / "in");
    std::string tar = "tar -cf '" + (run_ / "in/NET999.A18").string() + "' -C '" +
                      (Dir() / "stage").string() + "' NET999.118";
    ASSERT_EQ(0, std::system(tar.c_str()));
  }

  static std::string Control(const std::string& uncompress) {
    return ControlFile({"ZONE 9", "INBOUND in", ("UNCOMPRESS " + uncompress).c_str(),
                        "FILE NET999.A* 9:999/0"});
  }

  Launch DryRun(const std::string& tmpdir) {
    Launch launch = In(run_);
    launch.args = {"--dry-run"};
    launch.env = {"TMPDIR=" + tmpdir};
    return launch;
  }

  static std::vector<std::string> Names(const fs::path& dir, const std::string& prefix = "") {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
      std::string name = entry.path().filename().string();
      if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path run_;
};

// TMPDIR missing, dangling, a file, or the inbound or setup directory: the
// dry run unpacks in the system's temporary directory, as the real run
// would unpack, and the inbound directory does not change, not even its
// time.
TEST_F(DryRunDirTest, AnUnusableTmpdirGivesWayToTheSystemOne) {
  WriteFile(Dir() / "a-file", "not a directory\n");
  fs::create_symlink(Dir() / "nowhere", Dir() / "dangling");
  struct Case {
    const char* what;
    fs::path tmpdir;
  };
  const Case kCases[] = {
      {"missing", Dir() / "missing"},
      {"dangling", Dir() / "dangling"},
      {"a file", Dir() / "a-file"},
      {"the inbound directory", run_ / "in"},
      {"the setup directory", run_},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    struct stat before, after;
    ASSERT_EQ(0, stat((run_ / "in").c_str(), &before));
    Outcome o = RunToEnd(DryRun(c.tmpdir.string()));
    EXPECT_EQ("exit code 0", Describe(o.status)) << o.out;
    EXPECT_NE(std::string::npos, o.out.find(kWouldTake)) << o.out;
    EXPECT_NE(std::string::npos, o.out.find("# Dry run: in/NET999.118 would be rewritten")) << o.out;
    EXPECT_EQ(std::string::npos, o.out.find("Unable to unpack")) << o.out;
    ASSERT_EQ(0, stat((run_ / "in").c_str(), &after));
    EXPECT_EQ(std::vector<std::string>{"NET999.A18"}, Names(run_ / "in"));
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    EXPECT_EQ((std::vector<std::string>{"LISTWARD.CTL", "LISTWARD.TAB", "in"}), Names(run_));
  }
}

// A dry run killed while its command unpacks leaves its directory in
// TMPDIR; the next dry run removes it, and leaves none of its own.
TEST_F(DryRunDirTest, WhatAKilledDryRunLeftGoesWithTheNext) {
  fs::path tmp = Dir() / "tmp";
  fs::create_directories(tmp);
  // The unpack directory is two levels below TMPDIR.
  WriteFile(run_ / "LISTWARD.CTL", Control("touch ../../../started && sleep 3"));
  pid_t pid = Start(DryRun(tmp.string()));
  double until = Now() + 30;
  while (!fs::exists(Dir() / "started") && Now() < until) usleep(10000);
  ASSERT_TRUE(fs::exists(Dir() / "started"));
  kill(pid, SIGKILL);
  Wait(pid);
  EXPECT_EQ(1u, Names(tmp, "listward-dry-run-").size());

  WriteFile(run_ / "LISTWARD.CTL", Control("tar -xf %FILE%"));
  Outcome o = RunToEnd(DryRun(tmp.string()));
  EXPECT_EQ("exit code 0", Describe(o.status)) << o.out;
  EXPECT_NE(std::string::npos, o.out.find(kWouldTake)) << o.out;
  EXPECT_EQ(std::vector<std::string>(), Names(tmp, "listward-dry-run-"));
}

}  // namespace
}  // namespace robust
