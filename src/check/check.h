// Entry and flags checks: every finding on one entry line repaired or
// reported, with its message pair (console, then report file) and counter.
#pragma once

#include <initializer_list>
#include <string_view>

#include "text/text.h"

// The line to write in place of an entry line, or the empty text when the
// entry is removed. Reads and changes CurrentZone and CurrentNet, counts in
// SegmentCounts, writes messages to the console and ReportText.
Str255 CheckEntry(Str255 line);

// False for an invalid phone (the empty one included); a valid unpublished
// one, in any letter case, is rewritten as "-Unpublished-".
bool CheckPhoneNumber(Str255& phone);

// First letter a-z upper-cased, bit 5 set on every following character.
Str255 Capitalise(std::string_view text);

// The flags field (empty or beginning with a comma) converted, tested and
// rebuilt; nodeText only goes into messages.
Str255 CheckFlags(Str255 field, Str25 nodeText);

// One finding as its pair of lines: on the console consoleMark ("# ", or
// "= " for a remark) followed by the parts, in ReportText one blank followed
// by the same parts. Both writes are unchecked.
void WriteFinding(std::string_view consoleMark,
                  std::initializer_list<std::string_view> parts);

// Whether flag matches pattern; letters of flag compared with ordinary
// pattern characters are upper-cased, each change counted as a case
// conversion.
bool MatchFlag(TFlag& flag, const TFlag& pattern);
