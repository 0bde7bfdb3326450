// The check-table reader on any text: it never crashes, and the tables it
// fills keep the promises of tables/tables.h.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "tables/tables.h"

namespace {

// Set once in LLVMFuzzerInitialize, then reused: each input replaces the last one's file at this
// path.
std::string g_tableFile;
// Too large for the stack of every run.
TCheckTables g_tables;

// Looks at ASCII a to z only: "Cm" has a small letter, while "V32", an empty text and bytes above
// 127 do not.
bool HasSmallLetter(std::string_view text) {
  for (char c : text)
    if (c >= 'a' && c <= 'z') return true;
  return false;
}

// Reads count elements of texts, so the caller must have held count to the table's size first.
void RequireUpperCase(const TFlag* texts, int count) {
  for (int i = 0; i < count; ++i)
    fuzz::Require(!HasSmallLetter(texts[i].View()), "a table text with small letters");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Setup();
  // Must follow Setup, which makes the directory whose name ScratchPath puts in front.
  g_tableFile = fuzz::ScratchPath("FUZZ.TAB");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::WriteFile(g_tableFile, std::string_view(reinterpret_cast<const char*>(data), size));
  // g_tables outlives the run and is not cleared here, so the reader starts on whatever the
  // previous input left.
  ReadCheckTables(g_tableFile, g_tables);

  const TCheckTables& t = g_tables;
  // Comes before the loops because these counts are their bounds: Require aborts on a count too
  // large, before an element past the array is read. A full table, count equal to its maximum,
  // passes.
  fuzz::Require(t.BaudRateCount <= kMaxBaudRates && t.DelEntryCount <= kMaxDelEntries &&
                    t.ValidFlagCount <= kMaxTableEntries && t.CFlagCount <= kMaxTableEntries &&
                    t.ValidUserFlagCount <= kMaxTableEntries &&
                    t.ConversionCount <= kMaxTableEntries &&
                    t.RedundancyCount <= kMaxTableEntries,
                "a table count beyond its table");
  RequireUpperCase(t.ValidFlags, t.ValidFlagCount);
  RequireUpperCase(t.CFlags, t.CFlagCount);
  RequireUpperCase(t.ValidUserFlags, t.ValidUserFlagCount);
  for (int i = 0; i < t.ConversionCount; ++i) {
    const TConversion& c = t.Conversions[i];
    // Only the source text must hold something; an empty ToText passes both checks.
    fuzz::Require(!c.FromText.Empty(), "a conversion from the empty text");
    fuzz::Require(!HasSmallLetter(c.FromText.View()) && !HasSmallLetter(c.ToText.View()),
                  "a conversion with small letters");
  }
  for (int i = 0; i < t.RedundancyCount; ++i) {
    const TRedundancy& r = t.Redundancies[i];
    fuzz::Require(!HasSmallLetter(r.Flag.View()) && !HasSmallLetter(r.RedundantFlag.View()),
                  "a redundancy with small letters");
  }
  return 0;
}
