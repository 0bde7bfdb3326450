#include "run/run.h"
#include "tables/tables.h"

TCheckTables CheckTables;

namespace {

[[noreturn]] void TableFileFails(std::string_view what) {
  ConsoleLine({"! ", what, " ", RunSettings.TabFile, " - exiting..."});
  platform::Exit(1);
}

// Appends every remaining word of rest, upper-cased, to a table of 200.
void AppendWords(Str255& rest, TFlag* table, std::uint8_t& count,
                 std::string_view kind) {
  while (!rest.Empty()) {
    Str255 word = CutWord(rest);
    if (count == kMaxTableEntries) {
      ConsoleLine({"! More than 200 ", kind, " specified in TAB, ignoring the rest..."});
      return;
    }
    table[count++] = UpStr(word);
  }
}

void ApplyLine(Str255 line) {
  TCheckTables& t = CheckTables;
  Str255 keyword = UpStr(CutWord(line));
  if (keyword == "BAUDDEFAULT") {
    t.BaudDefault = StrToInt(CutWord(line));
  } else if (keyword == "BAUDRATE") {
    while (!line.Empty()) {
      if (t.BaudRateCount == kMaxBaudRates) {
        ConsoleLine("! More than 12 baudrates specified in TAB, ignoring the rest...");
        return;
      }
      t.BaudRates[t.BaudRateCount++] = StrToInt(CutWord(line));
    }
  } else if (keyword == "FLAGS") {
    AppendWords(line, t.ValidFlags, t.ValidFlagCount, "flags");
  } else if (keyword == "CFLAGS") {
    AppendWords(line, t.CFlags, t.CFlagCount, "combined flags");
  } else if (keyword == "USER") {
    AppendWords(line, t.ValidUserFlags, t.ValidUserFlagCount, "user flags");
  } else if (keyword == "CONVERT") {
    while (!line.Empty()) {
      if (t.ConversionCount == kMaxTableEntries) {
        ConsoleLine("! More than 200 conversions specified in TAB, ignoring the rest...");
        return;
      }
      TConversion& c = t.Conversions[t.ConversionCount++];
      c.FromText = UpStr(CutWord(line));
      c.ToText = UpStr(CutWord(line));
    }
  } else if (keyword == "REDUNDANT") {
    TFlag flag = UpStr(CutWord(line));
    while (!line.Empty()) {
      if (t.RedundancyCount == kMaxTableEntries) {
        ConsoleLine("! More than 200 redundancies specified in TAB, ignoring the rest...");
        return;
      }
      TRedundancy& r = t.Redundancies[t.RedundancyCount++];
      r.Flag = flag;
      r.RedundantFlag = UpStr(CutWord(line));
    }
  } else if (keyword == "DELENTRY") {
    while (!line.Empty()) {
      if (t.DelEntryCount == kMaxDelEntries) {
        ConsoleLine("! More than 20 names to kill specified in TAB, ignoring the rest...");
        return;
      }
      t.DelEntries[t.DelEntryCount++] = CutWord(line);
    }
  }
}

}  // namespace

void ReadCheckTables() {
  CheckTables = TCheckTables();
  CheckTables.BaudDefault = 9600;
  TextFile file;
  if (CheckIoResult(OpenText(file, RunSettings.TabFile)) != 0) TableFileFails("Unable to open");
  while (!AtEnd(file)) {
    Str255 line;
    if (CheckIoResult(ReadLine(file, line)) != 0) TableFileFails("Error reading");
    if (!line.Empty() && line[0] != ';') ApplyLine(line);
  }
  MustClose(file);
}
