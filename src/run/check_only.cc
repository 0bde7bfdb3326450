// listward --check: a node or a hub checks its own segment before sending
// it. Nothing is written, renamed or run and no control file is read, so a
// file of anybody's may be checked anywhere.
#include "run/run.h"

#include "check/check.h"
#include "io/io.h"
#include "segment/segment.h"
#include "tables/tables.h"

namespace {

// As big as the run's own tables: static, with no heap.
constinit TCheckTables CheckOnlyTables;

// Findings and changes on the console, in the run's console form.
class TConsoleFindings final : public TFindingSink, public TChangeLines {
 public:
  void Finding(std::string_view consoleLine, std::string_view) override {
    ConsoleLine(consoleLine);
  }
  TLineEnds LineEnds() const override { return {platform::ConsoleLineEnd(), "\n"}; }
  void Findings(std::string_view consoleLines, std::string_view) override {
    ConsoleText(consoleLines);
  }
  void ChangeLine(std::string_view label, std::string_view line) override {
    ConsoleLine({label, line});
  }
};

struct TCheckOptions {
  Str255 table = Str255("LISTWARD.TAB");
  std::int32_t zone = 0;
  std::int32_t net = 0;
  bool diff = false;
};

[[noreturn]] void BadCheckLine(std::string_view problem, std::string_view argument) {
  ErrorLine({"listward: ", problem, " '", argument, "'"});
  platform::ErrorLine("Try 'listward --help'.");
  platform::Exit(1);
}

// The value of the option at argument i, which must follow it.
Str255 OptionValue(int& i) {
  Str255 option = platform::Argument(i);
  if (i == platform::ArgumentCount()) BadCheckLine("option needs a value", option);
  return platform::Argument(++i);
}

std::int32_t AddressPart(int& i) {
  Str255 value = OptionValue(i);
  std::int32_t number = 0;
  if (!TryStrToInt(value, number) || number < 0 || number > kMaxNodeNumber)
    BadCheckLine("invalid zone or net number", value);
  return number;
}

// The options of --check; the files are left for the caller, which finds
// them past every option (and every argument after "--").
TCheckOptions ReadCheckOptions() {
  TCheckOptions options;
  bool more = true;
  for (int i = 1; i <= platform::ArgumentCount(); ++i) {
    Str255 argument = platform::Argument(i);
    if (!more || argument == "-" || argument.Empty() || argument[0] != '-') continue;
    if (argument == "--") {
      more = false;
    } else if (argument == "--table") {
      options.table = OptionValue(i);
    } else if (argument == "--zone") {
      options.zone = AddressPart(i);
    } else if (argument == "--net") {
      options.net = AddressPart(i);
    } else if (argument == "--diff") {
      options.diff = true;
    } else if (argument != "--check") {
      BadCheckLine("unknown option", argument);
    }
  }
  return options;
}

// The files to check, in the order given: every argument that is no option
// or an option's value.
template <typename Each>
int ForEachFile(Each each) {
  int files = 0;
  bool more = true;
  for (int i = 1; i <= platform::ArgumentCount(); ++i) {
    Str255 argument = platform::Argument(i);
    if (more && argument == "--") {
      more = false;
      continue;
    }
    if (more && (argument == "--table" || argument == "--zone" || argument == "--net")) {
      ++i;
      continue;
    }
    if (more && !argument.Empty() && argument[0] == '-' && argument != "-") continue;
    ++files;
    each(argument);
  }
  return files;
}

enum class TChecked : std::uint8_t { Clean, Findings, NotChecked };

TChecked CheckOneFile(std::string_view path, const TCheckOptions& options) {
  // A 64 KiB buffer and the node numbers' bitmap: static, with no heap.
  static TextFile source;
  static TSegmentState state;
  const bool input = path == "-";
  const std::string_view shown = input ? std::string_view("standard input") : path;
  if (!input) {
    // Checked as a segment, every line of these would be a finding.
    if (int kind = ArchiveKindOf(path); kind >= 0) {
      ConsoleLine({"! ", path, " is a ", ArchiveKindName(kind),
                   " archive, not a segment - not checked"});
      return TChecked::NotChecked;
    }
    if (IsDifferenceFile(path)) {
      ConsoleLine({"! ", path, " is a nodelist difference file, not a segment - not checked"});
      return TChecked::NotChecked;
    }
  }
  const std::int32_t err =
      input ? OpenStandardInputText(source, shown) : OpenRegularText(source, path);
  if (err != 0) {
    ConsoleLine({"! Unable to open ", path, " - error ", IntToStr(err)});
    return TChecked::NotChecked;
  }
  TConsoleFindings findings;
  state = TSegmentState();
  state.CurrentZone = options.zone;
  state.CurrentNet = options.net;
  state.Findings = &findings;
  ConsoleLine({"# Checking file ", shown});
  CheckSegmentText(source, state, CheckOnlyTables, options.diff ? &findings : nullptr);
  MustClose(source);
  ConsoleLine("");
  ConsoleLine("* SUMMARY REPORT FOR THIS NODELIST SEGMENT:");
  for (const TCounterRow& row : ShownCounterRows(CheckOnlyTables))
    ConsoleLine({"> ", row.SummaryLabel, IntToStr(state.Counts.*row.Counter)});
  return SegmentErrors(state.Counts) > 0 ? TChecked::Findings : TChecked::Clean;
}

}  // namespace

bool CheckOnlyRequested() {
  for (int i = 1; i <= platform::ArgumentCount(); ++i) {
    Str255 argument = platform::Argument(i);
    if (argument == "--") return false;
    if (argument == "--check") return true;
  }
  return false;
}

int CheckOnly() {
  const TCheckOptions options = ReadCheckOptions();
  if (ForEachFile([](std::string_view) {}) == 0) BadCheckLine("no file to check after", "--check");
  // Without a control file to name it, a missing table is the likeliest
  // mistake of all: the message says what to do.
  if (!platform::EntryExists(FoundName(options.table))) {
    ConsoleLine({"! No check table ", options.table, " - name one with --table FILE - exiting..."});
    return 1;
  }
  ReadCheckTables(options.table, CheckOnlyTables);
  if (ConfigMistakes) {
    ConsoleLine({"! Mistakes found in ", options.table, " - nothing checked - exiting..."});
    return 1;
  }
  bool notChecked = false, findings = false;
  bool first = true;
  ForEachFile([&](std::string_view path) {
    if (!first) ConsoleLine("");
    first = false;
    const TChecked checked = CheckOneFile(path, options);
    notChecked = notChecked || checked == TChecked::NotChecked;
    findings = findings || checked == TChecked::Findings;
  });
  if (notChecked) return 1;
  return findings ? kCheckFindingsExit : 0;
}
