/*
 * Checks the platform layer against a real file system: paths, lookup, renaming, temporary files,
 * access bits, commands, signals and locks. PlatformTest adds helpers that set times, make links
 * and list directories; the tests hand relative names to both the helpers and the platform calls,
 * so the current directory has to be the fixture's, and a test that changes it goes back before
 * using such names again. Results are numbers that are 0 on success; across the tests 2 stands for
 * a missing last name and 3 for a missing directory on the way. Signal and lock tests do the risky
 * part in child processes.
 */
#include "platform/platform.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#undef ReplaceFile  // the interface has its own
#else
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "temp_dir.h"

class PlatformTest : public TempDirTest {
 protected:
#ifdef _WIN32
  // Last-write time, to the 100 nanoseconds the system keeps.
  void SetTime(const std::string& name, std::int64_t seconds, long nanoseconds = 0) {
    // FILETIME counts 100-nanosecond ticks from 1601, so the constant shifts a time counted from
    // 1970. The division drops what is below 100 nanoseconds: 4 and 5 nanoseconds both become 0,
    // and two files set that way have equal times here.
    std::int64_t ticks = seconds * 10000000 + nanoseconds / 100 + 116444736000000000LL;
    FILETIME t = {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    // Backup semantics let the call open directories too, which one of the lookup tests dates like
    // its files. The right to write attributes is enough for SetFileTime, so no content access is
    // asked for.
    HANDLE h = CreateFileA(name.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // A failed assertion leaves only this helper, not the test that called it. It returns before
    // SetFileTime and CloseHandle could be given an invalid handle.
    ASSERT_NE(INVALID_HANDLE_VALUE, h) << name;
    EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &t)) << name;
    CloseHandle(h);
  }
#else
  // Modification time of the entry itself (a link, not its target).
  void SetTime(const std::string& name, std::int64_t seconds, long nanoseconds = 0) {
    // The first element is the access time and the second the modification time; both get the same
    // value.
    struct timespec times[2] = {{static_cast<time_t>(seconds), nanoseconds},
                                {static_cast<time_t>(seconds), nanoseconds}};
    // Without AT_SYMLINK_NOFOLLOW the time would land on the target, and a dangling link could not
    // be dated at all.
    ASSERT_EQ(0, utimensat(AT_FDCWD, name.c_str(), times, AT_SYMLINK_NOFOLLOW)) << name;
  }
  // The target is stored as plain text and never checked, so a test can make dangling links, loops
  // and targets longer than a path may be. A relative target counts from the directory of the
  // link, not from the current one.
  void Link(const std::string& target, const std::string& name) {
    std::filesystem::create_directories((Dir() / name).parent_path());
    ASSERT_EQ(0, symlink(target.c_str(), name.c_str())) << name;
  }
#endif
  // Follows links, as StatPath does by default. A failure is recorded but does not stop the test,
  // since a function that returns a value cannot use ASSERT; the caller then gets the structure as
  // StatPath left it.
  platform::FileInfo Stat(const std::string& name) {
    platform::FileInfo info;
    EXPECT_EQ(0, platform::StatPath(name, info)) << name;
    return info;
  }
  // Gives the bare names, hidden ones included, without "." and "..". The set sorts them, because
  // the order of a directory iteration is unspecified and the callers compare whole lists.
  std::vector<std::string> Entries(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Dir() / dir))
      names.insert(e.path().filename().string());
    return {names.begin(), names.end()};
  }
};

// Where a file made beside another one goes: the directory as a name of its
// own, a root keeping its separator.
TEST(SplitDirectory, DirectoryAndName) {
  struct Case { const char* path; const char* dir; const char* name; };
#ifdef _WIN32
  // Both slashes separate here, and a drive's colon ends the directory part as well:
  // "D:NET999.RPT" splits into "D:" and "NET999.RPT". A root keeps its backslash, since "D:" and
  // "D:\" name different directories.
  const Case cases[] = {
      {"NET999.118", "", "NET999.118"}, {"in\\NET999.118", "in", "NET999.118"},
      {"in/NET999.118", "in", "NET999.118"}, {"\\NET999.118", "\\", "NET999.118"},
      {"D:\\NET999.118", "D:\\", "NET999.118"}, {"D:NET999.RPT", "D:", "NET999.RPT"},
      {"D:\\in\\NET999.118", "D:\\in", "NET999.118"}, {"in\\", "in", ""},
  };
#else
  // Only the slash separates here. A backslash or a colon is an ordinary character of a name, so
  // "D:NET999.RPT" has no directory part. The cut is at the last slash, and a path that ends in
  // one has an empty name.
  const Case cases[] = {
      {"NET999.118", "", "NET999.118"}, {"in/NET999.118", "in", "NET999.118"},
      {"/NET999.118", "/", "NET999.118"}, {"a/b/NET999.118", "a/b", "NET999.118"},
      {"in\\NET999.118", "", "in\\NET999.118"}, {"D:NET999.RPT", "", "D:NET999.RPT"},
      {"in/", "in", ""},
  };
#endif
  for (const Case& c : cases) {
    std::string_view dir, name;
    platform::SplitDirectory(c.path, dir, name);
    EXPECT_EQ(c.dir, dir) << c.path;
    EXPECT_EQ(c.name, name) << c.path;
  }
}

TEST_F(PlatformTest, RenameReplacesAndMovesIntoOtherDirectories) {
  Write("a.txt", "old");
  Write("b.txt", "other");
  // The file is there only to make the directory; several tests below use a "keep" file in the
  // same way.
  Write("sub/keep", "");
  EXPECT_EQ(0, platform::Rename("a.txt", "b.txt"));
  EXPECT_EQ("old", Read("b.txt"));
  EXPECT_EQ(0, platform::Rename("b.txt", "sub/c.txt"));
  EXPECT_EQ("old", Read("sub/c.txt"));
  EXPECT_FALSE(Exists("b.txt"));
  // A missing source gives 2 when its directory exists and 3 when it does not. A missing directory
  // on the target side gives 3 as well, although the source is there.
  EXPECT_EQ(2, platform::Rename("missing", "x"));
  EXPECT_EQ(3, platform::Rename("nodir/missing", "x"));
  EXPECT_EQ(3, platform::Rename("sub/c.txt", "nodir/x"));
  EXPECT_EQ(5, platform::Rename("sub", "x"));  // directories are not files
}

#ifndef _WIN32
TEST_F(PlatformTest, RenameAcrossFileSystemsCopiesThenRemoves) {
  // /dev/shm is a tmpfs on most Linux machines, so rename(2) fails there
  // with EXDEV and the copy path runs.
  std::filesystem::path shm = "/dev/shm";
  if (!std::filesystem::is_directory(shm)) GTEST_SKIP() << "no /dev/shm";
  // The process number keeps test runs that go on at the same time from using one name in the
  // shared directory.
  std::string other = (shm / ("listward-" + std::to_string(getpid()) + ".seg")).string();
  // With the three bytes added below the file has 100003 bytes, so a copy in small blocks needs
  // many rounds. A carriage return, a line feed and a 0x1A at the end would show a copy that
  // translates or stops at text characters.
  std::string bytes(100000, 'n');
  bytes += "\r\n\x1a";
  Write("seg.txt", bytes);
  ASSERT_EQ(0, platform::Rename("seg.txt", other));
  EXPECT_FALSE(Exists("seg.txt"));
  // Moves the file back, so the copy runs in the other direction too and the shared directory is
  // left empty of it.
  ASSERT_EQ(0, platform::Rename(other, "back.txt"));
  EXPECT_EQ(bytes, Read("back.txt"));
  EXPECT_FALSE(std::filesystem::exists(other));
}

#endif

TEST_F(PlatformTest, EraseAndCurrentDirectory) {
  Write("x", "");
  EXPECT_EQ(0, platform::Erase("x"));
  EXPECT_EQ(2, platform::Erase("x"));
  EXPECT_EQ(3, platform::Erase("nodir/x"));
  Write("sub/keep", "");
  EXPECT_EQ(5, platform::Erase("sub"));

  Str255 start, now;
  ASSERT_EQ(0, platform::GetCurrentDir(start));
  // An empty name is accepted and changes nothing, which the comparison with the starting
  // directory proves.
  EXPECT_EQ(0, platform::ChangeDir(""));
  EXPECT_EQ(0, platform::GetCurrentDir(now));
  EXPECT_EQ(start.View(), now.View());
  // A missing directory and a file named as a directory give the same result, 3.
  EXPECT_EQ(3, platform::ChangeDir("nodir"));
  EXPECT_EQ(3, platform::ChangeDir("sub/keep"));
  EXPECT_EQ(0, platform::ChangeDir("sub"));
  EXPECT_EQ(0, platform::GetCurrentDir(now));
  // The current directory comes back without a separator at its end, so a caller has to put one in
  // before adding a name.
  EXPECT_EQ(std::string(start.View()) + platform::DirSeparator() + "sub", now.View());
  EXPECT_EQ(0, platform::ChangeDir(start));
}

TEST_F(PlatformTest, FindLastFileOrdersByNameAndSkipsHiddenAndDirectories) {
  Write("in/NET999.111", "");
  Write("in/net999.118", "");
  Write("in/NET999.2", "");
  Write("in/.NET999.9", "");          // hidden
  Write("in/NET999.999/keep", "");    // a directory
  Write("in/OTHER.1", "");
  // The directory gets the same time as the files. Were it not skipped for being a directory,
  // NET999.999 would win by its name.
  for (const char* n : {"in/NET999.111", "in/net999.118", "in/NET999.2", "in/.NET999.9",
                        "in/NET999.999", "in/OTHER.1"})
    SetTime(n, 1000000000);  // one time: the name decides
  Str255 name;
  // Names compare character by character without regard to case, not as numbers: NET999.2 comes
  // after net999.118 because '2' is above '1'. A plain byte comparison would have put the small
  // 'n' last and chosen net999.118.
  EXPECT_EQ(0, platform::FindLastFile("in/NET999.*", name));
  EXPECT_EQ("NET999.2", name.View());
  EXPECT_EQ(0, platform::FindLastFile("in/net999.11?", name));
  EXPECT_EQ("net999.118", name.View());
  EXPECT_EQ(0, platform::FindLastFile("in/*", name));
  EXPECT_EQ("OTHER.1", name.View());
  // An existing directory without a match gives 2, a missing directory 3, so a caller can tell
  // "nothing there yet" from a wrong path.
  EXPECT_EQ(2, platform::FindLastFile("in/NODELIST.*", name));
  EXPECT_EQ(3, platform::FindLastFile("nodir/*", name));
  ASSERT_EQ(0, platform::ChangeDir("in"));
  // A pattern without a directory part searches the current directory. The result is a bare name
  // in either case; the caller has to put the directory before it.
  EXPECT_EQ(0, platform::FindLastFile("*.11*", name));
  EXPECT_EQ("net999.118", name.View());
  ASSERT_EQ(0, platform::ChangeDir(".."));
}

TEST(PlatformEnv, NameWithoutRegardToCase) {
#ifdef _WIN32
  // These two stand in for the POSIX functions, so the body below is the same on both systems. An
  // empty value given to _putenv_s removes the variable.
  auto setenv = [](const char* name, const char* value, int) { _putenv_s(name, value); };
  auto unsetenv = [](const char* name) { _putenv_s(name, ""); };
#endif
  setenv("ListWard_Test_Var", "value", 1);
  EXPECT_EQ("value", platform::GetEnv("LISTWARD_TEST_VAR").View());
  EXPECT_EQ("value", platform::GetEnv("listward_test_var").View());
  // The whole name has to match: one letter less finds nothing. An unset variable reads as an
  // empty string, not as an error.
  EXPECT_EQ("", platform::GetEnv("LISTWARD_TEST_VA").View());
  unsetenv("ListWard_Test_Var");
  EXPECT_EQ("", platform::GetEnv("LISTWARD_TEST_VAR").View());
}

#ifndef _WIN32
TEST_F(PlatformTest, RunCommandThroughTheInterpreter) {
  std::int32_t status = -1;
  // The return value tells whether the interpreter could be started; what the command itself ended
  // with goes into status. That is why "exit 3" gives 0 here and 3 in status. An empty interpreter
  // name still gets the command run by a shell.
  EXPECT_EQ(0, platform::RunCommand("", "echo hi > out.txt; exit 3", status));
  EXPECT_EQ(3, status);
  EXPECT_EQ("hi\n", Read("out.txt"));
  EXPECT_EQ(0, platform::RunCommand("/bin/sh", "exit 0", status));
  EXPECT_EQ(0, status);
  EXPECT_EQ(2, platform::RunCommand("/bin/no-such-shell", "exit 0", status));
  // The file exists but has no execute bit, so starting it is refused with 5, where a missing
  // interpreter gives 2. The superuser is refused too, since execution needs at least one execute
  // bit.
  Write("noexec.sh", "#!/bin/sh\n");
  chmod("noexec.sh", 0644);
  EXPECT_EQ(5, platform::RunCommand("./noexec.sh", "exit 0", status));
}

TEST_F(PlatformTest, FindLastFileOrdersSameLettersByByte) {
  for (const char* n : {"a1", "A1", "B", "z/ZONE2.NL", "z/Zone2.Nl", "z/zone2.nl"}) {
    Write(n, "");
    SetTime(n, 1000000000);
  }
  Str255 name;
  // "A1" and "a1" are equal without regard to case, so the bytes decide, and 'a' (0x61) comes
  // after 'A' (0x41). Such a second step keeps the choice independent of the order in which the
  // directory is read.
  ASSERT_EQ(0, platform::FindLastFile("?1", name));
  EXPECT_EQ("a1", name.View());
  ASSERT_EQ(0, platform::FindLastFile("z/ZONE2.*", name));
  EXPECT_EQ("zone2.nl", name.View());
  // Letters still count before bytes: "B" beats "a1", although 'a' is the higher byte. "z" would
  // come last, but it is a directory.
  ASSERT_EQ(0, platform::FindLastFile("*", name));
  EXPECT_EQ("B", name.View());
}

TEST_F(PlatformTest, RunCommandGivesTheInterpreterDashCAndTheCurrentDirectory) {
  // The script puts each argument in brackets and then adds its current directory. It writes
  // beside itself through $0, so "args" lands in the test directory even though the command runs
  // in "sub".
  Write("shell", "#!/bin/sh\nprintf '[%s]' \"$@\" > \"$(dirname \"$0\")/args\"\npwd >> \"$(dirname \"$0\")/args\"\n");
  chmod("shell", 0755);
  Write("sub/keep", "");
  ASSERT_EQ(0, platform::ChangeDir("sub"));
  std::int32_t status = -1;
  // The interpreter is named by its full path because the current directory is now "sub". The
  // expected text shows the command arriving as one argument after -c, with its spaces, not split
  // into words.
  EXPECT_EQ(0, platform::RunCommand((Dir() / "shell").string(), "UNPACK -o A B", status));
  ASSERT_EQ(0, platform::ChangeDir(".."));
  EXPECT_EQ(0, status);
  EXPECT_EQ("[-c][UNPACK -o A B]" + (Dir() / "sub").string() + "\n", Read("args"));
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
  // The false asks about the entry itself instead of what it points to. Only then does a link show
  // as a link, and its identity differs from that of its target.
  ASSERT_EQ(0, platform::StatPath("link", linkItself, false));
  EXPECT_TRUE(linkItself.link);
  EXPECT_FALSE(linkItself.regular);
  EXPECT_FALSE(platform::SameFile(file, linkItself));
  EXPECT_TRUE(Stat("sub").directory);

  platform::FileHandle handle;
  ASSERT_EQ(0, platform::OpenRead("seg", handle));
  platform::FileInfo open;
  // Asking through an open handle has to give the same identity, size and time as asking by name.
  // A caller can then tell whether the file it opened is the one it had looked at before.
  EXPECT_EQ(0, platform::StatFile(handle, open));
  platform::Close(handle);
  EXPECT_TRUE(platform::Unchanged(file, open));

  // One nanosecond or one byte is a change; the file stays the same file.
  SetTime("seg", 1700000000, 123456790);
  platform::FileInfo touched = Stat("seg");
  EXPECT_TRUE(platform::SameFile(file, touched));
  EXPECT_FALSE(platform::Unchanged(file, touched));
  // Writes six bytes where there were five and puts the old time back, so the size has to give the
  // change away.
  Write("seg", "123456");
  SetTime("seg", 1700000000, 123456789);
  EXPECT_FALSE(platform::Unchanged(file, Stat("seg")));

  EXPECT_TRUE(platform::EntryExists("seg"));
  // EntryExists asks whether the name is taken, not whether a file can be reached through it: a
  // dangling link counts. StatPath follows the link and reports 2 for the same name.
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
  // The socket is bound by a short relative name, because sun_path holds only about a hundred
  // bytes and the full path of a test directory could exceed that.
  std::strcpy(address.sun_path, "sock");
  ASSERT_EQ(0, bind(sock, reinterpret_cast<struct sockaddr*>(&address), sizeof address));

  // A FIFO without a writer would block a plain open for ever.
  alarm(20);
  // In the last column -1 means that the plain open is not tried; for the FIFO it would wait for a
  // writer.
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
    // On failure the handle keeps the value kNoFile, so a caller may test either the result or the
    // handle.
    EXPECT_EQ(c.regularOnly == 0, file != platform::kNoFile);
    if (file != platform::kNoFile) {
      // Reads block again as any other file's do.
      EXPECT_EQ(0, fcntl(static_cast<int>(file), F_GETFL) & O_NONBLOCK);
      char buffer[8];
      // The buffer has room for eight bytes and the file holds four. A read that meets the end of
      // the file is a success, and the count tells how much came.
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
  // A link target may be longer than a Str255 can hold. Resolving it gives 206 rather than a
  // shortened name that could belong to another file.
  Link(std::string(300, 'x'), "long");

  struct Case { const char* path; std::int32_t result; std::string want; };
  // A relative target is joined to the link's directory and ".." is left in the text: "in/up"
  // becomes "in/../data/seg.1". Taking the ".." out by text could lead elsewhere when "in" is
  // itself a link. A name that does not exist resolves to itself, and a dangling link to the name
  // it points to, both without an error.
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
    // Names without a file behind them skip this part, since there is no identity to compare.
    if (platform::StatPath(c.path, info) == 0) {
      // The name as resolved is the file itself, not another link to it.
      EXPECT_TRUE(platform::SameFile(info, Stat(std::string(resolved.View()))));
      platform::FileInfo itself;
      ASSERT_EQ(0, platform::StatPath(resolved, itself, false));
      EXPECT_FALSE(itself.link);
    }
  }
}

#endif

TEST_F(PlatformTest, CreateTempMakesNewHiddenFilesBesideTheTarget) {
  Write("in/keep", "");
  std::set<std::string> names;
  // A temporary name is a dot, the target's name, ".lw-" and six letters or digits. Only one
  // separator is allowed after "in", so the directory given as "in/" must not get a second one.
  const std::regex kForm(R"((in[/\\])?\.NET999\.118\.lw-[A-Za-z0-9]{6})");
  for (const char* dir : {"", "in", "in/"}) {
    for (int i = 0; i < 20; ++i) {
      platform::FileHandle file;
      Str255 path;
      ASSERT_EQ(0, platform::CreateTemp(dir, "NET999.118", file, path));
      std::string name(path.View());
      SCOPED_TRACE(name);
      EXPECT_TRUE(std::regex_match(name, kForm));
      EXPECT_EQ(std::string(dir).empty(), name.find(platform::DirSeparator()) == std::string::npos &&
                                              name.find('/') == std::string::npos);
      // The files are forgotten but not removed, so the names made earlier are still taken on the
      // disk as well as in the set.
      EXPECT_TRUE(names.insert(name).second);
      platform::FileInfo info;
      ASSERT_EQ(0, platform::StatFile(file, info));
#ifndef _WIN32
      EXPECT_EQ(0600u, info.permissions);
#endif
      EXPECT_EQ(0, info.size);
      EXPECT_EQ(0, platform::Write(file, "x", 1));
      platform::Close(file);
      // Gives the place back. Sixty files are made here and only eight can be remembered at once,
      // so without this the ninth creation would fail.
      platform::ForgetTemp(path);
    }
  }
  // Two of the three spellings, "in" and "in/", put 20 files each here, and "keep" makes 41. The
  // 20 made with an empty directory lie in the current one.
  EXPECT_EQ(2 * 20 + 1u, Entries("in").size());

  platform::FileHandle file;
  Str255 path;
  EXPECT_EQ(3, platform::CreateTemp("nodir", "seg", file, path));
  EXPECT_EQ(platform::kNoFile, file);
  // The directory and its separator take 251 characters, which leaves 4 of 255. The dot, ".lw-"
  // and six letters alone need 11, so no cut of the name could help. The directory does not exist
  // either, yet the length is what gets reported.
  EXPECT_EQ(206, platform::CreateTemp(std::string(250, 'd'), "seg", file, path));
}

// Eight temporary files are remembered at once: a ninth is refused before
// anything is made, and a file forgotten gives up its place and is then a
// leftover like any other.
TEST_F(PlatformTest, EightTemporaryFilesAreRememberedAtOnce) {
  platform::FileHandle files[8];
  Str255 paths[8];
  for (int i = 0; i < 8; ++i) ASSERT_EQ(0, platform::CreateTemp("", "seg", files[i], paths[i]));
  platform::FileHandle ninth;
  Str255 ninthPath;
  EXPECT_EQ(4, platform::CreateTemp("", "seg", ninth, ninthPath));
  EXPECT_EQ(platform::kNoFile, ninth);
  EXPECT_EQ(8u, Entries(".").size());

  platform::Close(files[0]);
  platform::ForgetTemp(paths[0]);
  // Of the eight files only the forgotten one is taken; the seven still remembered match the same
  // pattern and stay.
  EXPECT_EQ(1, platform::RemoveStaleTemps("", "seg"));
  EXPECT_FALSE(Exists(std::string(paths[0].View())));
  ASSERT_EQ(0, platform::CreateTemp("", "seg", files[0], paths[0]));
  // The first file was made anew in the freed place, so all eight are remembered again, and
  // discarding them empties the directory.
  for (int i = 0; i < 8; ++i) platform::DiscardTemp(files[i], paths[i]);
  EXPECT_TRUE(Entries(".").empty());
}

#ifndef _WIN32
// A name of 245 to 255 characters still gets a temporary file beside it:
// the name part is cut so that the path fits, and a leftover of that name
// is found again. (On Windows the full path of such a file passes MAX_PATH,
// which the system's file functions refuse.)
TEST_F(PlatformTest, LongNamesGetCutTemporaryNames) {
  std::filesystem::create_directories(Dir() / "in");
  const std::string base(250, 'N');
  platform::FileHandle file;
  Str255 path;
  ASSERT_EQ(0, platform::CreateTemp("in", base, file, path));
  // "in/" takes 3 characters, the dot 1, ".lw-" 4 and the random letters 6, which leaves 241 of
  // 255 for the name. So 250 letters are cut to 241. The comparison below stops after 249
  // characters, just before the random letters.
  EXPECT_EQ(255u, path.Length());
  EXPECT_EQ("in" + std::string(1, platform::DirSeparator()) + "." + std::string(241, 'N') + ".lw-",
            std::string(path.View().substr(0, 249)));
  platform::Close(file);
  platform::ForgetTemp(path);
  // The full name is passed here, so the search has to cut it in the same way as CreateTemp did,
  // or the leftover would never match.
  EXPECT_EQ(1, platform::RemoveStaleTemps("in", base));
  EXPECT_TRUE(Entries("in").empty());
}
#endif

#ifdef __linux__
#include <sys/syscall.h>

// Lets a test choose the "random" letters of CreateTemp's next names.
namespace {
std::vector<std::string> g_entropy;
}
// A definition in the program itself takes precedence over the C library's, so calls from the
// platform code arrive here; extern "C" gives it the library's unmangled name. Each call uses up
// one queued string. With the queue empty the kernel supplies real random bytes, as the other
// tests need.
extern "C" int getentropy(void* buffer, std::size_t length) {
  if (g_entropy.empty())
    return syscall(SYS_getrandom, buffer, length, 0) == static_cast<long>(length) ? 0 : -1;
  std::memcpy(buffer, g_entropy.front().data(), std::min(length, g_entropy.front().size()));
  g_entropy.erase(g_entropy.begin());
  return 0;
}

TEST_F(PlatformTest, CreateTempNeverOpensAnExistingName) {
  // Bytes 0..5 give the letters "ABCDEF", 6..11 "GHIJKL".
  const std::string kFirst("\x00\x01\x02\x03\x04\x05", 6);
  // The explicit length matters for kFirst, whose first byte is zero: without it the string would
  // be empty.
  const std::string kSecond("\x06\x07\x08\x09\x0a\x0b", 6);
  Write("victim", "precious");
  Link("victim", ".seg.lw-ABCDEF");  // planted where the first name falls
  g_entropy = {kFirst, kSecond};
  platform::FileHandle file;
  Str255 path;
  // The first name is taken by the link, so CreateTemp has to try again with the next bytes. Had
  // it opened the link instead, the write below would have gone into "victim".
  ASSERT_EQ(0, platform::CreateTemp("", "seg", file, path));
  EXPECT_EQ(".seg.lw-GHIJKL", path.View());
  EXPECT_EQ(0, platform::Write(file, "new", 3));
  platform::DiscardTemp(file, path);
  EXPECT_EQ("precious", Read("victim"));
  EXPECT_FALSE(Exists(".seg.lw-GHIJKL"));

  // Every try taken: a failure, never a file that was there.
  g_entropy.assign(100, kFirst);
  // The queue is longer than the number of tries, so every try falls on the taken name and real
  // random bytes never come to its rescue. The strings left over are dropped afterwards, or they
  // would shape the names in later tests.
  EXPECT_EQ(80, platform::CreateTemp("", "seg", file, path));
  g_entropy.clear();
  EXPECT_EQ("precious", Read("victim"));
}
#endif

TEST_F(PlatformTest, RemoveStaleTempsTakesOnlyItsOwnPattern) {
  // What follows ".lw-" need not be six characters long: a single "x" is enough to make a
  // leftover.
  const char* kStale[] = {"in/.NET999.118.lw-Ab12Cd", "in/.NET999.118.lw-x"};
  // Each name misses the pattern in one place: another number, no leading dot, no dash at the end,
  // a longer number. The last two have nothing of the pattern's form.
  const char* kKept[] = {"in/.NET999.119.lw-Ab12Cd", "in/NET999.118.lw-Ab12Cd",
                         "in/.NET999.118.lw", "in/.NET999.1180.lw-Ab12Cd",
#ifndef _WIN32  // one name with the stale one where case does not count
                         "in/.net999.118.lw-Ab12Cd",
#endif
                         "in/NET999.118", "in/keep"};
  for (const char* n : kStale) Write(n, "old");
  for (const char* n : kKept) Write(n, "keep");
  // Matches the pattern by name but is a directory, and is neither removed nor counted.
  Write("in/.NET999.118.lw-dir/inner", "keep");
#ifndef _WIN32
  Link("gone", "in/.NET999.118.lw-dangling");
  Link("keep", "in/.NET999.118.lw-live");  // only a dangling link is litter
  ASSERT_EQ(0, mkfifo("in/.NET999.118.lw-fifo", 0600));
  const int kRemoved = 3;
#else
  const int kRemoved = 2;
#endif
  platform::FileHandle own;
  Str255 ownPath;
  ASSERT_EQ(0, platform::CreateTemp("in", "NET999.118", own, ownPath));

  // Counts the files removed: the two stale ones and, where links are made, the dangling one. The
  // file this process made matches the pattern too but is still remembered.
  EXPECT_EQ(kRemoved, platform::RemoveStaleTemps("in", "NET999.118"));
  for (const char* n : kStale) EXPECT_FALSE(Exists(n)) << n;
  for (const char* n : kKept) EXPECT_EQ("keep", Read(n)) << n;
  EXPECT_EQ("keep", Read("in/.NET999.118.lw-dir/inner"));
#ifndef _WIN32
  EXPECT_FALSE(std::filesystem::is_symlink(Dir() / "in/.NET999.118.lw-dangling"));
  EXPECT_TRUE(std::filesystem::is_symlink(Dir() / "in/.NET999.118.lw-live"));
  EXPECT_TRUE(Exists("in/.NET999.118.lw-fifo"));
#endif
  EXPECT_TRUE(Exists(std::string(ownPath.View())));

  ASSERT_EQ(0, platform::ChangeDir("in"));
  // The file was made as "in/..." and is now met through an empty directory name from inside "in".
  // It has to be recognised although the two paths differ as text.
  EXPECT_EQ(0, platform::RemoveStaleTemps("", "NET999.118"));  // its own file stays
  ASSERT_EQ(0, platform::ChangeDir(".."));
  EXPECT_TRUE(Exists(std::string(ownPath.View())));
  platform::DiscardTemp(own, ownPath);
  EXPECT_FALSE(Exists(std::string(ownPath.View())));
  // A missing directory holds no leftovers, so the count is 0 and not an error number.
  EXPECT_EQ(0, platform::RemoveStaleTemps("nodir", "NET999.118"));
}

// Two handles appending to one file put every write at the end, whatever
// the other wrote meanwhile; a file that exists keeps its content, and a
// directory is refused.
TEST_F(PlatformTest, OpenAppendWritesAtTheEndForEveryHandle) {
  Write("log", "old\n");
  platform::FileHandle a, b;
  ASSERT_EQ(0, platform::OpenAppend("log", a));
  ASSERT_EQ(0, platform::OpenAppend("log", b));
  // The old content ends at byte 4. With a position of its own, the second handle would not know
  // of the three bytes just added and could write "b1" over "a1".
  for (const char* line : {"a1\n", "b1\n", "a2\n"}) {
    platform::FileHandle h = line[0] == 'a' ? a : b;
    EXPECT_EQ(0, platform::Write(h, line, 3));
  }
  platform::Close(a);
  platform::Close(b);
  EXPECT_EQ("old\na1\nb1\na2\n", Read("log"));
  // A missing file is created, but a missing directory is not, as the last line shows.
  ASSERT_EQ(0, platform::OpenAppend("new.log", a));
  platform::Close(a);
  EXPECT_TRUE(Exists("new.log"));
  std::filesystem::create_directory(Dir() / "dir");
  EXPECT_EQ(platform::kAccessDenied, platform::OpenAppend("dir", a));
  EXPECT_EQ(platform::kPathNotFound, platform::OpenAppend("missing/x.log", a));
}

// What a dry run foresees of a creation: a directory that is there, one
// that is missing, a file where a directory is named.
TEST_F(PlatformTest, CanCreateInTellsAMissingDirectory) {
  Write("file", "");
  std::filesystem::create_directory(Dir() / "dir");
  EXPECT_EQ(0, platform::CanCreateIn(""));
  EXPECT_EQ(0, platform::CanCreateIn("dir"));
  EXPECT_EQ(platform::kPathNotFound, platform::CanCreateIn("missing"));
  EXPECT_EQ(platform::kPathNotFound, platform::CanCreateIn("file"));
}

TEST_F(PlatformTest, WriteAtFillsInEarlierBytesAndKeepsThePosition) {
  platform::FileHandle file;
  ASSERT_EQ(0, platform::Create("seg", file));
  ASSERT_EQ(0, platform::Write(file, ";A header : 00000\r\n", 19));
  // The zeros start at byte 12, after ";A header : ", and five digits replace exactly five zeros.
  // The next write has to go on at byte 19; had the position moved to 17, "entry" would overwrite
  // the line end.
  ASSERT_EQ(0, platform::WriteAt(file, 12, "12345", 5));
  ASSERT_EQ(0, platform::Write(file, "entry\r\n", 7));
  EXPECT_EQ(0, platform::SyncFile(file));
  platform::Close(file);
  EXPECT_EQ(";A header : 12345\r\nentry\r\n", Read("seg"));

  ASSERT_EQ(0, platform::OpenRead("seg", file));
#ifdef _WIN32
  EXPECT_EQ(5, platform::WriteAt(file, 0, "x", 1));  // opened for reading only
#else
  EXPECT_EQ(6, platform::WriteAt(file, 0, "x", 1));  // opened for reading only
#endif
  platform::Close(file);
  EXPECT_EQ(6, platform::SyncFile(platform::kNoFile));
}

#ifndef _WIN32
TEST_F(PlatformTest, CopyAccessAndDefaultAccessSetTheModeBits) {
  Write("old", "");
  // Set with chmod after the file is made, because the umask would otherwise take part in the
  // mode.
  chmod("old", 0640);
  mode_t saved = umask(027);
  platform::FileHandle file;
  Str255 path;
  ASSERT_EQ(0, platform::CreateTemp("", "old", file, path));
  platform::FileInfo info = Stat("old");
  EXPECT_EQ(0640u, info.permissions);
  // A temporary file starts as 0600, so the 0640 seen afterwards can only come from the copy.
  EXPECT_EQ(0, platform::CopyAccess(file, info));
  EXPECT_EQ(0640u, Stat(std::string(path.View())).permissions);

  // Someone else's file: the owner is copied only where the system allows
  // it (the superuser); elsewhere the refusal is no error.
  info.permissions = 0604;
  info.owner = 4321;
  info.group = 4321;
  EXPECT_EQ(0, platform::CopyAccess(file, info));
  platform::FileInfo copied = Stat(std::string(path.View()));
  EXPECT_EQ(0604u, copied.permissions);
  if (geteuid() == 0) {
    EXPECT_EQ(4321u, copied.owner);
  }

  // The mode is what a newly made file would get: 0666 without the bits of the umask. With 027
  // that is 0640, and with 0 the full 0666. The umask in force at the time of the call counts, not
  // the one at creation.
  EXPECT_EQ(0, platform::DefaultAccess(file));
  EXPECT_EQ(0640u, Stat(std::string(path.View())).permissions);
  umask(0);
  EXPECT_EQ(0, platform::DefaultAccess(file));
  EXPECT_EQ(0666u, Stat(std::string(path.View())).permissions);
  // The umask belongs to the whole process, so it is put back for the tests that follow.
  umask(saved);
  platform::DiscardTemp(file, path);
}
#endif

TEST_F(PlatformTest, ReplaceFilePutsTheNewFileInPlaceInOneStep) {
  Write("in/seg", "old content");
  Write("in/sub/keep", "");
  platform::FileHandle reader;
  // Opened before the replacement, so this handle belongs to the old file and shows afterwards
  // what became of it.
  ASSERT_EQ(0, platform::OpenRead("in/seg", reader));
  platform::FileHandle file;
  Str255 path;
  ASSERT_EQ(0, platform::CreateTemp("in", "seg", file, path));
  ASSERT_EQ(0, platform::Write(file, "new content", 11));
  platform::Close(file);
  platform::FileInfo temp = Stat(std::string(path.View()));

  ASSERT_EQ(0, platform::ReplaceFile(path, "in/seg"));
  EXPECT_EQ("new content", Read("in/seg"));
  EXPECT_TRUE(platform::SameFile(temp, Stat("in/seg")));  // renamed, not copied
  EXPECT_FALSE(Exists(std::string(path.View())));
  char buffer[32];
  std::size_t got = 0;
#ifdef _WIN32
  // An open file cannot be replaced: the process's own reader let go of it.
  EXPECT_EQ(6, platform::Read(reader, buffer, sizeof buffer, got));
#else
  // The old file was never written to: whoever had it open reads it whole.
  EXPECT_EQ(0, platform::Read(reader, buffer, sizeof buffer, got));
  EXPECT_EQ("old content", std::string(buffer, got));
#endif
  EXPECT_EQ(0, platform::Close(reader));

  // A failed rename leaves both as they were.
  ASSERT_EQ(0, platform::CreateTemp("in", "sub", file, path));
  platform::Close(file);
  // The target is a directory with content, which a file cannot replace. The temporary file stays
  // and is still the caller's to discard.
  EXPECT_EQ(5, platform::ReplaceFile(path, "in/sub"));
  EXPECT_TRUE(Exists(std::string(path.View())));
  EXPECT_TRUE(Exists("in/sub/keep"));
  // The handle was closed above, so kNoFile takes its place and only the path is left to clean up.
  platform::DiscardTemp(platform::kNoFile, path);
  EXPECT_EQ(2, platform::ReplaceFile("in/.gone", "in/seg"));
  EXPECT_EQ("new content", Read("in/seg"));
}

TEST_F(PlatformTest, PlaceNewFileNeverReplacesAnything) {
  Write("area/2.msg", "taken");
  platform::FileHandle file;
  Str255 path;
  ASSERT_EQ(0, platform::CreateTemp("area", "netmail", file, path));
  ASSERT_EQ(0, platform::Write(file, "new", 3));
  ASSERT_EQ(0, platform::SyncFile(file));
  platform::FileInfo temp = Stat(std::string(path.View()));

  // A name taken, by a file or by a directory: the temporary file stays for
  // the next name.
  Write("area/3.msg/x", "");
  EXPECT_EQ(platform::kFileExists, platform::PlaceNewFile(path, "area/2.msg"));
  EXPECT_EQ(platform::kFileExists, platform::PlaceNewFile(path, "area/3.msg"));
  EXPECT_EQ("taken", Read("area/2.msg"));
  EXPECT_TRUE(Exists(std::string(path.View())));

  // The handle is still open during the move, unlike in the test above. Closing it afterwards has
  // to succeed and the content has to be complete under the new name.
  ASSERT_EQ(0, platform::PlaceNewFile(path, "area/4.msg"));
  EXPECT_TRUE(platform::SameFile(temp, Stat("area/4.msg")));  // moved, not copied
  EXPECT_FALSE(Exists(std::string(path.View())));
  EXPECT_EQ(0, platform::Close(file));
  EXPECT_EQ("new", Read("area/4.msg"));
}

#ifndef _WIN32
// The signal handlers change the process for good: each case runs in a
// child (a death test) that sends the signal to itself.
class PlatformSignalDeathTest : public PlatformTest {};

TEST_F(PlatformSignalDeathTest, EndingSignalsRemoveTheTemporaryFilesAndExit) {
  Write("in/seg", "old");
  // The exit code is 128 plus the signal number, as shells report it: SIGTERM is 15 and gives 143,
  // SIGINT is 2 and gives 130.
  struct Case { int sig; int code; };
  // A kill, Ctrl-C, a closed terminal, Ctrl-\.
  for (const Case& c :
       {Case{SIGTERM, 143}, Case{SIGINT, 130}, Case{SIGHUP, 129}, Case{SIGQUIT, 131}}) {
    SCOPED_TRACE(c.sig);
    auto child = [&] {
      platform::InstallSignalHandlers();
      platform::FileHandle segment, report;
      Str255 segmentPath, reportPath;
      // Exit code 1 means that the preparation failed and 2, below, that the signal did not end
      // the process. Neither equals an expected code, so a failure tells which step went wrong.
      if (platform::CreateTemp("in", "seg", segment, segmentPath) != 0) _exit(1);
      if (platform::CreateTemp("", "seg.rpt", report, reportPath) != 0) _exit(1);
      // The run changes directory to unpack archives and run commands.
      if (platform::ChangeDir("in") != 0) _exit(1);
      kill(getpid(), c.sig);
      _exit(2);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(c.code), "");
    // The child shares the test directory, so the parent sees what was left. Its own current
    // directory has not moved, because only the child changed to "in".
    EXPECT_EQ(std::vector<std::string>{"seg"}, Entries("in"));
    EXPECT_EQ(std::vector<std::string>{"in"}, Entries("."));
    EXPECT_EQ("old", Read("in/seg"));
  }
}

TEST_F(PlatformSignalDeathTest, DefaultActionWithoutTemporaryFiles) {
  // The function runs in the child after the handlers are installed. It brings the process to a
  // state in which no temporary file is remembered, either because none was made or because it was
  // discarded or put in place.
  struct Case { const char* what; int sig; std::function<void()> before; };
  const Case kCases[] = {
      {"none", SIGTERM, [] {}},
      {"none", SIGINT, [] {}},
      {"none", SIGHUP, [] {}},
      {"discarded", SIGTERM,
       [] {
         platform::FileHandle file;
         Str255 path;
         if (platform::CreateTemp("", "seg", file, path) != 0) _exit(1);
         platform::DiscardTemp(file, path);
       }},
      {"put in place", SIGTERM,
       [] {
         platform::FileHandle file;
         Str255 path;
         if (platform::CreateTemp("", "seg", file, path) != 0) _exit(1);
         platform::Close(file);
         if (platform::ReplaceFile(path, "seg") != 0) _exit(1);
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.what) + " " + std::to_string(c.sig));
    auto child = [&] {
      platform::InstallSignalHandlers();
      c.before();
      kill(getpid(), c.sig);
      _exit(2);
    };
    // The child has to die of the signal itself, not exit with 143 or the like, so that its parent
    // sees a real signal death.
    EXPECT_EXIT(child(), testing::KilledBySignal(c.sig), "");
  }
  EXPECT_TRUE(Exists("seg"));  // the file put in place stays
  EXPECT_EQ(std::vector<std::string>{"seg"}, Entries("."));
}

TEST_F(PlatformSignalDeathTest, IgnoredIntStaysIgnored) {
  // How a shell starts a background job.
  auto child = [] {
    // Set before the handlers are installed, which is the state a background process inherits.
    // Installing them must not replace it, even with a temporary file to protect.
    signal(SIGINT, SIG_IGN);
    platform::InstallSignalHandlers();
    platform::FileHandle file;
    Str255 path;
    if (platform::CreateTemp("", "seg", file, path) != 0) _exit(1);
    kill(getpid(), SIGINT);
    platform::DiscardTemp(file, path);
    // Reached only if the signal had no effect; 7 is used nowhere else, so it cannot be mistaken
    // for a failed step.
    _exit(7);
  };
  EXPECT_EXIT(child(), testing::ExitedWithCode(7), "");
  EXPECT_TRUE(Entries(".").empty());
}

TEST_F(PlatformSignalDeathTest, ClosedPipeAndSizeLimitAreWriteErrors) {
  auto child = [] {
    platform::InstallSignalHandlers();
    int ends[2];
    if (pipe(ends) != 0) _exit(1);
    // With the reading end closed a write raises SIGPIPE, whose default action would end the child
    // before Write could return an error.
    close(ends[0]);
    if (platform::Write(ends[1], "x", 1) != platform::kBrokenPipe) _exit(2);
    // The file may grow to 10 bytes and 20 are written, so the system can take at most half.
    // Crossing the limit raises SIGXFSZ, which also ends a process by default. The hard limit is
    // lowered too and could not be raised again without privilege, one more reason to do this in a
    // child.
    struct rlimit limit = {10, 10};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(1);
    platform::FileHandle file;
    if (platform::Create("big", file) != 0) _exit(1);
    if (platform::Write(file, "12345678901234567890", 20) != platform::kFileTooLarge)
      _exit(3);
    // Commands start with both signals at their defaults again.
    std::int32_t status = 0;
    // The shell sends the signal to itself. Ignored signals stay ignored across exec, so if
    // RunCommand did not restore the default the shell would live on and status would not be 128
    // plus the signal number.
    if (platform::RunCommand("", "kill -PIPE $$", status) != 0 || status != 128 + SIGPIPE)
      _exit(4);
    if (platform::RunCommand("", "kill -XFSZ $$", status) != 0 || status != 128 + SIGXFSZ)
      _exit(5);
    _exit(0);
  };
  EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
}

// A child process that holds a lock until told to let go.
class LockHolder {
 public:
  template <typename Lock>
  explicit LockHolder(Lock lock) {
    // One pipe carries the child's answer to the parent; the other carries nothing and tells the
    // child to let go by being closed.
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      // The child has to close its own copy of the writing end. While that stays open the read
      // below never meets the end of the pipe, and the child would wait for ever.
      close(release[1]);
      char byte = lock() == 0 ? 'L' : 'F';
      if (write(ready[1], &byte, 1) != 1) _exit(1);
      // Returns 0 when the parent closes its end, and that is the word to let go; only a negative
      // result is an error.
      if (read(release[0], &byte, 1) < 0) _exit(1);
      // Still held a little while after the word, so the waiter must wait.
      usleep(300 * 1000);
      // Ends the child without running the test's destructors or the rest of the test program. The
      // system closes its files, and the lock goes with them.
      _exit(0);
    }
    // With this copy closed, a child that dies before answering makes the read below return 0, so
    // Locked() is false instead of the parent hanging.
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char byte = 0;
    locked_ = read(ready[0], &byte, 1) == 1 && byte == 'L';
    close(ready[0]);
  }
  ~LockHolder() {
    // Has to come before the wait: the child ends only after the release, so the other order would
    // never finish.
    Release();
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }
  bool Locked() const { return locked_; }
  void Release() {
    if (release_ >= 0) close(release_);
    // Marks the pipe as closed, so the destructor may call this again after a test already has.
    release_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool locked_ = false;
};

TEST_F(PlatformTest, LocksExcludeOtherProcessesUntilReleased) {
  Write("seg", "");
  Write("work/keep", "");
  // Tries the lock with the given timeout and leaves the handle that keeps it in the second
  // argument. Closing that handle gives the lock up.
  struct Case { const char* what; std::function<std::int32_t(int, platform::FileHandle&)> lock; };
  const Case kCases[] = {
      {"file",
       [](int timeout, platform::FileHandle& held) {
         std::int32_t err = platform::OpenRead("seg", held);
         return err != 0 ? err : platform::LockFile(held, timeout);
       }},
      {"directory",
       [](int timeout, platform::FileHandle& held) {
         return platform::LockDirectory("work", timeout, held);
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    LockHolder holder([&] {
      platform::FileHandle held;
      return c.lock(0, held);  // held until the child ends
    });
    ASSERT_TRUE(holder.Locked());
    platform::FileHandle mine = platform::kNoFile;
    // A timeout of 0 tries without waiting and gives 32 while the child has the lock.
    std::int32_t err = c.lock(0, mine);
    EXPECT_EQ(32, err);
    // The "file" case opens the file before it asks for the lock, so a refusal can leave an open
    // handle that has to be closed here.
    if (err != 0 && mine != platform::kNoFile) platform::Close(mine);
    mine = platform::kNoFile;
    // The child has not been told to let go yet, so this waits its time out and ends with the same
    // 32.
    EXPECT_EQ(32, c.lock(1, mine));
    if (mine != platform::kNoFile) platform::Close(mine);
    // The child keeps the lock for another 300 milliseconds, so the next attempt cannot succeed at
    // once and has to wait.
    holder.Release();
    mine = platform::kNoFile;
    EXPECT_EQ(0, c.lock(10, mine));  // waits for the child to let go
    platform::Close(mine);
  }
  platform::FileHandle held;
  EXPECT_EQ(3, platform::LockDirectory("nodir", 0, held));
  EXPECT_EQ(platform::kNoFile, held);
  // An empty name locks the current directory.
  EXPECT_EQ(0, platform::LockDirectory("", 0, held));
  platform::Close(held);
}
#endif

TEST_F(PlatformTest, FindLastFileTakesTheNewestRegularFile) {
  struct File { const char* name; std::int64_t seconds; long nanoseconds; };
  const File kFiles[] = {
      {"in/NET999.358", 1000, 0},
      {"in/NET999.004", 2000, 5},
      {"in/NET999.003", 2000, 4},  // older by nanoseconds only
      {"in/NET999.1", 1500, 0},
      {"in/NET999.2", 1500, 0},    // same time: the name decides
      {"in/.NET999.9", 9000, 0},   // hidden
      {"in/NLSEGtmp.$$$", 9000, 0},
      {"secret/passwd", 9000, 0},
  };
  for (const File& f : kFiles) {
    Write(f.name, "");
    SetTime(f.name, f.seconds, f.nanoseconds);
  }
#ifdef _WIN32
  ASSERT_TRUE(CreateHardLinkA("report", "in\\NET999.004", nullptr));
#else
  // A link an archive could plant, newer than anything.
  Link("../secret/passwd", "in/NET999.LNK");
  SetTime("in/NET999.LNK", 9000);
  // The skip list holds file identities, not names. Skipping "report" therefore leaves out
  // NET999.004, which is the same file.
  ASSERT_EQ(0, link("in/NET999.004", "report"));  // the same file by another name
#endif

  struct Case {
    const char* pattern;
    const char* exclude;
    std::vector<std::string> skip;
    std::int32_t result;
    const char* want;
  };
  const Case kCases[] = {
      {"in/NET999.*", "", {}, 0, "NET999.004"},
      {"in/*", "", {}, 0, "NET999.004"},
      {"in/NET999.*", "", {"report"}, 0, "NET999.003"},
      {"in/NET999.*", "", {"in/NET999.003", "report"}, 0, "NET999.2"},
      {"in/NET999.*", "", {"in/NET999.003", "in/NET999.004", "in/NET999.2", "in/NET999.1"},
       0, "NET999.358"},
      {"in/NET999.*", "NET999.00?", {}, 0, "NET999.2"},
      {"in/*.LNK", "", {}, 2, ""},
      {"in/NLSEG*", "", {}, 2, ""},
      {"in/NET999.*", "", {"in/NET999.003", "in/NET999.004", "in/NET999.2", "in/NET999.1",
                           "in/NET999.358"}, 2, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.pattern) + " skip " + std::to_string(c.skip.size()));
    std::vector<platform::FileInfo> skip;
    // The identities are read through Stat before the search, so each name listed has to exist.
    for (const std::string& s : c.skip) skip.push_back(Stat(s));
    Str255 name;
    EXPECT_EQ(c.result, platform::FindLastFile(c.pattern, name, c.exclude, skip.data(), skip.size()));
    if (c.result == 0) {
      EXPECT_EQ(c.want, name.View());
    }
  }
}

#ifndef _WIN32
TEST_F(PlatformTest, FindIgnoringCaseTakesTheNewestFileOfAnyCase) {
  struct File { const char* name; std::int64_t seconds; };
  const File kFiles[] = {
      {"listward.ctl", 1000},
      {"in/NET999.118", 1000},
      {"in/NET999.120", 3000},
      {"in/net999.120", 2000},
      {"in/Net999.121", 2000},
      {"in/NET999.121", 2000},  // same time: the last by name ("Net..." sorts after)
      {"in/SUBDIR/keep", 1000},
      {"secret/passwd", 9000},
  };
  for (const File& f : kFiles) {
    Write(f.name, "");
    SetTime(f.name, f.seconds);
  }
  Link("../secret/passwd", "in/SEG.LNK");
  Link("gone", "in/DANGLING");

  // An entry of exactly the given name is taken first, whatever its age or kind. Only when there
  // is none are regular files compared without regard to case, with the newest winning. The
  // directory part comes back as it was given, "./" included.
  struct Case { const char* path; std::int32_t result; const char* want; };
  const Case kCases[] = {
      {"listward.ctl", 0, "listward.ctl"},  // exists as written
      {"LISTWARD.CTL", 0, "listward.ctl"},
      {"./LISTWARD.CTL", 0, "./listward.ctl"},
      {"in/net999.118", 0, "in/NET999.118"},
      {"in/net999.120", 0, "in/net999.120"},  // as written, though older
      {"in/NET999.120", 0, "in/NET999.120"},
      {"in/nEt999.120", 0, "in/NET999.120"},  // the newest of two
      {"in/net999.121", 0, "in/Net999.121"},
      {"in/seg.lnk", 2, ""},                  // a link is never taken
      {"in/dangling", 2, ""},
      {"in/DANGLING", 0, "in/DANGLING"},      // exists as written, though dangling
      {"in/subdir", 2, ""},
      {"in/NET999.11", 2, ""},
      {"nodir/net999.118", 3, ""},
      {"listward.ctl/x", 3, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    Str255 found;
    // Case is ignored in the last name, which has to match as a whole: "NET999.11" does not find
    // NET999.118. A missing directory, or a file used as one, gives 3.
    EXPECT_EQ(c.result, platform::FindIgnoringCase(c.path, found));
    if (c.result == 0) {
      EXPECT_EQ(c.want, found.View());
    }
  }
}
#endif

