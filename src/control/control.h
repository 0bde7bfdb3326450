// The control file: its settings and their reader, below the segment work
// that uses them and the main sequence that reads them.
#pragma once

#include <cstdint>
#include <string_view>

#include "text/text.h"

inline constexpr std::string_view kVersion = "2.15";

// ---- Settings of the control file ----------------------------------------

struct TSegmentEntry {
  Str255 SegmentFile;  // file name or pattern, as written
  Str255 ReportFile;   // never empty after reading
  Str24 Node;          // only stands in for %NODE%
};

inline constexpr int kMaxSegments = 200;

// The archive kinds known by their first bytes, as UNPACK names them.
enum TArchiveKind : int { kZip, kArc, kArj, kLha, kRar, k7z, kGzip, kBzip2, kXz, kZstd };
inline constexpr int kArchiveKindCount = kZstd + 1;
inline constexpr std::string_view kArchiveKinds[kArchiveKindCount] = {
    "ZIP", "ARC", "ARJ", "LHA", "RAR", "7Z", "GZIP", "BZIP2", "XZ", "ZSTD"};

// A FidoNet address, zone:net/node.point; point 0 is the node itself.
struct TFidoAddress {
  std::uint16_t Zone = 0, Net = 0, Node = 0, Point = 0;
};
// Reads "zone:net/node" with an optional ".point", each number 0 to 65535
// and nothing else around it; without "zone:" the zone is defaultZone when
// that is not 0, else the text is no address. False when it is none.
bool ParseFidoAddress(std::string_view text, std::uint16_t defaultZone, TFidoAddress& address);
// "zone:net/node", and ".point" when there is one.
Str25 FidoAddressText(const TFidoAddress& address);

// Which segments get a netmail message: those whose errors choose NOTIFY,
// or all of them (a clean one gets a receipt).
enum class TNetmailFor : std::uint8_t { Errors, All };

struct TRunSettings {
  Str255 ControlFile;
  Str255 CmtFile;
  Str255 TabFile;
  std::int32_t Zone = 0;
  std::int32_t Net = 0;
  TSegmentEntry Segments[kMaxSegments];  // slots 1..SegmentCount are [0..]
  std::uint8_t SegmentCount = 0;
  Str255 Inbound;  // empty or ending in the directory separator
  Str255 InboundWritten;  // as the INBOUND line gives it, for messages
  Str255 NotifyPath;
  Str255 Notify;
  Str255 NoErr;
  Str255 Uncompress;
  // UNPACK <kind> <command>, by the index in kArchiveKinds; an empty one
  // leaves that kind to Uncompress.
  Str255 Unpack[kArchiveKindCount];
  Str255 ExecutePath;
  Str255 Execute;
  // NETMAIL <directory> [ERRORS|ALL]: the netmail area (empty: none).
  Str255 Netmail;
  TNetmailFor NetmailFor = TNetmailFor::Errors;
  // NETMAILFROM <address> [<name>]; without it ZONE:NET/0 and "ListWard".
  TFidoAddress NetmailFrom;
  bool NetmailFromSet = false;
  Str35 NetmailFromName;
  Str255 LogFile;  // LOGFILE: the dated run log, relative to the working directory
  // ReadControlFile sets the defaults, true among them. Every member starts
  // as zero bytes, so the record (200 segment entries) takes no room in the
  // program file and no memory until it is written.
  bool Touch = false;
  // SHOWCHANGES: the report shows each changed entry as it was and is.
  bool ShowChanges = false;
  // From the command line: read and check everything, change nothing.
  bool DryRun = false;
};

extern TRunSettings RunSettings;

// Reads the control file named by RunSettings.ControlFile into RunSettings.
// Unknown keywords and values that are not numbers get their console line;
// the mistakes among them are noted for the run to stop on. Ends the program with exit code 1 when the
// file cannot be opened or read. False, after "! <file> looks like a
// nodelist segment, not a control file - exiting..." and with nothing
// read, when no line holds a keyword and some look like nodelist entries:
// the run is to stop at once.
bool ReadControlFile();
