#include "run/run.h"

#include "segment/segment.h"
#include "tables/tables.h"

Str255 SavedDir;
bool AnySegmentDone = false;
TErrorCounters TotalCounts;

namespace {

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

void FinalReport() {
  const TErrorCounters& t = TotalCounts;
  ConsoleLine("");
  ConsoleLine("* FINAL REPORT FOR ALL PROCESSED NODELIST SEGMENTS:");
  ConsoleLine({"* Total prefix errors           : ", IntToStr(t.PrefixErrors)});
  ConsoleLine({"* Total pvt/phone errors        : ", IntToStr(t.PvtPhoneErrors)});
  ConsoleLine({"* Total phonenumber errors      : ", IntToStr(t.PhoneErrors)});
  ConsoleLine({"* Total baudrate errors         : ", IntToStr(t.BaudErrors)});
  ConsoleLine({"* Total flag errors             : ", IntToStr(t.FlagErrors)});
  ConsoleLine({"* Total user flag errors        : ", IntToStr(t.UserFlagErrors)});
  ConsoleLine({"* Total redundant flags         : ", IntToStr(t.RedundantFlags)});
  ConsoleLine({"* Total duplicate flags         : ", IntToStr(t.DuplicateFlags)});
  ConsoleLine({"* Total case conversions        : ", IntToStr(t.CaseConversions)});
  ConsoleLine({"* Total entries with spaces     : ", IntToStr(t.SpaceEntries)});
  ConsoleLine({"* Total entries with tail commas: ", IntToStr(t.TailCommaEntries)});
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
  if (!argument.Empty()) RunSettings.ControlFile = argument;
  Unchecked(platform::GetCurrentDir(SavedDir), "read", "the current directory");
  ReadControlFile();
  ReadCheckTables();
  TotalCounts = TErrorCounters();
  for (int i = 0; i < RunSettings.SegmentCount; ++i) {
    const TSegmentEntry& entry = RunSettings.Segments[i];
    ProcessSegment(RunSettings.Inbound, entry.SegmentFile, entry.ReportFile, entry.Node);
  }
  RunClosingCommand();
  FinalReport();
  return 0;
}
