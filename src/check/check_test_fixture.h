// What the entry and flags tests share: check tables built from a short
// description, the findings collected as the console and the report would
// get them, and the counters shown as text so a table of cases can state
// them.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "check/check.h"
#include "tables/tables.h"

// Only what a case needs; everything else stays empty.
struct Tables {
  std::vector<std::int32_t> baud = {};
  std::vector<std::string> flags = {}, cflags = {}, user = {}, del = {}, ipflags = {};
  std::vector<std::pair<std::string, std::string>> convert = {}, redundant = {};
  std::int32_t baudDefault = 9600;
  bool structure = false;
};

inline void FillTables(const Tables& t, TCheckTables& c) {
  ResetCheckTables(c);
  c.BaudDefault = t.baudDefault;
  c.Structure = t.structure;
  for (std::int32_t rate : t.baud) c.BaudRates[c.BaudRateCount++] = rate;
  for (const std::string& s : t.flags) c.ValidFlags[c.ValidFlagCount++] = s;
  for (const std::string& s : t.cflags) c.CFlags[c.CFlagCount++] = s;
  for (const std::string& s : t.user) c.ValidUserFlags[c.ValidUserFlagCount++] = s;
  for (const std::string& s : t.del) c.DelEntries[c.DelEntryCount++] = s;
  for (const std::string& s : t.ipflags) c.IpFlags[c.IpFlagCount++] = s;
  for (const auto& [from, to] : t.convert) {
    c.Conversions[c.ConversionCount++] = {TFlag(from), TFlag(to)};
  }
  for (const auto& [flag, redundant] : t.redundant) {
    c.Redundancies[c.RedundancyCount++] = {TFlag(flag), TFlag(redundant)};
  }
  PrepareCheckTables(c);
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
      {"Space", c.SpaceEntries},      {"Structure", c.StructureErrors}};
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

// Keeps every finding's two lines.
class CollectedFindings final : public TFindingSink {
 public:
  void Finding(std::string_view consoleLine, std::string_view reportLine) override {
    console.emplace_back(consoleLine);
    report.emplace_back(reportLine);
  }
  std::vector<std::string> console, report;
};

// Begin() zeroes the counters and the findings, LoadTables() fills the
// tables; a table of cases calls them around each case and reads console_,
// report_ and state_ afterwards.
class CheckTest : public ::testing::Test {
 protected:
  void LoadTables(const Tables& t) { FillTables(t, *tables_); }

  // A new segment: counters, node numbers and its level start afresh.
  void Begin() {
    state_.Counts = TErrorCounters();
    state_.Level = TSegmentLevel::NotYet;
    for (std::uint64_t& word : state_.NotedNumbers) word = 0;
    state_.NotedWords = 0;
    findings_ = CollectedFindings();
    console_.clear();
    report_.clear();
    state_.Findings = &findings_;
  }

  void Collect() {
    console_ = findings_.console;
    report_ = findings_.report;
  }

  const TCheckTables& tables() const { return *tables_; }

  // Runs check (one CheckFlags or CheckEntry on state_) twice from the same
  // state: first with every flags field sent the whole way, then as the
  // program runs it (clean-field memory, quick look, whole way). The two
  // must leave the same line, findings, counts and segment state; the
  // second run's are what the case then reads. So every case holds the
  // quick look and the memory to the whole way's rules.
  template <typename Check>
  Str255 BothWays(Check check) {
    const TSegmentState before = state_;
    const std::size_t seen = findings_.console.size();
    state_.WholeWayOnly = true;
    const Str255 whole = check();
    const TSegmentState wholeState = state_;
    const std::vector<std::string> wholeConsole(findings_.console.begin() + long(seen),
                                                findings_.console.end());
    const std::vector<std::string> wholeReport(findings_.report.begin() + long(seen),
                                               findings_.report.end());
    findings_.console.resize(seen);
    findings_.report.resize(seen);
    state_ = before;
    state_.WholeWayOnly = false;
    const Str255 got = check();
    EXPECT_EQ(whole.View(), got.View()) << "the whole way's line, then the program's";
    EXPECT_EQ(wholeConsole, std::vector<std::string>(findings_.console.begin() + long(seen),
                                                     findings_.console.end()))
        << "the whole way's findings, then the program's";
    EXPECT_EQ(wholeReport, std::vector<std::string>(findings_.report.begin() + long(seen),
                                                    findings_.report.end()))
        << "the whole way's report lines, then the program's";
    EXPECT_EQ(CountsText(wholeState.Counts), CountsText(state_.Counts))
        << "the whole way's counts, then the program's";
    EXPECT_TRUE(
        wholeState.CurrentZone == state_.CurrentZone &&
        wholeState.CurrentNet == state_.CurrentNet && wholeState.OutsideNet == state_.OutsideNet &&
        wholeState.Level == state_.Level && wholeState.NotedWords == state_.NotedWords &&
        std::memcmp(wholeState.NotedNumbers, state_.NotedNumbers, sizeof state_.NotedNumbers) == 0)
        << "the whole way left another segment state";
    return got;
  }

  TSegmentState state_;
  std::vector<std::string> console_;
  std::vector<std::string> report_;

 private:
  std::unique_ptr<TCheckTables> tables_ = std::make_unique<TCheckTables>();
  CollectedFindings findings_;
};
