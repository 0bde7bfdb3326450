// Run directories as a coordinator has them (a control file, the example
// check table, synthetic segments in in/), and comparisons that say where
// two large files part instead of printing both.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>

#include "launch.h"
#include "synthetic_segment.h"
#include "temp_dir.h"

namespace robust {

// A segment of `entries` entry lines with its own header line and a few
// faults in every hundred entries, so the rewrite changes lines and the
// report has findings.
inline std::string SyntheticSegment(long entries, std::uint64_t seed) {
  std::ostringstream out;
  bench::WriteSyntheticSegment(out, entries, 20, seed);
  return out.str();
}

// Control-file text from lines, each ended by CR LF.
inline std::string ControlFile(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\r\n";
  return text;
}

// Equal byte for byte; otherwise says where they part and how long each is.
inline testing::AssertionResult SameBytes(const std::string& want, const std::string& got) {
  if (want == got) return testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < want.size() && at < got.size() && want[at] == got[at]) ++at;
  return testing::AssertionFailure()
         << "differ at byte " << at << " (expected " << want.size() << " bytes, got "
         << got.size() << "): expected \"" << want.substr(at, 60) << "\", got \""
         << got.substr(at, 60) << "\"";
}

class RunDirTest : public TempDirTest {
 protected:
  // dir (relative to the test's directory) with the control file and the
  // example check table; segments are added by the test.
  std::filesystem::path MakeRunDir(const std::string& dir, const std::string& control) {
    std::filesystem::path path = Dir() / dir;
    WriteFile(path / "LISTWARD.CTL", control);
    WriteFile(path / "LISTWARD.TAB", ReadFile(LISTWARD_EXAMPLE_TABLE));
    return path;
  }
};

}  // namespace robust
