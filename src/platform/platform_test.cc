#include "platform/platform.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "temp_dir.h"

class PlatformTest : public TempDirTest {
 protected:
  // Modification time of the entry itself (a link, not its target).
  void SetTime(const std::string& name, std::int64_t seconds, long nanoseconds = 0) {
    struct timespec times[2] = {{static_cast<time_t>(seconds), nanoseconds},
                                {static_cast<time_t>(seconds), nanoseconds}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, name.c_str(), times, AT_SYMLINK_NOFOLLOW)) << name;
  }
  void Link(const std::string& target, const std::string& name) {
    std::filesystem::create_directories((Dir() / name).parent_path());
    ASSERT_EQ(0, symlink(target.c_str(), name.c_str())) << name;
  }
  platform::FileInfo Stat(const std::string& name) {
    platform::FileInfo info;
    EXPECT_EQ(0, platform::StatPath(name, info)) << name;
    return info;
  }
  std::vector<std::string> Entries(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Dir() / dir))
      names.insert(e.path().filename().string());
    return {names.begin(), names.end()};
  }
};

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

TEST_F(PlatformTest, StatTellsFilesLinksAndChanges) {
  Write("seg", "12345");
  Write("sub/keep", "");
  Link("seg", "link");
  Link("gone", "dangling");
  SetTime("seg", 1700000000, 123456789);

  platform::FileInfo file, viaLink, linkItself;
  ASSERT_EQ(0, platform::StatPath("seg", file));
  EXPECT_TRUE(file.regular);
  EXPECT_EQ(5, file.size);
  EXPECT_EQ(1700000000, file.mtimeSeconds);
  EXPECT_EQ(123456789, file.mtimeNanoseconds);
  ASSERT_EQ(0, platform::StatPath("link", viaLink));
  EXPECT_TRUE(platform::SameFile(file, viaLink));
  ASSERT_EQ(0, platform::StatPath("link", linkItself, false));
  EXPECT_TRUE(linkItself.link);
  EXPECT_FALSE(linkItself.regular);
  EXPECT_FALSE(platform::SameFile(file, linkItself));
  EXPECT_TRUE(Stat("sub").directory);

  platform::FileHandle handle;
  ASSERT_EQ(0, platform::OpenRead("seg", handle));
  platform::FileInfo open;
  EXPECT_EQ(0, platform::StatFile(handle, open));
  platform::Close(handle);
  EXPECT_TRUE(platform::Unchanged(file, open));

  // One nanosecond or one byte is a change; the file stays the same file.
  SetTime("seg", 1700000000, 123456790);
  platform::FileInfo touched = Stat("seg");
  EXPECT_TRUE(platform::SameFile(file, touched));
  EXPECT_FALSE(platform::Unchanged(file, touched));
  Write("seg", "123456");
  SetTime("seg", 1700000000, 123456789);
  EXPECT_FALSE(platform::Unchanged(file, Stat("seg")));

  EXPECT_TRUE(platform::EntryExists("seg"));
  EXPECT_TRUE(platform::EntryExists("dangling"));
  EXPECT_FALSE(platform::EntryExists("missing"));
  platform::FileInfo none;
  EXPECT_EQ(2, platform::StatPath("dangling", none));
  EXPECT_EQ(0, platform::StatPath("dangling", none, false));
  EXPECT_EQ(2, platform::StatPath("missing", none));
  EXPECT_EQ(3, platform::StatPath("nodir/missing", none));
}

TEST_F(PlatformTest, OpenReadRegularOnlyRefusesOtherFilesWithoutBlocking) {
  Write("seg", "data");
  Write("sub/keep", "");
  Link("seg", "link");
  ASSERT_EQ(0, mkfifo("fifo", 0600));
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  struct sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, "sock");
  ASSERT_EQ(0, bind(sock, reinterpret_cast<struct sockaddr*>(&address), sizeof address));

  // A FIFO without a writer would block a plain open for ever.
  alarm(20);
  struct Case { const char* path; std::int32_t regularOnly, plain; };
  const Case kCases[] = {
      {"seg", 0, 0},
      {"link", 0, 0},  // a link to a file is that file
      {"fifo", 5, -1},
      {"/dev/null", 5, 0},
      {"sub", 5, 5},
      {"sock", 5, -1},
      {"missing", 2, 2},
      {"nodir/missing", 3, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    platform::FileHandle file = platform::kNoFile;
    EXPECT_EQ(c.regularOnly, platform::OpenRead(c.path, file, true));
    EXPECT_EQ(c.regularOnly == 0, file != platform::kNoFile);
    if (file != platform::kNoFile) {
      // Reads block again as any other file's do.
      EXPECT_EQ(0, fcntl(static_cast<int>(file), F_GETFL) & O_NONBLOCK);
      char buffer[8];
      std::size_t got = 0;
      EXPECT_EQ(0, platform::Read(file, buffer, sizeof buffer, got));
      EXPECT_EQ("data", std::string(buffer, got));
      platform::Close(file);
    }
    if (c.plain < 0) continue;
    EXPECT_EQ(c.plain, platform::OpenRead(c.path, file));
    if (file != platform::kNoFile) platform::Close(file);
  }
  alarm(0);
  close(sock);
}

TEST_F(PlatformTest, ResolveLinksFollowsChainsFromTheLinksDirectory) {
  Write("data/seg.1", "x");
  Write("in/keep", "");
  std::string absolute = (Dir() / "data/seg.1").string();
  Link("data/seg.1", "rel");
  Link("../data/seg.1", "in/up");
  Link(absolute, "abs");
  Link("in/next", "chain");   // chain -> in/next -> up (in in/) -> ../data/seg.1
  Link("up", "in/next");
  Link("data", "datalink");   // a link in the directory part stays
  Link("missing", "in/dangling");
  Link("loop2", "loop1");
  Link("loop1", "loop2");
  Link(std::string(300, 'x'), "long");

  struct Case { const char* path; std::int32_t result; std::string want; };
  const Case kCases[] = {
      {"data/seg.1", 0, "data/seg.1"},
      {"missing", 0, "missing"},
      {"rel", 0, "data/seg.1"},
      {"in/up", 0, "in/../data/seg.1"},
      {"abs", 0, absolute},
      {"chain", 0, "in/../data/seg.1"},
      {"datalink/seg.1", 0, "datalink/seg.1"},
      {"in/dangling", 0, "in/missing"},
      {"loop1", 1921, ""},
      {"long", 206, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    Str255 resolved("unchanged");
    EXPECT_EQ(c.result, platform::ResolveLinks(c.path, resolved));
    if (c.result != 0) continue;
    EXPECT_EQ(c.want, resolved.View());
    platform::FileInfo info;
    if (platform::StatPath(c.path, info) == 0) {
      // The name as resolved is the file itself, not another link to it.
      EXPECT_TRUE(platform::SameFile(info, Stat(std::string(resolved.View()))));
      platform::FileInfo itself;
      ASSERT_EQ(0, platform::StatPath(resolved, itself, false));
      EXPECT_FALSE(itself.link);
    }
  }
}
