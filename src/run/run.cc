#include "run/run.h"

#include "check/check.h"
#include "io/io.h"
#include "segment/segment.h"
#include "tables/tables.h"

Str255 SavedDir;
bool AnySegmentDone = false;

namespace {

// The run's totals and check tables: one each, for the whole run.
TErrorCounters TotalCounts;
TCheckTables CheckTables;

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

void FinalReport(const TErrorCounters& totals, const TCheckTables& tables) {
  ConsoleLine("");
  ConsoleLine("* FINAL REPORT FOR ALL PROCESSED NODELIST SEGMENTS:");
  for (const TCounterRow& row : ShownCounterRows(tables))
    ConsoleLine({row.TotalLabel, IntToStr(totals.*row.Counter)});
}

}  // namespace

int RunProgram() {
  AnySegmentDone = false;
  RunSettings.ControlFile = "LISTWARD.CTL";
  Str255 argument = platform::FirstArgument();
  // A version request is answered with one line alone, for scripts to read.
  if (argument == "--version") {
    ConsoleLine({"ListWard ", kVersion});
    return 0;
  }
  Banner();
  if ((argument.Length() >= 2 && UpStr(argument)[1] == '?') || argument == "--help" ||
      argument == "-h") {
    Help();
    return 0;
  }
  // Reports are written into the working directory: one run at a time.
  Str255 workDir;
  Unchecked(platform::GetCurrentDir(workDir), "read", "the current directory");
  platform::FileHandle lock;
  std::int32_t locked = platform::LockDirectory(".", kLockWaitSeconds, lock);
  if (locked != 0) LockFailed(workDir, locked);
  ReportOldTempFile();
  if (!argument.Empty()) RunSettings.ControlFile = argument;
  Unchecked(platform::GetCurrentDir(SavedDir), "read", "the current directory");
  ReadControlFile();
  ReadCheckTables(RunSettings.TabFile, CheckTables);
  TotalCounts = TErrorCounters();
  for (int i = 0; i < RunSettings.SegmentCount; ++i) {
    if (ProcessSegment(RunSettings, RunSettings.Segments[i], CheckTables, SavedDir, TotalCounts))
      AnySegmentDone = true;
  }
  RunClosingCommand(RunSettings, AnySegmentDone, SavedDir);
  FinalReport(TotalCounts, CheckTables);
  return 0;
}
