// Entry and flags checks: every finding on one entry line repaired or
// reported, with its message pair (console, then report file) and counter.
// The checks work only on what they are given: the line, the check tables
// and the state of the segment being checked; where the findings end up is
// the caller's business.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <span>
#include <string_view>

#include "tables/tables.h"
#include "text/text.h"

// Eleven counters, in this order, and the structure errors, which only a
// table with STRUCTURE shows.
struct TErrorCounters {
  std::int32_t PrefixErrors = 0;
  std::int32_t PvtPhoneErrors = 0;
  std::int32_t PhoneErrors = 0;
  std::int32_t BaudErrors = 0;
  std::int32_t FlagErrors = 0;
  std::int32_t UserFlagErrors = 0;
  std::int32_t RedundantFlags = 0;
  std::int32_t DuplicateFlags = 0;
  std::int32_t CaseConversions = 0;
  std::int32_t TailCommaEntries = 0;
  std::int32_t SpaceEntries = 0;
  std::int32_t StructureErrors = 0;
};

// How the counters are printed: the segment summary's label (after "> " on
// the console, one blank in the report) and the final report's label, in
// the order both print them (spaces before tail commas).
struct TCounterRow {
  std::string_view SummaryLabel;
  std::string_view TotalLabel;
  std::int32_t TErrorCounters::*Counter;
};

inline constexpr TCounterRow kCounterRows[] = {
    {"Prefix errors           : ", "* Total prefix errors           : ", &TErrorCounters::PrefixErrors},
    {"Pvt/phone errors        : ", "* Total pvt/phone errors        : ", &TErrorCounters::PvtPhoneErrors},
    {"Phonenumber errors      : ", "* Total phonenumber errors      : ", &TErrorCounters::PhoneErrors},
    {"Baudrate errors         : ", "* Total baudrate errors         : ", &TErrorCounters::BaudErrors},
    {"Flag errors             : ", "* Total flag errors             : ", &TErrorCounters::FlagErrors},
    {"User flag errors        : ", "* Total user flag errors        : ", &TErrorCounters::UserFlagErrors},
    {"Redundant flags         : ", "* Total redundant flags         : ", &TErrorCounters::RedundantFlags},
    {"Duplicate flags         : ", "* Total duplicate flags         : ", &TErrorCounters::DuplicateFlags},
    {"Case conversions        : ", "* Total case conversions        : ", &TErrorCounters::CaseConversions},
    {"Entries with spaces     : ", "* Total entries with spaces     : ", &TErrorCounters::SpaceEntries},
    {"Entries with tail commas: ", "* Total entries with tail commas: ", &TErrorCounters::TailCommaEntries},
    {"Structure errors        : ", "* Total structure errors        : ", &TErrorCounters::StructureErrors},
};

// The rows the summary and the final report print: the last one only when
// the check table asks for the structure checks, so that output without
// them stays as it always was.
inline std::span<const TCounterRow> ShownCounterRows(const TCheckTables& tables) {
  return std::span<const TCounterRow>(kCounterRows).first(std::size(kCounterRows) -
                                                          (tables.Structure ? 0 : 1));
}

// Adds every counter of from to the same counter of to.
inline void AddCounts(TErrorCounters& to, const TErrorCounters& from) {
  for (const TCounterRow& row : kCounterRows) to.*row.Counter += from.*row.Counter;
}

// Where findings go. The segment run writes them to the console and the
// report file; tests collect them.
class TFindingSink {
 public:
  // One finding as its two lines, without line ends: the console form
  // (beginning "# ", or "= " for a remark) and the report form (beginning
  // with one blank).
  virtual void Finding(std::string_view consoleLine, std::string_view reportLine) = 0;

  // Many findings at once (an entry with a hundred invalid flags): the
  // lines of each form one after another, each ended as LineEnds() says.
  // Unless a sink takes such text whole, each pair goes through Finding.
  struct TLineEnds {
    std::string_view console = "\n", report = "\n";
  };
  virtual TLineEnds LineEnds() const { return {}; }
  virtual void Findings(std::string_view consoleLines, std::string_view reportLines);

 protected:
  ~TFindingSink() = default;
};

// Node, net, region and zone numbers run from 1 to this.
inline constexpr std::int32_t kMaxNodeNumber = 32767;

// What a segment is, as its first entry line says, for the structure
// checks: the level of a Zone, Region or Host line, Other for any other
// line, NotYet before the first.
enum class TSegmentLevel : std::uint8_t { NotYet, Zone, Region, Net, Other };

// What the checks of one segment read and change from line to line.
struct TSegmentState {
  TErrorCounters Counts;
  // Zone and net in force: set from the control file at the start of the
  // segment, changed by Zone, Region and Host lines.
  std::int32_t CurrentZone = 0;
  std::int32_t CurrentNet = 0;
  // Whether the last Zone, Region or Host line was a Zone or Region line:
  // the entries after it are listed directly under their zone or region,
  // where a Pvt entry has no net to be private in.
  bool OutsideNet = false;
  TSegmentLevel Level = TSegmentLevel::NotYet;
  // The node numbers noted for the duplicate check since the last Zone,
  // Region or Host line: one bit for each number a net can hold, of which
  // only the first NotedWords words can be set.
  std::uint64_t NotedNumbers[(kMaxNodeNumber + 1) / 64] = {};
  std::uint32_t NotedWords = 0;
  TFindingSink* Findings = nullptr;
  // For tests only: every flags field goes the whole way (see CheckFlags),
  // never through the clean-field memory or the quick look, so that a test
  // can check a field both ways and demand the same line, findings and
  // counts. The program never sets it; it costs one branch per field.
  bool WholeWayOnly = false;
};

// The line to write in place of an entry line, or the empty text when the
// entry is removed. Reports to state.Findings and counts in state.Counts.
Str255 CheckEntry(std::string_view line, TSegmentState& state, const TCheckTables& tables);
// The same without a copy of a line that stays as it is: the view is line
// itself (its first 255 characters) or text held in spare, which a rebuilt
// line is written to and which line must not lie in. Valid while both are.
std::string_view CheckEntry(std::string_view line, Str255& spare, TSegmentState& state,
                            const TCheckTables& tables);

// Where the commas that end the seven fields in front of the flags stand
// (Count of them, up to seven: fewer when the line has fewer, the places
// after them then holding the length of the line), and whether the line
// holds anywhere a byte outside "!" to "~": a blank (space or tab), another
// control character, DEL or a byte above 127.
struct TFieldCommas {
  std::uint32_t At[7];
  int Count;
  bool Unusual;
};
TFieldCommas FindFieldCommas(std::string_view line);

// First letter a-z upper-cased, bit 5 set on every following character.
Str255 Capitalise(std::string_view text);

// The flags field (empty or beginning with a comma) converted, tested and
// rebuilt; nodeText only goes into messages.
//
// A field is checked in the first of three tiers that can tell it:
// - the clean-field memory: a field that passed unchanged, without a
//   finding or a count, passes again when it comes again, unlooked at;
// - the quick look: the field checked where it stands, each piece looked up
//   once in the memo of flag verdicts, when no piece needs its letters
//   up-cased or converted, no valid flag comes twice and the field holds no
//   empty piece; it reports what it finds in the whole way's order;
// - the whole way: the field converted, taken apart into flag lists,
//   tested, cleared of redundant and duplicate flags and rebuilt. It is
//   exact for every field; the quick look gives up (changing nothing) on
//   whatever it cannot tell.
// The quick look repeats rules of the whole way (report order, invalid
// flags, REDUNDANT pairs, the marker) instead of sharing their code:
// most fields need none of what the whole way builds (flag lists, chains
// of copies, a rebuilt text), and each case the quick look took over from
// it (invalid flags, REDUNDANT pairs, a marker with text of its own) saved
// some 4% of the instructions per entry of a whole run, while folding the
// two into one body was measured slower.
// What holds the two bodies to one set of rules is a test: with
// TSegmentState::WholeWayOnly the tests check every field both ways and
// compare.
Str255 CheckFlags(std::string_view field, std::string_view nodeText, TSegmentState& state,
                  const TCheckTables& tables);
// The same without a copy of a field that passes as it stands (most do):
// true then, and checked is left as it was; false when checked holds the
// field as the check made it (which may still spell the same).
bool CheckFlags(std::string_view field, std::string_view nodeText, TSegmentState& state,
                const TCheckTables& tables, Str255& checked);

// One finding as its pair of lines: on the console consoleMark ("# ", or
// "= " for a remark) followed by the parts, in the report one blank followed
// by the same parts.
void WriteFinding(TSegmentState& state, std::string_view consoleMark,
                  std::initializer_list<std::string_view> parts);

// What matching a flag against a pattern found. Nothing is changed: the
// caller upper-cases the letters of the first Compared positions that stand
// against ordinary pattern characters (UpCaseCompared), which is what
// Conversions counts.
struct TFlagMatch {
  bool Match = false;
  std::size_t Compared = 0;
  std::int32_t Conversions = 0;
};
TFlagMatch MatchFlag(std::string_view flag, std::string_view pattern);
// Applies the case conversions of a match to flag (of the same length as
// the flag matched).
void UpCaseCompared(char* flag, std::string_view pattern, std::size_t compared);
