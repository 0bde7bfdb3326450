// Segment processing: one FILE entry located, checked line by line,
// rewritten with a header line and the nodelist CRC, reported, and followed
// by its notification command.
#pragma once

#include <cstdint>
#include <string_view>

#include "run/run.h"
#include "text/text.h"

// Eleven counters, in this order; the summary and the final report print
// SpaceEntries before TailCommaEntries.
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
};

extern TErrorCounters SegmentCounts;  // the segment being processed
extern TErrorCounters TotalCounts;    // all completed segments

// Zone and net in force while a segment's lines are checked.
extern std::int32_t CurrentZone;
extern std::int32_t CurrentNet;

// The report file of the segment being processed; the checkers write the
// report form of their messages to it.
extern TextFile ReportText;

// Checks one FILE entry: locate, check every line, rewrite (unless NOTOUCH),
// report, add to TotalCounts, notify. A run that ends early changes nothing
// of the totals.
void ProcessSegment(Str255 inbound, Str13 segmentFile, Str13 reportFile,
                    Str24 node);

// ---- Locating ----------------------------------------------------------------

// path unchanged when empty or ending in the directory separator, else with
// the separator appended.
Str255 AddBackslash(std::string_view path);

// The path of the segment to process for the entry's file name in the
// inbound directory (empty or ending in the separator), unpacking an archive
// first with the UNCOMPRESS command where the name asks for it; empty when
// there is nothing to process. A failed unpacking keeps the archive, says so
// on the console and gives the empty path.
Str255 LocateSegmentFile(std::string_view inbound, std::string_view segmentFile);

// command with the first occurrence of placeholder, found without regard to
// a-z case, replaced by value; the rest keeps its letter case. Cut to 255.
Str255 ReplacePlaceholder(std::string_view command, std::string_view placeholder,
                          std::string_view value);

// ---- Header line and CRC -------------------------------------------------------

std::int32_t DateToDayCount(std::int32_t year, std::int32_t month, std::int32_t day);
void DayCountToDate(std::int32_t count, std::int32_t& year, std::int32_t& month,
                    std::int32_t& day);
// Date text and day number of the first Friday strictly after the given day.
void NodelistDateAfter(const platform::LocalDate& today, Str18& date, Str3& dayNumber);
// The same for today's local date.
void BuildNodelistDate(Str18& date, Str3& dayNumber);
// ";A Fidonet Nodelist for Friday, <date> -- Day number <day> : 00000"
Str255 NodelistHeaderLine(std::string_view date, std::string_view dayNumber);
// CRC-16/XMODEM, one byte at a time.
std::uint16_t UpdateCrc16(std::uint8_t byte, std::uint16_t crc);
// Five decimal digits with leading zeros.
Str5 CrcText(std::uint16_t crc);

// ---- Commands ------------------------------------------------------------------

// Runs NOTIFY or NOERR for the segment just completed (by SegmentCounts).
void RunNotification(std::string_view node, std::string_view reportFile);
// Runs EXECUTE once when a segment was completed.
void RunClosingCommand();
