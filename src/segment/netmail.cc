// The findings of a segment as FidoNet netmail: FTS-0001 stored messages
// written into the netmail area that the coordinator's tosser exports.
#include "segment/segment.h"

#include "io/io.h"

namespace {

constexpr std::size_t kHeaderSize = 190;
// Many mail programs and editors still keep a message in 64 KiB.
constexpr std::size_t kPartText = 60000;
// Header, kludges (each under 60 bytes), text and the closing NUL.
constexpr std::size_t kMessageSize = kHeaderSize + 512 + kPartText + 1;
constexpr std::uint16_t kPrivate = 0x0001;
constexpr std::uint16_t kLocal = 0x0100;
// Field sizes of the header, the closing NUL included.
constexpr std::size_t kNameField = 36, kSubjectField = 72, kDateField = 20;
// How many taken names are passed over before the area counts as full.
constexpr int kMaxCollisions = 10000;

// One message as it goes to the disk.
class TMessage {
 public:
  explicit TMessage(char* data) : data_(data) {}
  void Clear() { used_ = 0; }
  void Add(std::string_view text) {
    std::size_t n = text.size() < kMessageSize - used_ ? text.size() : kMessageSize - used_;
    std::memcpy(data_ + used_, text.data(), n);
    used_ += n;
  }
  void Byte(char c) { Add({&c, 1}); }
  // A field of the header: the text cut to size - 1 and NUL-padded.
  void Field(std::string_view text, std::size_t size) {
    if (text.size() > size - 1) text = text.substr(0, size - 1);
    Add(text);
    for (std::size_t i = text.size(); i < size; ++i) Byte('\0');
  }
  void Word(std::uint16_t value) {
    Byte(static_cast<char>(value & 0xFF));
    Byte(static_cast<char>(value >> 8));
  }
  // A line of text: a NUL would end the message early and a ^A would turn
  // the line into a kludge, and the text holds what nodes sent.
  void TextLine(std::string_view line) {
    for (char c : line) Byte(c == '\0' || c == '\x01' ? ' ' : c);
    Byte('\r');
  }
  std::string_view View() const { return {data_, used_}; }

 private:
  char* data_;
  std::size_t used_ = 0;
};

// A name from a segment fit for a header field: blanks for underscores and
// control characters, cut to the field.
Str35 HeaderName(std::string_view name) {
  Str35 out;
  for (char c : name.substr(0, Str35::kCapacity))
    out += (c == '_' || static_cast<unsigned char>(c) < 0x20) ? ' ' : c;
  return out;
}

// The sysop of the segment's first entry line when that line is the
// node's own Zone, Region or Host line, else "Coordinator".
Str35 Addressee(std::string_view segmentPath, const TFidoAddress& node, TextFile& input) {
  Str35 coordinator("Coordinator");
  if (OpenRegularText(input, segmentPath) != 0) return coordinator;
  Str255 line;
  bool found = false;
  while (!found && !AtEnd(input)) {
    if (ReadLine(input, line) != 0) break;
    std::string_view v = line.View();
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    found = !v.empty() && v.front() != ';';
  }
  CloseText(input);
  if (!found) return coordinator;
  std::string_view fields[5];
  std::string_view rest = line.View();
  for (std::string_view& field : fields) {
    std::size_t comma = rest.find(',');
    field = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  std::int32_t number = 0;
  if (!TryStrToInt(fields[1], number) || node.Node != 0 || node.Point != 0) return coordinator;
  bool own = false;
  if (EqualIgnoringCase(fields[0], "Zone"))
    own = number == node.Zone && number == node.Net;
  else if (EqualIgnoringCase(fields[0], "Region") || EqualIgnoringCase(fields[0], "Host"))
    own = number == node.Net;
  if (!own || fields[4].empty()) return coordinator;
  return HeaderName(fields[4]);
}

// "DD Mon YY  HH:MM:SS", as FTS-0001 writes the date.
Str25 MessageDate(const platform::LocalTime& t) {
  static constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  auto two = [](std::int32_t n) {
    char d[2] = {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
    return Str3(std::string_view(d, 2));
  };
  Str25 date(two(t.date.day).View());
  date += " ";
  date += kMonths[(t.date.month - 1) % 12];
  date += " ";
  date += two(t.date.year % 100);
  date += "  ";
  date += two(t.hour);
  date += ":";
  date += two(t.minute);
  date += ":";
  date += two(t.second);
  return date;
}

// The serial of a MSGID: seconds since 2000 by the local clock, and one
// more than the last of this run, so a run's messages never share one and
// a later run's follow them.
std::uint32_t NextSerial(const platform::LocalTime& t) {
  static std::uint32_t last = 0;
  std::int64_t days = DateToDayCount(t.date.year, t.date.month, t.date.day) -
                      DateToDayCount(2000, 1, 1);
  std::int64_t seconds = days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
  std::uint32_t serial = static_cast<std::uint32_t>(seconds);
  if (serial <= last) serial = last + 1;
  last = serial;
  return serial;
}

Str11 Hex8(std::uint32_t value) {
  char digits[8];
  for (int i = 7; i >= 0; --i, value >>= 4) digits[i] = "0123456789abcdef"[value & 0xF];
  return Str11(std::string_view(digits, 8));
}

// The highest message number of the area.
struct TNumbering {
  std::uint32_t highest = 0;
};

void NoteNumber(void* context, std::string_view name, const platform::FileInfo&) {
  std::string_view ext = platform::MessageFileExtension();
  if (name.size() <= ext.size() || name.size() > ext.size() + 9) return;
  if (!EqualIgnoringCase(name.substr(name.size() - ext.size()), ext)) return;
  std::uint32_t n = 0;
  for (char c : name.substr(0, name.size() - ext.size())) {
    if (c < '0' || c > '9') return;
    n = n * 10 + static_cast<std::uint32_t>(c - '0');
  }
  auto& numbering = *static_cast<TNumbering*>(context);
  if (n > numbering.highest) numbering.highest = n;
}

Str255 MessagePath(std::string_view dir, std::uint32_t number) {
  Str255 path = AddBackslash(dir);
  path += IntToStr(static_cast<std::int32_t>(number));
  path += platform::MessageFileExtension();
  return path;
}

// Writes message completely under a temporary name in dir, then puts it at
// the first free number from number on, never over a message of another
// run; number gets the one taken. 0 or the error number.
std::int32_t StoreMessage(std::string_view dir, std::string_view message, std::uint32_t& number,
                          Str255& path) {
  platform::FileHandle file = platform::kNoFile;
  Str255 temp;
  std::int32_t err = platform::CreateTemp(dir, "netmail", file, temp);
  if (err != 0) return err;
  err = platform::Write(file, message.data(), message.size());
  if (err == 0) err = platform::SyncFile(file);
  // CreateTemp's file is private; a tosser may run as another user.
  if (err == 0) err = platform::DefaultAccess(file);
  for (int tries = 0; err == 0; ++tries, ++number) {
    path = MessagePath(dir, number);
    std::int32_t placed = platform::PlaceNewFile(temp, path);
    if (placed == 0) break;
    if (placed != platform::kFileExists || tries == kMaxCollisions) err = placed;
  }
  if (err != 0) {
    platform::DiscardTemp(file, temp);
    return err;
  }
  return platform::Close(file);
}

// The report's lines, read twice: once to count the parts, once to write
// them.
struct TReportText {
  TextFile& file;
  std::string_view name;
  std::int32_t Open() { return OpenRegularText(file, name); }
  // The next line into line; false at the end. A read error ends the text
  // early; err keeps it.
  bool Next(Str255& line, std::int32_t& err) {
    if (err != 0 || AtEnd(file)) return false;
    err = ReadLine(file, line);
    return err == 0;
  }
};

struct TNetmailJob {
  const TRunSettings& settings;
  std::string_view node;  // as the FILE line writes it
  TFidoAddress to, from;
  Str35 toName;
  Str255 subject;  // before any "(part k of n)"
  platform::LocalTime now;
};

// Always false, for the caller to hand on.
bool Unable(const TNetmailJob& job, std::int32_t err) {
  ConsoleLine({"! Unable to write netmail to ", job.node, " in ", job.settings.Netmail,
               " - error ", IntToStr(err)});
  LogLine({"unable to write netmail to ", job.node, " in ", job.settings.Netmail, " - error ",
           IntToStr(err)});
  return false;
}

void BeginMessage(TMessage& m, const TNetmailJob& job, int part, int parts) {
  Str255 subject = job.subject;
  if (parts > 1) {
    Str255 suffix(" (part ");
    suffix += IntToStr(part);
    suffix += " of ";
    suffix += IntToStr(parts);
    suffix += ")";
    // The part number must survive the cut to the field.
    std::size_t room = kSubjectField - 1 - suffix.Length();
    if (subject.Length() > room) subject.Truncate(room);
    subject += suffix;
  }
  m.Clear();
  m.Field(job.settings.NetmailFromName, kNameField);
  m.Field(job.toName, kNameField);
  m.Field(subject, kSubjectField);
  m.Field(MessageDate(job.now), kDateField);
  m.Word(0);  // times read
  m.Word(job.to.Node);
  m.Word(job.from.Node);
  m.Word(0);  // cost
  m.Word(job.from.Net);
  m.Word(job.to.Net);
  m.Word(job.to.Zone);
  m.Word(job.from.Zone);
  m.Word(job.to.Point);
  m.Word(job.from.Point);
  m.Word(0);  // reply to
  m.Word(kPrivate | kLocal);
  m.Word(0);  // next reply
  const TFidoAddress& t = job.to;
  const TFidoAddress& f = job.from;
  m.Add("\x01INTL ");
  m.Add(FidoAddressText({t.Zone, t.Net, t.Node, 0}));
  m.Add(" ");
  m.Add(FidoAddressText({f.Zone, f.Net, f.Node, 0}));
  m.Byte('\r');
  if (f.Point != 0) {
    m.Add("\x01" "FMPT ");
    m.Add(IntToStr(f.Point));
    m.Byte('\r');
  }
  if (t.Point != 0) {
    m.Add("\x01TOPT ");
    m.Add(IntToStr(t.Point));
    m.Byte('\r');
  }
  m.Add("\x01MSGID: ");
  m.Add(FidoAddressText(f));
  m.Add(" ");
  m.Add(Hex8(NextSerial(job.now)));
  m.Byte('\r');
  m.Add("\x01PID: ListWard ");
  m.Add(kVersion);
  m.Byte('\r');
  m.Add("\x01" "CHRS: CP437 2\r");
}

// Puts one finished message in place and says where; false after the
// console line of a failure.
bool FinishMessage(TMessage& m, const TNetmailJob& job, std::uint32_t& number) {
  m.Byte('\0');
  Str255 path;
  if (std::int32_t err = StoreMessage(job.settings.Netmail, m.View(), number, path); err != 0)
    return Unable(job, err);
  ConsoleLine({"# Netmail to ", job.node, " written as ", path});
  LogLine({"netmail to ", job.node, " written as ", path});
  ++number;
  return true;
}

}  // namespace

bool WriteNetmail(const TRunSettings& settings, const TErrorCounters& counts,
                  const TSegmentEntry& entry, std::string_view segmentPath,
                  std::string_view reportFile) {
  if (settings.Netmail.Empty()) return true;
  const std::int64_t errors = SegmentErrors(counts);
  if (errors == 0 && settings.NetmailFor != TNetmailFor::All) return true;
  TNetmailJob job{settings, entry.Node, {}, {}, {}, {}, platform::Now()};
  if (settings.DryRun) {
    ConsoleLine({"# Dry run: would write netmail to ", job.node, " in ", settings.Netmail});
    LogLine({"would write netmail to ", job.node, " in ", settings.Netmail});
    return true;
  }
  const std::uint16_t zone = settings.Zone > 0 && settings.Zone <= 65535
                                 ? static_cast<std::uint16_t>(settings.Zone) : 0;
  if (!ParseFidoAddress(entry.Node, zone, job.to)) return Unable(job, platform::kInvalidParameter);
  if (settings.NetmailFromSet)
    job.from = settings.NetmailFrom;
  else
    job.from = {zone, static_cast<std::uint16_t>(settings.Net), 0, 0};

  // Each holds 64 KiB or so: static, off the stack, as the program
  // allocates nothing on the heap.
  static TextFile input;
  static char buffer[kMessageSize];
  job.toName = Addressee(segmentPath, job.to, input);
  std::string_view dir, name;
  platform::SplitDirectory(segmentPath, dir, name);
  job.subject = "Nodelist segment ";
  job.subject += name;
  job.subject += ": ";
  if (errors == 0) {
    job.subject += "no errors";
  } else {
    job.subject += IntToStr(static_cast<std::int32_t>(errors < 2147483647 ? errors : 2147483647));
    job.subject += " errors";
  }

  TNumbering numbering;
  if (std::int32_t err = platform::ListEntries(settings.Netmail, NoteNumber, &numbering);
      err != 0)
    return Unable(job, err);
  // 1.msg is by custom the area's high-water mark, which tossers keep.
  std::uint32_t number = numbering.highest < 2 ? 2 : numbering.highest + 1;
  // Temporary files that killed runs left here are not removed: another
  // run may have just created its own, not yet locked, and a tosser passes
  // over a name that does not end in the message extension.

  // The parts are split at line ends, the same way in both passes.
  TReportText report{input, reportFile};
  Str255 line;
  std::int32_t err = report.Open();
  int parts = 1;
  std::size_t size = 0;
  while (err == 0 && report.Next(line, err)) {
    if (size > 0 && size + line.Length() + 1 > kPartText) {
      ++parts;
      size = 0;
    }
    size += line.Length() + 1;
  }
  CloseText(input);
  if (err == 0) err = report.Open();
  if (err != 0) return Unable(job, err);
  TMessage message(buffer);
  int part = 1;
  size = 0;
  bool stored = true;
  BeginMessage(message, job, part, parts);
  while (report.Next(line, err)) {
    if (size > 0 && size + line.Length() + 1 > kPartText) {
      stored = FinishMessage(message, job, number);
      if (!stored) break;
      BeginMessage(message, job, ++part, parts);
      size = 0;
    }
    message.TextLine(line);
    size += line.Length() + 1;
  }
  CloseText(input);
  if (err != 0) return Unable(job, err);
  return stored && FinishMessage(message, job, number);
}
