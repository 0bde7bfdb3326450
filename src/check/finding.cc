// Message pairs: one finding, its console line and its report line.
#include <cstring>

#include "check/check.h"

void WriteFinding(TSegmentState& state, std::string_view consoleMark,
                  std::initializer_list<std::string_view> parts) {
  // The longest finding (a removed entry: node text and a SysOp of 255
  // characters) stays far below this.
  char line[1024];
  std::size_t length = 1;
  line[0] = ' ';
  for (std::string_view part : parts) {
    std::size_t n = part.size() < sizeof line - length ? part.size() : sizeof line - length;
    if (n > 0) std::memcpy(line + length, part.data(), n);
    length += n;
  }
  // The report form is one blank and the parts; the console form puts the
  // mark ("# " or "= ") in front of the same parts.
  std::string_view report(line, length);
  char console[sizeof line + 2];
  std::memcpy(console, consoleMark.data(), consoleMark.size());
  std::memcpy(console + consoleMark.size(), line + 1, length - 1);
  state.Findings->Finding(std::string_view(console, consoleMark.size() + length - 1), report);
}
