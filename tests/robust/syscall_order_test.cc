// The order of the system calls that put a new segment and a new report in
// place, as strace sees them: the new file is written and flushed to the
// disk before it is renamed over the old one, the directory is flushed
// after the rename, and the old content is never removed, emptied or
// written to before the rename.
#include <regex>
#include <sstream>

#include "run_dir.h"

namespace robust {
namespace {

// One traced call: its name, its arguments as printed (descriptors shown
// with their paths, "3</dir/file>"), and its result.
struct Call {
  std::string name, args, result;
};

std::vector<Call> ParseTrace(const std::string& text) {
  static const std::regex kLine(R"(^(?:\d+ +)?(\w+)\((.*)\) += (.*)$)");
  std::vector<Call> calls;
  std::istringstream in(text);
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_match(line, m, kLine)) calls.push_back({m[1], m[2], m[3]});
  }
  return calls;
}

bool IsWrite(const Call& c) { return c.name == "write" || c.name == "pwrite64"; }

// The call's first argument is a descriptor of path.
bool OnFile(const Call& c, const std::string& path) {
  const std::string first = c.args.substr(0, c.args.find(", "));
  const std::string tail = "<" + path + ">";
  return first.size() > tail.size() &&
         first.compare(first.size() - tail.size(), tail.size(), tail) == 0;
}

class SyscallOrderTest : public RunDirTest {};

TEST_F(SyscallOrderTest, NewFilesAreOnTheDiskBeforeTheyReplaceTheOld) {
  if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "strace is not installed or cannot trace here: the order of the "
                    "system calls is not checked";
  std::filesystem::path run = MakeRunDir("run", ControlFile({"ZONE 9", "NET 999", "INBOUND in",
                                                            "FILE NET999.100 9:999/0"}));
  const std::string original = SyntheticSegment(2000, 5);
  WriteFile(run / "in/NET999.100", original);
  WriteFile(run / "NET999.RPT", "the report of last week\r\n");
  Launch launch = In(run);
  const std::filesystem::path trace = Dir() / "trace.txt";
  launch.wrapper = {"strace", "-f", "-y", "-qq", "-o", trace.string(), "-e",
                    "trace=open,openat,creat,write,pwrite64,fsync,fdatasync,rename,renameat,"
                    "renameat2,unlink,unlinkat,truncate,ftruncate"};
  // LeakSanitizer cannot work under a tracer; the leak check is another
  // test's business.
  launch.env = {"ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0"};
  Outcome o = RunToEnd(launch);
  ASSERT_EQ("exit code 0", Describe(o.status)) << o.err;
  ASSERT_NE(original, ReadFile(run / "in/NET999.100"));
  const std::vector<Call> calls = ParseTrace(ReadFile(trace));
  ASSERT_FALSE(calls.empty()) << ReadFile(trace);

  struct Case {
    const char* what;
    std::string dir;  // as absolute path
    std::string name;
    std::string given;  // the target's path as the program names it
  };
  const std::string root = run.string();
  const Case kCases[] = {
      {"segment", root + "/in", "NET999.100", "in/NET999.100"},
      {"report", root, "NET999.RPT", "NET999.RPT"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string target = c.dir + "/" + c.name;
    // The rename that puts the new file in place, and the new file's name.
    std::size_t renamed = calls.size();
    std::string temp;
    static const std::regex kRename(R"re(^"([^"]*)", "([^"]*)"$)re");
    for (std::size_t i = 0; i < calls.size() && renamed == calls.size(); ++i) {
      std::smatch m;
      if (calls[i].name == "rename" && std::regex_match(calls[i].args, m, kRename) &&
          m[2] == c.given && calls[i].result == "0") {
        renamed = i;
        temp = c.dir + "/" + std::filesystem::path(m[1].str()).filename().string();
      }
    }
    ASSERT_LT(renamed, calls.size()) << "no rename over " << c.given;
    EXPECT_EQ(0u, std::filesystem::path(temp).filename().string().rfind("." + c.name + ".lw-", 0))
        << temp;

    std::size_t lastWrite = calls.size(), synced = calls.size();
    for (std::size_t i = 0; i < renamed; ++i) {
      if (IsWrite(calls[i]) && OnFile(calls[i], temp)) lastWrite = i;
      if ((calls[i].name == "fsync" || calls[i].name == "fdatasync") && OnFile(calls[i], temp))
        synced = i;
    }
    ASSERT_LT(lastWrite, calls.size()) << "the new file was never written";
    EXPECT_LT(synced, renamed) << "the new file is not flushed before the rename";
    EXPECT_GT(synced, lastWrite) << "the last write to the new file comes after its flush";

    bool dirSynced = false;
    for (std::size_t i = renamed + 1; i < calls.size(); ++i)
      dirSynced = dirSynced || (calls[i].name == "fsync" && OnFile(calls[i], c.dir));
    EXPECT_TRUE(dirSynced) << "the directory is not flushed after the rename";

    // The old content is only ever read before the rename.
    for (std::size_t i = 0; i < renamed; ++i) {
      const Call& call = calls[i];
      const bool namesOld = call.args.find("\"" + c.given + "\"") != std::string::npos ||
                            call.args.find("\"" + target + "\"") != std::string::npos;
      const bool onOld = OnFile(call, target);
      SCOPED_TRACE(call.name + "(" + call.args + ")");
      EXPECT_FALSE(namesOld && (call.name == "unlink" || call.name == "unlinkat" ||
                                call.name == "truncate" || call.name == "rename" ||
                                call.name == "creat"));
      EXPECT_FALSE(namesOld && (call.name == "open" || call.name == "openat") &&
                   (call.args.find("O_WRONLY") != std::string::npos ||
                    call.args.find("O_RDWR") != std::string::npos ||
                    call.args.find("O_TRUNC") != std::string::npos));
      EXPECT_FALSE(onOld && (IsWrite(call) || call.name == "ftruncate"));
    }
  }
}

}  // namespace
}  // namespace robust
