// Flag patterns: whether a pattern of a check table accepts a flag, and
// the letters matching up-cases on the way, kept as the flag memo's
// verdict on the flag's text. What is public of them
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

// The verdict on the text of entry slot of memo, made by matching against
// p (the ordinary flags' patterns when ordinary, else the user flags'),
// kept in the entry: accepted or not, the letters up-cased and the entry
// of the text after that, and for ordinary flags the first REDUNDANT pair
// the text heads and its id as a redundant flag. Ordinary flags that no
// pattern accepts may still be combined ones; only they can head a
// REDUNDANT pair. Once per new text: out of line.
void Classify(TFlagMemo& memo, std::size_t slot, const TPatterns& p, const TCheckTables& tables,
              bool ordinary);
