// Flag patterns: whether a pattern of a check table accepts a flag, and
// the letters matching up-cases on the way. What is public of them
// (MatchFlag, UpCaseCompared) is declared in check.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "check/check.h"
#include "tables/tables.h"

// The patterns of one table and their lookup parts.
struct TPatterns {
  const TFlag* all;
  int count;
  const TPatternIndex& index;
};

// Whether a pattern of the table accepts flag, and how many letters
// matching up-cased on the way (see TPatternIndex).
struct TPatternsFound {
  bool accepted = false;
  std::int32_t conversions = 0;
};

// Where the first small letter of text stands; its length when it has none.
std::size_t FirstSmallLetter(std::string_view text);
bool HasSmallLetter(std::string_view text);

// small is where the first small letter of flag stands (FirstSmallLetter).
// upCased is written only where matching up-cases a letter: with no
// conversions, the flag is what it was.
TPatternsFound MatchesAny(std::string_view flag, std::size_t small, const TPatterns& p,
                          char* upCased);

// Each piece, in table order, is cut out once where it first occurs; a
// combined flag is one that nothing is left of (V32BV42B with the pieces
// V32B and V42B, but not V32BV32B).
bool IsCombinedFlag(std::string_view flag, const TCheckTables& tables);
