// The check tables: what the entry and flags checkers accept, read once from
// the check-table file.
#pragma once

#include <cstdint>

#include "text/text.h"

struct TConversion {
  TFlag FromText;  // never empty
  TFlag ToText;    // empty: the text is deleted
};

struct TRedundancy {
  TFlag Flag;           // whose presence makes the other redundant
  TFlag RedundantFlag;  // removed beside Flag
};

inline constexpr int kMaxBaudRates = 12;
inline constexpr int kMaxTableEntries = 200;
inline constexpr int kMaxDelEntries = 20;

// Tables are filled from index 0 on and read up to their count, except
// BaudRates, of which all 12 slots are read (slots not filled hold 0).
// Texts are upper case, except the SysOp names of DelEntries.
struct TCheckTables {
  std::int32_t BaudRates[kMaxBaudRates] = {};
  TFlag ValidFlags[kMaxTableEntries];
  TFlag CFlags[kMaxTableEntries];
  TFlag ValidUserFlags[kMaxTableEntries];
  TConversion Conversions[kMaxTableEntries];
  TRedundancy Redundancies[kMaxTableEntries];
  TFlag DelEntries[kMaxDelEntries];
  std::int32_t BaudDefault = 0;
  std::uint8_t BaudRateCount = 0;
  std::uint8_t DelEntryCount = 0;
  std::uint8_t ValidFlagCount = 0;
  std::uint8_t CFlagCount = 0;
  std::uint8_t ValidUserFlagCount = 0;
  std::uint8_t ConversionCount = 0;
  std::uint8_t RedundancyCount = 0;
};

extern TCheckTables CheckTables;

// Reads the check-table file named by the run settings' TabFile into
// CheckTables (starting from BaudDefault 9600 and empty tables). Ends the
// program with exit code 1 when the file cannot be opened or read.
void ReadCheckTables();
