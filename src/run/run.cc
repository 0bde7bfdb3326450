#include "run/run.h"

#include "check/check.h"
#include "control/control.h"
#include "io/io.h"
#include "segment/segment.h"
#include "tables/tables.h"

namespace {

// The run's totals and check tables: one each, for the whole run.
TErrorCounters TotalCounts;
constinit TCheckTables CheckTables;

void Banner() {
  ConsoleLine({"ListWard v", kVersion, "  //  Checks nodelist segments for flag errors"});
  ConsoleLine("Checks and repairs the entries of FidoNet nodelist segments,");
  ConsoleLine("rewrites them with a dated header and CRC, and reports the findings.");
  ConsoleLine("");
}

void Help() {
  ConsoleLine("Syntax:");
  ConsoleLine("");
  ConsoleLine("LISTWARD [control file]");
  ConsoleLine("");
  ConsoleLine("    control file  Optional control file name. Can be used when processing");
  ConsoleLine("                  segments in different zones.");
  ConsoleLine("                  Default file name is LISTWARD.CTL");
}

// The usage of GNU tools, for --help and -h.
void Usage() {
  ConsoleLine("Usage: listward [OPTION]... [CONTROL-FILE]");
  ConsoleLine("  or:  listward --check [--table FILE] [--zone Z] [--net N] [--diff] FILE...");
  ConsoleLine("Check and repair the FidoNet nodelist segments that CONTROL-FILE lists,");
  ConsoleLine("or with --check only check each FILE (- standard input) as a segment.");
  ConsoleLine("");
  ConsoleLine("  -n, --dry-run  read and check everything, change nothing: no file is");
  ConsoleLine("                 written, renamed or deleted and no NOTIFY, NOERR or");
  ConsoleLine("                 EXECUTE command runs");
  ConsoleLine("  -q, --quiet    the mode for cron: only the lines beginning with \"!\" and");
  ConsoleLine("                 the run's last line of status reach the console; the");
  ConsoleLine("                 reports and the run log get everything as usual");
  ConsoleLine("  -h, --help     print this help and exit");
  ConsoleLine("  -V, --version  print the version and exit");
  ConsoleLine("      --         end of options: the next argument is the control file");
  ConsoleLine("");
  ConsoleLine("  --check        check each FILE with the check table and print its findings");
  ConsoleLine("                 and summary; nothing is written, renamed or run and no");
  ConsoleLine("                 control file is read; exit status 11 when a file has");
  ConsoleLine("                 findings that choose NOTIFY, 1 when one cannot be checked");
  ConsoleLine("  --table FILE   the check table (default LISTWARD.TAB)");
  ConsoleLine("  --zone Z, --net N  the address in force at the start of each file");
  ConsoleLine("  --diff         show each changed entry as it arrived and as it would be");
  ConsoleLine("                 written, below its findings");
  ConsoleLine("");
  ConsoleLine("Files: CONTROL-FILE (default LISTWARD.CTL in the current directory), the");
  ConsoleLine("check table it names (default LISTWARD.TAB), the comment file (default");
  ConsoleLine("LISTWARD.CMT) and the segments of its FILE lines.");
  ConsoleLine("");
  const platform::ManualLines manual = platform::WhereTheManualIs();
  ConsoleLine(manual.first);
  ConsoleLine(manual.second);
}

// A command line that cannot be used: two lines on standard error, as GNU
// tools write them, and exit code 1.
[[noreturn]] void BadCommandLine(std::string_view problem, std::string_view argument) {
  ErrorLine({"listward: ", problem, " '", argument, "'"});
  platform::ErrorLine("Try 'listward --help'.");
  platform::Exit(1);
}

enum class TRequest : std::uint8_t { Run, Version, Usage, DosHelp };

// Options may stand before and after the control file; "--" ends them.
TRequest ReadCommandLine(Str255& controlFile, bool& dryRun, bool& quiet) {
  bool options = true;
  bool haveFile = false;
  for (int i = 1; i <= platform::ArgumentCount(); ++i) {
    Str255 argument = platform::Argument(i);
    if (options) {
      // The help request of the DOS versions (/? and the like) first: its
      // second character alone decides.
      if (argument.Length() >= 2 && argument[1] == '?') return TRequest::DosHelp;
      if (argument == "--") {
        options = false;
        continue;
      }
      if (argument == "--version" || argument == "-V") return TRequest::Version;
      if (argument == "--help" || argument == "-h") return TRequest::Usage;
      if (argument == "--dry-run" || argument == "-n") {
        dryRun = true;
        continue;
      }
      if (argument == "--quiet" || argument == "-q") {
        quiet = true;
        continue;
      }
      if (!argument.Empty() && argument[0] == '-') BadCommandLine("unknown option", argument);
    }
    // One control file per run: a second one would otherwise be passed over
    // without a word.
    if (haveFile) BadCommandLine("extra argument", argument);
    haveFile = true;
    if (!argument.Empty()) controlFile = argument;
  }
  return TRequest::Run;
}

// An inbound directory that cannot be used would make every segment of it
// look absent: found here, before the first one.
void CheckInbound(const TRunSettings& settings) {
  if (settings.Inbound.Empty()) return;
  std::int32_t err = platform::UsableDirectory(settings.Inbound);
  if (err == 0) return;
  ConsoleLine({"! Unable to use inbound directory ", settings.InboundWritten, " - error ",
               IntToStr(err), " - exiting..."});
  LogLine({"unable to use inbound directory ", settings.InboundWritten, " - error ",
           IntToStr(err)});
  LogEnd(err <= 255 ? err : 255);
  platform::Exit(err <= 255 ? err : 255);
}

void FinalReport(const TErrorCounters& totals, const TCheckTables& tables) {
  ConsoleLine("");
  ConsoleLine("* FINAL REPORT FOR ALL PROCESSED NODELIST SEGMENTS:");
  for (const TCounterRow& row : ShownCounterRows(tables))
    ConsoleLine({row.TotalLabel, IntToStr(totals.*row.Counter)});
}

// The one line a quiet run ends with, so that a cron mail says how the
// week went even when nothing needed a "!".
void QuietStatus(std::int32_t segmentsDone, const TErrorCounters& totals,
                 const TCheckTables& tables, int code) {
  const std::int64_t errors = SegmentErrors(totals);
  std::int64_t counted = 0;
  for (const TCounterRow& row : ShownCounterRows(tables)) counted += totals.*row.Counter;
  ConsoleStatusLine({"* ", IntToStr(segmentsDone), " of ", IntToStr(RunSettings.SegmentCount),
                     " segments checked, ", IntToStr(static_cast<std::int32_t>(errors)),
                     " errors, ", IntToStr(static_cast<std::int32_t>(counted - errors)),
                     " warnings - exit status ", IntToStr(code)});
}

}  // namespace

int RunProgram() {
  if (CheckOnlyRequested()) return CheckOnly();
  RunSettings.ControlFile = "LISTWARD.CTL";
  RunSettings.DryRun = false;
  bool quiet = false;
  TRequest request = ReadCommandLine(RunSettings.ControlFile, RunSettings.DryRun, quiet);
  // A version request is answered with one line alone, for scripts to read.
  if (request == TRequest::Version) {
    ConsoleLine({"ListWard ", kVersion});
    return 0;
  }
  if (request == TRequest::Usage) {
    Usage();
    return 0;
  }
  // A help request answers in full, whatever else the command line says.
  ConsoleQuiet = quiet && request == TRequest::Run;
  Banner();
  if (request == TRequest::DosHelp) {
    Help();
    return 0;
  }
  const bool dryRun = RunSettings.DryRun;
  // Reports are written into the working directory: one run at a time. A
  // dry run writes nothing, so it waits for nobody.
  Str255 workDir;
  Unchecked(platform::GetCurrentDir(workDir), "read", "the current directory");
  platform::FileHandle lock;
  if (!dryRun) {
    std::int32_t locked = platform::LockDirectory(".", kLockWaitSeconds, lock);
    if (locked != 0) LockFailed(workDir, locked);
  }
  ReportOldTempFile();
  // Made current again after each command.
  Str255 savedDir;
  Unchecked(platform::GetCurrentDir(savedDir), "read", "the current directory");
  if (!ReadControlFile()) platform::Exit(1);
  OpenRunLog(RunSettings.LogFile, dryRun);
  LogLine({"ListWard ", kVersion, " started with control file ", RunSettings.ControlFile,
           dryRun ? ", dry run" : "", RunSettings.Touch ? "" : ", NOTOUCH"});
  ReadCheckTables(RunSettings.TabFile, CheckTables);
  if (ConfigMistakes) {
    ConsoleLine("! Configuration mistakes found - nothing changed - exiting...");
    LogLine({"configuration mistakes found - nothing changed"});
    LogEnd(1);
    platform::Exit(1);
  }
  CheckInbound(RunSettings);
  TotalCounts = TErrorCounters();
  bool anySegmentDone = false;  // some segment reached its summary
  bool anyFailed = false;
  std::int32_t segmentsDone = 0;
  for (int i = 0; i < RunSettings.SegmentCount; ++i) {
    const TSegmentOutcome outcome =
        ProcessSegment(RunSettings, RunSettings.Segments[i], CheckTables, savedDir, TotalCounts);
    anySegmentDone = anySegmentDone || outcome.completed;
    anyFailed = anyFailed || outcome.failed;
    segmentsDone += outcome.completed ? 1 : 0;
  }
  RunClosingCommand(RunSettings, anySegmentDone, savedDir);
  FinalReport(TotalCounts, CheckTables);
  const int code = anyFailed ? kSegmentFailedExit : 0;
  if (ConsoleQuiet) QuietStatus(segmentsDone, TotalCounts, CheckTables, code);
  return code;
}
