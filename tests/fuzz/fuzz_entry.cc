// The entry check with fuzzed check tables. An input is a check-table file,
// a line "%%", then entry lines; without that line the whole input is entry
// lines, checked against the tables of an empty file. Every entry line, and
// the line it is turned into, comes out as a line a segment can hold.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check/check.h"
#include "fuzz_support.h"
#include "tables/tables.h"

namespace {

std::string g_tableFile;
// Too large for the stack of every run.
TCheckTables g_tables;

// Keeps nothing; holds each finding to the form its sink is promised.
class TCheckedFindings final : public TFindingSink {
 public:
  void Finding(std::string_view consoleLine, std::string_view reportLine) override {
    fuzz::Require(consoleLine.substr(0, 2) == "# " || consoleLine.substr(0, 2) == "= ",
                  "a console finding without its mark");
    fuzz::Require(reportLine.substr(0, 1) == " ", "a report finding without its blank");
  }
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Empty (the entry is removed), or six fields without commas, the baud rate
// as a number, then the flags text: empty or beginning with a comma.
void RequireEntryShape(std::string_view result, const TSegmentState& state) {
  fuzz::Require(result.size() <= 255, "a result line longer than 255 characters");
  for (const TCounterRow& row : kCounterRows)
    fuzz::Require(state.Counts.*row.Counter >= 0, "a negative counter");
  if (result.empty()) return;
  std::string_view rest = result;
  for (int field = 0; field < 6; ++field) {
    std::size_t comma = rest.find(',');
    fuzz::Require(comma != std::string_view::npos, "a result of fewer than seven fields");
    rest.remove_prefix(comma + 1);
  }
  std::size_t baudEnd = !rest.empty() && rest[0] == '-' ? 1 : 0;
  std::size_t digitsFrom = baudEnd;
  while (baudEnd < rest.size() && IsDigit(rest[baudEnd])) ++baudEnd;
  fuzz::Require(baudEnd > digitsFrom, "a baud rate that is no number");
  std::string_view flags = rest.substr(baudEnd);
  fuzz::Require(flags.empty() || flags[0] == ',', "a flags text not beginning with a comma");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Setup();
  g_tableFile = fuzz::ScratchPath("FUZZ.TAB");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view tableText, entryText;
  fuzz::SplitInput(std::string_view(reinterpret_cast<const char*>(data), size), tableText, entryText);
  fuzz::WriteFile(g_tableFile, tableText);
  ReadCheckTables(g_tableFile, g_tables);

  TCheckedFindings findings;
  TSegmentState state;
  state.CurrentZone = 2;
  state.CurrentNet = 999;
  state.Findings = &findings;
  while (!entryText.empty()) {
    std::size_t end = entryText.find('\n');
    std::string_view line = entryText.substr(0, end);
    entryText = end == std::string_view::npos ? std::string_view() : entryText.substr(end + 1);
    if (!fuzz::IsChecked(line)) continue;
    Str255 result = CheckEntry(line, state, g_tables);
    RequireEntryShape(result.View(), state);
    // Next week's run checks this week's result.
    if (!result.Empty()) RequireEntryShape(CheckEntry(result.View(), state, g_tables).View(), state);
  }
  return 0;
}
