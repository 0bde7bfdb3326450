// Message pairs: one finding, its console line and its report line.
#include <algorithm>
#include <cstring>

#include "check/check.h"

void WriteFinding(TSegmentState& state, std::string_view consoleMark,
                  std::initializer_list<std::string_view> parts) {
  // The longest finding (a removed entry: node text and a SysOp of 255
  // characters) stays far below this.
  char line[1024];
  // The report form is one blank and the parts; the console form puts the
  // mark ("# " or "= ") in front of the same parts. The mark ends in that
  // blank, so one text holds both forms: the console form from its start,
  // the report form from its second character.
  line[0] = consoleMark[0];
  line[1] = ' ';
  std::size_t length = 2;
  for (std::string_view part : parts) {
    std::size_t n = part.size() < sizeof line - length ? part.size() : sizeof line - length;
    CopyText(line + length, part.data(), n);
    length += n;
  }
  state.Findings->Finding(std::string_view(line, length), std::string_view(line + 1, length - 1));
}

// Pair by pair, for the sinks that take findings only so; a block whose
// last line lacks its end still hands that line on.
void TFindingSink::Findings(std::string_view consoleLines, std::string_view reportLines) {
  const TLineEnds ends = LineEnds();
  auto next = [](std::string_view& lines, std::string_view end) {
    const std::size_t at = std::min(lines.find(end), lines.size());
    std::string_view line = lines.substr(0, at);
    lines.remove_prefix(std::min(at + end.size(), lines.size()));
    return line;
  };
  while (!consoleLines.empty() && !reportLines.empty()) {
    const std::string_view console = next(consoleLines, ends.console);
    Finding(console, next(reportLines, ends.report));
  }
}
