#include "platform/platform.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char home[4096];
    ASSERT_NE(nullptr, getcwd(home, sizeof home));
    home_ = home;
    std::string pattern = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                          "/listward-platform.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    dir_ = pattern;
    ASSERT_EQ(0, chdir(dir_.c_str()));
  }
  void TearDown() override {
    ASSERT_EQ(0, chdir(home_.c_str()));
    if (HasFailure()) {
      std::printf("kept %s\n", dir_.c_str());
    } else {
      std::string rm = "rm -rf '" + dir_ + "'";
      ASSERT_EQ(0, std::system(rm.c_str()));
    }
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Exists(const std::string& name) {
    struct stat st;
    return stat(name.c_str(), &st) == 0;
  }

  std::string home_, dir_;
};

TEST_F(PlatformTest, FindLastFileTakesLastPlainFileByName) {
  for (const char* name : {"NET999.111", "net999.118", "NET999.A18", "OTHER.1"})
    Write(name, "x");
  Write(".NET999.ZZZ", "hidden");
  ASSERT_EQ(0, mkdir("NET999.ZZY", 0777));
  ASSERT_EQ(0, mkdir("in", 0777));
  Write("in/NET999.5", "x");

  struct Case { const char* pattern; std::int32_t result; const char* name; };
  const Case kCases[] = {
      {"NET999.*", 0, "NET999.A18"},   // not the hidden file nor the directory
      {"NET999.1*", 0, "net999.118"},  // letter case ignored in order and match
      {"Net999.1?1", 0, "NET999.111"},
      {"*", 0, "OTHER.1"},
      {"in/NET999.*", 0, "NET999.5"},  // name without its directory
      {"NET998.*", platform::kFileNotFound, ""},
      {"missing/NET999.*", platform::kPathNotFound, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pattern);
    Str255 name;
    EXPECT_EQ(c.result, platform::FindLastFile(c.pattern, name));
    if (c.result == 0) {
      EXPECT_EQ(c.name, name.View());
    }
  }
}

TEST_F(PlatformTest, FindLastFileOrdersSameLettersByByte) {
  Write("a1", "x");
  Write("A1", "x");
  Write("B", "x");
  Str255 name;
  ASSERT_EQ(0, platform::FindLastFile("?1", name));
  EXPECT_EQ("a1", name.View());
  ASSERT_EQ(0, platform::FindLastFile("*", name));
  EXPECT_EQ("B", name.View());
}

TEST_F(PlatformTest, RenameMovesAndReplacesAndTellsMissingFileFromPath) {
  ASSERT_EQ(0, mkdir("in", 0777));
  Write("in/SEG", "old");
  Write("NLSEGtmp.$$$", "stale");
  EXPECT_EQ(0, platform::Rename("in/SEG", "NLSEGtmp.$$$"));
  EXPECT_EQ("old", Read("NLSEGtmp.$$$"));
  EXPECT_FALSE(Exists("in/SEG"));
  EXPECT_EQ(platform::kFileNotFound, platform::Rename("in/SEG", "x"));
  EXPECT_EQ(platform::kPathNotFound, platform::Rename("gone/SEG", "x"));
  EXPECT_EQ(platform::kPathNotFound, platform::Rename("NLSEGtmp.$$$", "gone/SEG"));
  EXPECT_EQ(platform::kAccessDenied, platform::Rename("in", "x"));
  EXPECT_EQ("old", Read("NLSEGtmp.$$$"));
}

TEST_F(PlatformTest, RenameMovesAcrossFileSystems) {
  struct stat here, shm;
  if (stat(".", &here) != 0 || stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev ||
      access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no second writable file system at /dev/shm";
  std::string away = "/dev/shm/listward-move-" + std::to_string(getpid());
  Write("SEG", "content\r\n");
  ASSERT_EQ(0, platform::Rename("SEG", away));
  EXPECT_FALSE(Exists("SEG"));
  ASSERT_EQ(0, platform::Rename(away, "BACK"));
  EXPECT_FALSE(Exists(away));
  EXPECT_EQ("content\r\n", Read("BACK"));
}

TEST_F(PlatformTest, DirectoriesAndErase) {
  EXPECT_EQ(0, platform::ChangeDir(""));
  EXPECT_EQ(platform::kPathNotFound, platform::ChangeDir("missing"));
  ASSERT_EQ(0, mkdir("sub", 0777));
  EXPECT_EQ(platform::kAccessDenied, platform::Erase("sub"));
  EXPECT_EQ(platform::kFileNotFound, platform::Erase("nothing"));
  EXPECT_EQ(platform::kPathNotFound, platform::Erase("missing/nothing"));
  Write("sub/f", "x");
  EXPECT_EQ(0, platform::Erase("sub/f"));
  EXPECT_FALSE(Exists("sub/f"));
}

TEST_F(PlatformTest, RunCommandWaitsAndGivesStatus) {
  ASSERT_EQ(0, mkdir("sub", 0777));
  ASSERT_EQ(0, chdir("sub"));
  std::int32_t status = -1;
  // Runs in the current directory and is waited for: its file is there.
  ASSERT_EQ(0, platform::RunCommand("", "pwd > where; exit 3", status));
  EXPECT_EQ(3, status);
  EXPECT_EQ(dir_ + "/sub\n", Read("where"));
  ASSERT_EQ(0, chdir(".."));

  // The interpreter gets "-c" and the command as one argument.
  Write("shell", "#!/bin/sh\nprintf '[%s]' \"$@\" > args\n");
  ASSERT_EQ(0, chmod("shell", 0755));
  ASSERT_EQ(0, platform::RunCommand(dir_ + "/shell", "UNPACK -o A B", status));
  EXPECT_EQ(0, status);
  EXPECT_EQ("[-c][UNPACK -o A B]", Read("args"));

  EXPECT_NE(0, platform::RunCommand(dir_ + "/no-such-shell", "true", status));
}

TEST_F(PlatformTest, QuoteArgumentKeepsTheNameLiteral) {
  struct Case { const char* word; const char* quoted; };
  const Case kCases[] = {
      {"NET999.A18", "NET999.A18"},
      {"net_9-9.a1", "net_9-9.a1"},
      {"a b.A1", "'a b.A1'"},
      {"x;touch pwned.A1", "'x;touch pwned.A1'"},
      {"$(touch pwned).A1", "'$(touch pwned).A1'"},
      {"it's.A1", "'it'\\''s.A1'"},
      {"-rf.A1", "./-rf.A1"},
      {"-a b.A1", "'./-a b.A1'"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.word);
    Str255 quoted = platform::QuoteArgument(c.word);
    EXPECT_EQ(c.quoted, quoted.View());
    // The interpreter hands the name back unchanged and runs nothing.
    std::int32_t status = -1;
    Str255 command("printf '%s' ");
    command += quoted;
    command += " > echoed";
    ASSERT_EQ(0, platform::RunCommand("", command, status));
    EXPECT_EQ(0, status);
    std::string want = c.word[0] == '-' ? std::string("./") + c.word : c.word;
    EXPECT_EQ(want, Read("echoed"));
    EXPECT_FALSE(Exists("pwned"));
  }
}

TEST(Platform, GetEnvIgnoresLetterCaseOfName) {
  ASSERT_EQ(0, setenv("LISTWARD_TEST_VALUE", "C:\\DOS\\sh", 1));
  EXPECT_EQ("C:\\DOS\\sh", platform::GetEnv("listward_test_Value").View());
  unsetenv("LISTWARD_TEST_VALUE");
  EXPECT_TRUE(platform::GetEnv("LISTWARD_TEST_VALUE").Empty());
}

}  // namespace
