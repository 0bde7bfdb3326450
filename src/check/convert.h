// CONVERT: each pair of a check table replaces the first occurrence of its
// text in a flags field, before the field is taken apart.
#pragma once

#include <string_view>

#include "tables/tables.h"
#include "text/text.h"

// Whether a CONVERT text begins at the comma in front of a flag written as
// text (tables.ConvertAtFlagStarts): the rest of one begins the text.
bool MayConvert(std::string_view text, const TCheckTables& tables);

// Each CONVERT pair in table order replaces the first occurrence of its
// text in the field as the pairs before it left it.
void ApplyConversions(Str255& field, const TCheckTables& tables);
