// The findings of flags that no pattern accepts: "invalid flag" pairs, the
// one pair whose console and report forms differ beyond their lead (the
// console quotes the flag). They are the commonest findings of a list, so
// they are written with the fixed parts of their lines made once per
// entry. Out of line, both: the flag loops that call them stay short, and
// most fields have no invalid flag.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "check/check.h"

// A flag of a field: where it stands in the field's text. No default
// values: the quick look keeps arrays of them, written before read.
struct TFlagPlace {
  std::uint8_t pos;
  std::uint8_t len;
  std::string_view In(const char* text) const { return {text + pos, len}; }
};

// One invalid flag of the entry of node.
void ReportInvalidFlag(std::string_view flag, std::string_view node, TSegmentState& state);

// The count flags at invalid in text, in that order. text is a padded field
// (TPadded, memo.h): each flag can be read eight characters beyond its
// end.
void ReportInvalidFlags(const TFlagPlace* invalid, std::size_t count, const char* text,
                        std::string_view node, TSegmentState& state);
