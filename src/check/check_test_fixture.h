// What the entry and flags tests share: check tables built from a short
// description, a report file in a fresh directory, the console captured, and
// the counters shown as text so a table of cases can state them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "check/check.h"
#include "platform/platform.h"
#include "run/run.h"
#include "segment/segment.h"
#include "tables/tables.h"

// Only what a case needs; everything else stays empty.
struct Tables {
  std::vector<std::int32_t> baud = {};
  std::vector<std::string> flags = {}, cflags = {}, user = {}, del = {};
  std::vector<std::pair<std::string, std::string>> convert = {}, redundant = {};
  std::int32_t baudDefault = 9600;
};

inline void LoadTables(const Tables& t) {
  CheckTables = TCheckTables();
  TCheckTables& c = CheckTables;
  c.BaudDefault = t.baudDefault;
  for (std::int32_t rate : t.baud) c.BaudRates[c.BaudRateCount++] = rate;
  for (const std::string& s : t.flags) c.ValidFlags[c.ValidFlagCount++] = s;
  for (const std::string& s : t.cflags) c.CFlags[c.CFlagCount++] = s;
  for (const std::string& s : t.user) c.ValidUserFlags[c.ValidUserFlagCount++] = s;
  for (const std::string& s : t.del) c.DelEntries[c.DelEntryCount++] = s;
  for (const auto& [from, to] : t.convert) {
    c.Conversions[c.ConversionCount++] = {TFlag(from), TFlag(to)};
  }
  for (const auto& [flag, redundant] : t.redundant) {
    c.Redundancies[c.RedundancyCount++] = {TFlag(flag), TFlag(redundant)};
  }
}

// Non-zero counters by short name, in record order: "Phone=1 PvtPhone=1"
// reads better in a case table than eleven numbers.
inline std::string CountsText(const TErrorCounters& c) {
  const std::pair<const char*, std::int32_t> fields[] = {
      {"Prefix", c.PrefixErrors},     {"PvtPhone", c.PvtPhoneErrors},
      {"Phone", c.PhoneErrors},       {"Baud", c.BaudErrors},
      {"Flag", c.FlagErrors},         {"UserFlag", c.UserFlagErrors},
      {"Redundant", c.RedundantFlags}, {"Duplicate", c.DuplicateFlags},
      {"Case", c.CaseConversions},    {"TailComma", c.TailCommaEntries},
      {"Space", c.SpaceEntries}};
  std::string out;
  for (const auto& [name, value] : fields) {
    if (value == 0) continue;
    if (!out.empty()) out += ' ';
    out += name + std::string("=") + std::to_string(value);
  }
  return out;
}

// For the pairs whose two forms differ only in the lead: "# " or "= " on the
// console, one blank in the report.
inline std::vector<std::string> ReportForms(const std::vector<std::string>& console) {
  std::vector<std::string> report;
  for (const std::string& line : console) report.push_back(" " + line.substr(2));
  return report;
}

// Each test gets a directory of its own for the report file. Begin() zeroes
// the counters, creates the report and starts capturing the console;
// Collect() ends both and splits what was written into lines. A table of
// cases calls the two around each case.
class CheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "listward_check_XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    dir_ = pattern;
    reportPath_ = dir_ + "/report.txt";
  }

  void TearDown() override {
    if (capturing_) Collect();
    if (HasFailure()) {
      std::cerr << "test data kept in " << dir_ << "\n";
    } else {
      std::filesystem::remove_all(dir_);
    }
  }

  void Begin() {
    SegmentCounts = TErrorCounters();
    ASSERT_EQ(0, CreateText(ReportText, reportPath_));
    platform::ConsoleFlush();
    testing::internal::CaptureStdout();
    capturing_ = true;
  }

  void Collect() {
    platform::ConsoleFlush();
    std::string out = testing::internal::GetCapturedStdout();
    capturing_ = false;
    CloseText(ReportText);
    console_ = SplitLines(out, "\n");
    std::ifstream in(reportPath_, std::ios::binary);
    std::string report((std::istreambuf_iterator<char>(in)), {});
    report_ = SplitLines(report, "\r\n");
  }

  std::vector<std::string> console_;
  std::vector<std::string> report_;

 private:
  // Every line must end with end; a missing end shows as a last line
  // marked "<unterminated>".
  static std::vector<std::string> SplitLines(const std::string& text,
                                             const std::string& end) {
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
      std::size_t at = text.find(end, from);
      if (at == std::string::npos) {
        lines.push_back("<unterminated>" + text.substr(from));
        break;
      }
      lines.push_back(text.substr(from, at - from));
      from = at + end.size();
    }
    return lines;
  }

  std::string dir_;
  std::string reportPath_;
  bool capturing_ = false;
};
