// The flags check's two bodies held to one set of rules: every entry line
// of an input (as fuzz_entry takes it: a check-table file, a line "%%",
// entry lines) is checked the whole way only (TSegmentState::WholeWayOnly)
// and as the program checks it (clean-field memory, quick look, whole way),
// from the same segment state, and must come out the same: the line, every
// finding, the counts and the segment state. So is each line taken as a
// flags field by itself, and each result checked again, as next week's run
// does; lines met again go through the clean-field memory.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "check/check.h"
#include "fuzz_support.h"
#include "tables/tables.h"

namespace {

std::string g_tableFile;
// Too large for the stack of every run.
TCheckTables g_tables;

// Every finding, both forms, in the order they came.
class TKeptFindings final : public TFindingSink {
 public:
  void Finding(std::string_view consoleLine, std::string_view reportLine) override {
    text.append(consoleLine).append("\n").append(reportLine).append("\n");
  }
  std::string text;
};

void RequireSameState(const TSegmentState& whole, const TSegmentState& program) {
  fuzz::Require(std::memcmp(&whole.Counts, &program.Counts, sizeof whole.Counts) == 0,
                "the whole way and the program's way counted differently");
  fuzz::Require(whole.CurrentZone == program.CurrentZone &&
                    whole.CurrentNet == program.CurrentNet &&
                    whole.OutsideNet == program.OutsideNet && whole.Level == program.Level &&
                    whole.NotedWords == program.NotedWords &&
                    std::memcmp(whole.NotedNumbers, program.NotedNumbers,
                                sizeof whole.NotedNumbers) == 0,
                "the whole way and the program's way left another segment state");
}

// One check (of state, Str255 from a line) both ways from program's state,
// which is left as the program's way leaves it. The program's result.
template <typename Check>
Str255 BothWays(TSegmentState& program, Check check) {
  TKeptFindings wholeFindings, programFindings;
  TSegmentState whole = program;
  whole.WholeWayOnly = true;
  whole.Findings = &wholeFindings;
  program.Findings = &programFindings;
  const Str255 wholeResult = check(whole);
  const Str255 programResult = check(program);
  fuzz::Require(wholeResult.View() == programResult.View(),
                "the whole way and the program's way give another line");
  fuzz::Require(wholeFindings.text == programFindings.text,
                "the whole way and the program's way report differently");
  RequireSameState(whole, program);
  program.Findings = nullptr;
  return programResult;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Setup();
  g_tableFile = fuzz::ScratchPath("FUZZ.TAB");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view tableText, entryText;
  fuzz::SplitInput(std::string_view(reinterpret_cast<const char*>(data), size), tableText,
                   entryText);
  fuzz::WriteFile(g_tableFile, tableText);
  ReadCheckTables(g_tableFile, g_tables);

  TSegmentState state;
  state.CurrentZone = 2;
  state.CurrentNet = 999;
  while (!entryText.empty()) {
    std::size_t end = entryText.find('\n');
    std::string_view line = entryText.substr(0, end);
    entryText = end == std::string_view::npos ? std::string_view() : entryText.substr(end + 1);
    if (!fuzz::IsChecked(line)) continue;
    const std::string field = line[0] == ',' ? std::string(line) : "," + std::string(line);
    BothWays(state, [&](TSegmentState& s) { return CheckFlags(field, "2:999/1", s, g_tables); });
    const Str255 result =
        BothWays(state, [&](TSegmentState& s) { return CheckEntry(line, s, g_tables); });
    if (!result.Empty())
      BothWays(state, [&](TSegmentState& s) { return CheckEntry(result.View(), s, g_tables); });
  }
  return 0;
}
