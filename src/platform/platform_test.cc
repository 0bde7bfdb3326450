#include "platform/platform.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "temp_dir.h"

class PlatformTest : public TempDirTest {};

TEST_F(PlatformTest, RenameReplacesAndMovesIntoOtherDirectories) {
  Write("a.txt", "old");
  Write("b.txt", "other");
  Write("sub/keep", "");
  EXPECT_EQ(0, platform::Rename("a.txt", "b.txt"));
  EXPECT_EQ("old", Read("b.txt"));
  EXPECT_EQ(0, platform::Rename("b.txt", "sub/c.txt"));
  EXPECT_EQ("old", Read("sub/c.txt"));
  EXPECT_FALSE(Exists("b.txt"));
  EXPECT_EQ(2, platform::Rename("missing", "x"));
  EXPECT_EQ(3, platform::Rename("nodir/missing", "x"));
  EXPECT_EQ(3, platform::Rename("sub/c.txt", "nodir/x"));
  EXPECT_EQ(5, platform::Rename("sub", "x"));  // directories are not files
}

TEST_F(PlatformTest, RenameAcrossFileSystemsCopiesThenRemoves) {
  // /dev/shm is a tmpfs on most Linux machines, so rename(2) fails there
  // with EXDEV and the copy path runs.
  std::filesystem::path shm = "/dev/shm";
  if (!std::filesystem::is_directory(shm)) GTEST_SKIP() << "no /dev/shm";
  std::string other = (shm / ("listward-" + std::to_string(getpid()) + ".seg")).string();
  std::string bytes(100000, 'n');
  bytes += "\r\n\x1a";
  Write("seg.txt", bytes);
  ASSERT_EQ(0, platform::Rename("seg.txt", other));
  EXPECT_FALSE(Exists("seg.txt"));
  ASSERT_EQ(0, platform::Rename(other, "back.txt"));
  EXPECT_EQ(bytes, Read("back.txt"));
  EXPECT_FALSE(std::filesystem::exists(other));
}

TEST_F(PlatformTest, EraseAndCurrentDirectory) {
  Write("x", "");
  EXPECT_EQ(0, platform::Erase("x"));
  EXPECT_EQ(2, platform::Erase("x"));
  EXPECT_EQ(3, platform::Erase("nodir/x"));
  Write("sub/keep", "");
  EXPECT_EQ(5, platform::Erase("sub"));

  Str255 start, now;
  ASSERT_EQ(0, platform::GetCurrentDir(start));
  EXPECT_EQ(0, platform::ChangeDir(""));
  EXPECT_EQ(0, platform::GetCurrentDir(now));
  EXPECT_EQ(start.View(), now.View());
  EXPECT_EQ(3, platform::ChangeDir("nodir"));
  EXPECT_EQ(3, platform::ChangeDir("sub/keep"));
  EXPECT_EQ(0, platform::ChangeDir("sub"));
  EXPECT_EQ(0, platform::GetCurrentDir(now));
  EXPECT_EQ(std::string(start.View()) + "/sub", now.View());
  EXPECT_EQ(0, platform::ChangeDir(start));
}

TEST_F(PlatformTest, FindLastFileOrdersByNameAndSkipsHiddenAndDirectories) {
  Write("in/NET999.111", "");
  Write("in/net999.118", "");
  Write("in/NET999.2", "");
  Write("in/.NET999.9", "");          // hidden
  Write("in/NET999.999/keep", "");    // a directory
  Write("in/OTHER.1", "");
  Str255 name;
  EXPECT_EQ(0, platform::FindLastFile("in/NET999.*", name));
  EXPECT_EQ("NET999.2", name.View());
  EXPECT_EQ(0, platform::FindLastFile("in/net999.11?", name));
  EXPECT_EQ("net999.118", name.View());
  EXPECT_EQ(0, platform::FindLastFile("in/*", name));
  EXPECT_EQ("OTHER.1", name.View());
  EXPECT_EQ(2, platform::FindLastFile("in/NODELIST.*", name));
  EXPECT_EQ(3, platform::FindLastFile("nodir/*", name));
  ASSERT_EQ(0, platform::ChangeDir("in"));
  EXPECT_EQ(0, platform::FindLastFile("*.11*", name));
  EXPECT_EQ("net999.118", name.View());
  ASSERT_EQ(0, platform::ChangeDir(".."));
}

TEST(PlatformEnv, NameWithoutRegardToCase) {
  setenv("ListWard_Test_Var", "value", 1);
  EXPECT_EQ("value", platform::GetEnv("LISTWARD_TEST_VAR").View());
  EXPECT_EQ("value", platform::GetEnv("listward_test_var").View());
  EXPECT_EQ("", platform::GetEnv("LISTWARD_TEST_VA").View());
  unsetenv("ListWard_Test_Var");
  EXPECT_EQ("", platform::GetEnv("LISTWARD_TEST_VAR").View());
}

TEST_F(PlatformTest, RunCommandThroughTheInterpreter) {
  std::int32_t status = -1;
  EXPECT_EQ(0, platform::RunCommand("", "echo hi > out.txt; exit 3", status));
  EXPECT_EQ(3, status);
  EXPECT_EQ("hi\n", Read("out.txt"));
  EXPECT_EQ(0, platform::RunCommand("/bin/sh", "exit 0", status));
  EXPECT_EQ(0, status);
  EXPECT_EQ(2, platform::RunCommand("/bin/no-such-shell", "exit 0", status));
  Write("noexec.sh", "#!/bin/sh\n");
  chmod("noexec.sh", 0644);
  EXPECT_EQ(5, platform::RunCommand("./noexec.sh", "exit 0", status));
}

TEST_F(PlatformTest, FindLastFileOrdersSameLettersByByte) {
  Write("a1", "");
  Write("A1", "");
  Write("B", "");
  Str255 name;
  ASSERT_EQ(0, platform::FindLastFile("?1", name));
  EXPECT_EQ("a1", name.View());
  ASSERT_EQ(0, platform::FindLastFile("*", name));
  EXPECT_EQ("B", name.View());
}

TEST_F(PlatformTest, RunCommandGivesTheInterpreterDashCAndTheCurrentDirectory) {
  Write("shell", "#!/bin/sh\nprintf '[%s]' \"$@\" > \"$(dirname \"$0\")/args\"\npwd >> \"$(dirname \"$0\")/args\"\n");
  chmod("shell", 0755);
  Write("sub/keep", "");
  ASSERT_EQ(0, platform::ChangeDir("sub"));
  std::int32_t status = -1;
  EXPECT_EQ(0, platform::RunCommand((Dir() / "shell").string(), "UNPACK -o A B", status));
  ASSERT_EQ(0, platform::ChangeDir(".."));
  EXPECT_EQ(0, status);
  EXPECT_EQ("[-c][UNPACK -o A B]" + (Dir() / "sub").string() + "\n", Read("args"));
}

TEST_F(PlatformTest, QuoteArgumentKeepsTheNameLiteral) {
  struct Case { const char* word; const char* quoted; };
  const Case kCases[] = {
      {"NET999.A18", "NET999.A18"},
      {"net_9-9.a1", "net_9-9.a1"},
      {"a b.A1", "'a b.A1'"},
      {"x;touch pwned.A1", "'x;touch pwned.A1'"},
      {"$(touch pwned).A1", "'$(touch pwned).A1'"},
      {"`touch pwned`.A1", "'`touch pwned`.A1'"},
      {"it's.A1", "'it'\\''s.A1'"},
      {"-rf.A1", "./-rf.A1"},        // never an option
      {"-a b.A1", "'./-a b.A1'"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.word);
    Str255 quoted = platform::QuoteArgument(c.word);
    EXPECT_EQ(c.quoted, quoted.View());
    // The interpreter hands the name back unchanged and runs nothing of it.
    Str255 command("printf '%s' ");
    command += quoted;
    command += " > echoed";
    std::int32_t status = -1;
    ASSERT_EQ(0, platform::RunCommand("", command, status));
    EXPECT_EQ(0, status);
    std::string want = c.word[0] == '-' ? std::string("./") + c.word : c.word;
    EXPECT_EQ(want, Read("echoed"));
    EXPECT_FALSE(Exists("pwned"));
  }
}
