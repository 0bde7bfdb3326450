// What the Windows side does its own way: attributes instead of dot names,
// its own name matching over FindFirstFileA, code pages, cmd.exe, and locks
// that are mutexes.
#include <windows.h>
#undef ReplaceFile  // the interface has its own

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "temp_dir.h"

namespace {

class WindowsPlatformTest : public TempDirTest {
 protected:
  void SetTime(const std::string& name, std::int64_t seconds, long nanoseconds = 0) {
    std::int64_t ticks = seconds * 10000000 + nanoseconds / 100 + 116444736000000000LL;
    FILETIME t = {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    HANDLE h = CreateFileA(name.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h) << name;
    EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &t)) << name;
    CloseHandle(h);
  }
  // The name of a file in the test's directory taken literally, also where
  // the system would take it for a device.
  std::string Literal(const std::string& name) {
    return "\\\\?\\" + (Dir() / name).make_preferred().string();
  }
};

// The system's own wildcards would let "1??" and "1?" take NET999.1 too.
TEST_F(WindowsPlatformTest, FindLastFileSkipsHiddenAndSystemFilesAndMatchesAsOnPosix) {
  struct File { const char* name; std::int64_t seconds; DWORD attributes; };
  const File kFiles[] = {
      {"in/NET999.118", 1000, 0},
      {"in/NET999.1", 2000, 0},        // "1??" wants three characters after the 1
      {"in/NET999.120", 1000, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE},
      {"in/NET999.HID", 9000, FILE_ATTRIBUTE_HIDDEN},
      {"in/NET999.SYS", 9000, FILE_ATTRIBUTE_SYSTEM},
      {"in/NLSEGTMP.$$$", 9000, 0},  // an older version's temporary file, as DOS spells it
      {"in/NUL.118", 9000, 0},       // opened by that name, the device NUL
      {"in/NET999.121 ", 9000, 0},   // opened by that name, NET999.121
  };
  Write("in/keep", "");
  for (const File& f : kFiles) {
    HANDLE h = CreateFileA(Literal(f.name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h) << f.name;
    CloseHandle(h);
    SetTime(Literal(f.name), f.seconds);
    if (f.attributes) {
      ASSERT_TRUE(SetFileAttributesA(f.name, f.attributes)) << f.name;
    }
  }
  struct Case { const char* pattern; std::int32_t result; const char* want; };
  const Case kCases[] = {
      {"in/NET999.*", 0, "NET999.1"},
      {"in\\NET999.1??", 0, "NET999.120"},  // the newest by time, then by name
      {"in/NET999.1?", 2, ""},
      {"in/*.HID", 2, ""},
      {"in/*.SYS", 2, ""},
      {"in/NLSEG*.*", 2, ""},
      {"in/*.118", 0, "NET999.118"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pattern);
    Str255 name;
    EXPECT_EQ(c.result, platform::FindLastFile(c.pattern, name));
    if (c.result == 0) {
      EXPECT_EQ(c.want, name.View());
    }
  }
  for (const File& f : kFiles) SetFileAttributesA(f.name, FILE_ATTRIBUTE_NORMAL);
  // The clean-up would miss them.
  DeleteFileA(Literal("in/NUL.118").c_str());
  DeleteFileA(Literal("in/NET999.121 ").c_str());
}

TEST_F(WindowsPlatformTest, FileTimesReadAsOnPosix) {
  Write("seg", "12345");
  SetTime("seg", 1700000000, 123456700);
  platform::FileInfo info;
  ASSERT_EQ(0, platform::StatPath("seg", info));
  EXPECT_TRUE(info.regular);
  EXPECT_EQ(5, info.size);
  EXPECT_EQ(1700000000, info.mtimeSeconds);
  EXPECT_EQ(123456700, info.mtimeNanoseconds);
  platform::FileInfo device;
  ASSERT_EQ(0, platform::StatPath("NUL", device));
  EXPECT_FALSE(device.regular);
  platform::FileHandle file;
  EXPECT_EQ(5, platform::OpenRead("NUL", file, true));
}

// Names the program keeps in the console code page reach the system in its
// own code page and come back as they were.
TEST_F(WindowsPlatformTest, NamesCrossTheCodePagesBothWays) {
  if (GetOEMCP() != 437 || GetACP() != 1252) GTEST_SKIP() << "code pages " << GetOEMCP();
  const std::string kOem = "NET\x84.118";    // a-umlaut in code page 437
  const std::string kAnsi = "NET\xE4.118";   // and in 1252
  platform::FileHandle file;
  ASSERT_EQ(0, platform::Create(kOem, file));
  platform::Close(file);
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(kAnsi.c_str()));
  Str255 name;
  ASSERT_EQ(0, platform::FindLastFile("NET*.118", name));
  EXPECT_EQ(kOem, name.View());
  ASSERT_TRUE(CreateDirectoryA("dir\xE4", nullptr));
  ASSERT_EQ(0, platform::ChangeDir("dir\x84"));
  Str255 here;
  ASSERT_EQ(0, platform::GetCurrentDir(here));
  EXPECT_EQ("dir\x84", std::string(here.View()).substr(here.Length() - 4));
  ASSERT_EQ(0, platform::ChangeDir(".."));
}

TEST_F(WindowsPlatformTest, ChangeDirTakesDriveLetters) {
  Str255 start, now;
  ASSERT_EQ(0, platform::GetCurrentDir(start));
  ASSERT_EQ(':', start[1]);
  std::string root = std::string(start.View()).substr(0, 3);  // "C:\"
  ASSERT_EQ(0, platform::ChangeDir(root));
  ASSERT_EQ(0, platform::GetCurrentDir(now));
  EXPECT_EQ(root, now.View());  // a root keeps its separator
  ASSERT_EQ(0, platform::ChangeDir(start));
  EXPECT_EQ(3, platform::ChangeDir(std::string(start.View()) + "\\nodir"));
}

TEST_F(WindowsPlatformTest, RunCommandThroughCmdExe) {
  Str255 comspec = platform::GetEnv("COMSPEC");
  ASSERT_FALSE(comspec.Empty());
  Write("sub/keep", "");
  std::int32_t status = -1;
  EXPECT_EQ(0, platform::RunCommand(comspec, "echo hi> out.txt& exit 3", status));
  EXPECT_EQ(3, status);
  EXPECT_EQ("hi\r\n", Read("out.txt"));
  EXPECT_EQ(0, platform::RunCommand(comspec, "exit 0", status));
  EXPECT_EQ(0, status);
  // The command runs in the current directory.
  ASSERT_EQ(0, platform::ChangeDir("sub"));
  EXPECT_EQ(0, platform::RunCommand(comspec, "cd> ..\\where.txt", status));
  ASSERT_EQ(0, platform::ChangeDir(".."));
  Str255 here;
  ASSERT_EQ(0, platform::GetCurrentDir(here));
  EXPECT_EQ(std::string(here.View()) + "\\sub\r\n", Read("where.txt"));
  EXPECT_EQ(2, platform::RunCommand("C:\\no-such-interpreter.exe", "exit 0", status));
}

// The unpack command is told not to look for programs in the current
// directory (cmd.exe honours the variable on Windows; Wine's cmd.exe does
// not, so the variable itself is what can be seen here), and the program's
// own environment is as it was afterwards.
TEST_F(WindowsPlatformTest, RunCommandCanKeepTheCurrentDirectoryOutOfTheSearch) {
  Str255 comspec = platform::GetEnv("COMSPEC");
  ASSERT_FALSE(comspec.Empty());
  const char* query = "if defined NoDefaultCurrentDirectoryInExePath (exit 0) else (exit 1)";
  std::int32_t status = -1;
  ASSERT_EQ(0, platform::RunCommand(comspec, query, status, false));
  EXPECT_EQ(0, status);
  ASSERT_EQ(0, platform::RunCommand(comspec, query, status));
  EXPECT_EQ(1, status);
  EXPECT_TRUE(platform::GetEnv("NoDefaultCurrentDirectoryInExePath").Empty());
}

// With COMSPEC unset the interpreter is the system's own cmd.exe, never a
// cmd.exe that an archive or anyone else left in the current directory.
TEST_F(WindowsPlatformTest, RunCommandWithoutInterpreterTakesTheSystemsCmdExe) {
  char self[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
  ASSERT_TRUE(n > 0 && n < sizeof self);
  std::string planted(self, n);
  planted = planted.substr(0, planted.find_last_of('\\') + 1) + "interpreter_log.exe";
  ASSERT_TRUE(CopyFileA(planted.c_str(), "cmd.exe", FALSE)) << planted;
  std::string log = (Dir() / "planted.log").string();
  SetEnvironmentVariableA("COMMAND_LOG", log.c_str());
  std::int32_t status = -1;
  EXPECT_EQ(0, platform::RunCommand("", "exit 4", status));
  SetEnvironmentVariableA("COMMAND_LOG", nullptr);
  EXPECT_EQ(4, status);
  EXPECT_FALSE(Exists("planted.log"));
}

// A file's lock, and the handles ReplaceFile lets go of, are the file's and
// not its spelling's: its short name, or another case of a letter beyond
// a-z, names the same file.
TEST_F(WindowsPlatformTest, LockAndReplaceHoldForEverySpellingOfAName) {
  Write("segmentfile.118", "old");
  char alias[MAX_PATH];
  DWORD n = GetShortPathNameA("segmentfile.118", alias, sizeof alias);
  ASSERT_TRUE(n > 0 && n < sizeof alias);
  struct Spelling { std::string name, other; };
  std::vector<Spelling> spellings;
  // A volume may keep no short names.
  if (std::string(alias) != "segmentfile.118") spellings.push_back({"segmentfile.118", alias});
  if (GetOEMCP() == 437 && GetACP() == 1252) {
    Write("seg\xE4.118", "old");                     // a-umlaut in code page 1252
    spellings.push_back({"seg\x84.118", "SEG\x8E.118"});  // a- and A-umlaut in 437
  }
  if (spellings.empty()) GTEST_SKIP() << "no short names, code pages " << GetOEMCP();
  for (const Spelling& s : spellings) {
    SCOPED_TRACE(s.other);
    platform::FileHandle held, waiting;
    ASSERT_EQ(0, platform::OpenRead(s.other, held));
    ASSERT_EQ(0, platform::OpenRead(s.name, waiting));
    ASSERT_EQ(0, platform::LockFile(held, 0));
    EXPECT_EQ(32, platform::LockFile(waiting, 0));
    platform::Close(waiting);
    Write("new", "new");
    EXPECT_EQ(0, platform::ReplaceFile("new", s.name));
    platform::Close(held);
  }
}

TEST_F(WindowsPlatformTest, LocksExcludeOtherHandlesUntilClosed) {
  Write("seg", "data");
  Write("work/keep", "");
  platform::FileHandle first, second;
  ASSERT_EQ(0, platform::OpenRead("seg", first));
  ASSERT_EQ(0, platform::OpenRead(".\\SEG", second));  // another spelling, one file
  ASSERT_EQ(0, platform::LockFile(first, 0));
  EXPECT_EQ(32, platform::LockFile(second, 0));
  EXPECT_EQ(32, platform::LockFile(second, 1));
  // The lock is on a byte-free mutex: everyone may still read the file.
  char buffer[8];
  std::size_t got = 0;
  EXPECT_EQ(0, platform::Read(second, buffer, sizeof buffer, got));
  EXPECT_EQ("data", std::string(buffer, got));
  EXPECT_EQ(0, platform::Close(first));
  EXPECT_EQ(0, platform::LockFile(second, 0));
  EXPECT_EQ(0, platform::Close(second));

  platform::FileHandle dir, again;
  ASSERT_EQ(0, platform::LockDirectory("work", 0, dir));
  EXPECT_EQ(32, platform::LockDirectory("work\\", 0, again));
  EXPECT_EQ(platform::kNoFile, again);
  EXPECT_EQ(0, platform::Close(dir));
  EXPECT_EQ(0, platform::LockDirectory("work", 0, again));
  EXPECT_EQ(0, platform::Close(again));
  EXPECT_EQ(3, platform::LockDirectory("nodir", 0, dir));
}

// The tests read the program's output with CR removed, so the line ends of
// the console are seen here.
TEST_F(WindowsPlatformTest, ConsoleLinesEndWithCrLf) {
  HANDLE file = CreateFileA("console.txt", GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE), err = GetStdHandle(STD_ERROR_HANDLE);
  platform::ConsoleFlush();
  SetStdHandle(STD_OUTPUT_HANDLE, file);
  SetStdHandle(STD_ERROR_HANDLE, file);
  platform::ConsoleWrite("# line");
  platform::ConsoleNewline();
  platform::ErrorLine("listward: error");  // after the console output
  SetStdHandle(STD_OUTPUT_HANDLE, out);
  SetStdHandle(STD_ERROR_HANDLE, err);
  CloseHandle(file);
  EXPECT_EQ("# line\r\nlistward: error\r\n", Read("console.txt"));
}

}  // namespace
