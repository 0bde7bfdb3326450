// Turning the file name of a FILE entry into the path of one segment file,
// unpacking an archive first where the file found is one.
#include "segment/segment.h"

#include "io/io.h"

namespace {

// ---- What a file is ----------------------------------------------------------

// The archive formats met in FidoNet and beyond, by the first bytes of the
// file, as an index of kArchiveKinds; a shorter file is none of them (-1).
int ArchiveKind(const unsigned char* b, std::size_t n) {
  auto starts = [&](std::size_t at, std::string_view magic) {
    if (n < at + magic.size()) return false;
    for (std::size_t i = 0; i < magic.size(); ++i)
      if (b[at + i] != static_cast<unsigned char>(magic[i])) return false;
    return true;
  };
  if (starts(0, "PK\x03\x04") || starts(0, "PK\x05\x06")) return kZip;
  if (starts(0, "Rar!\x1a\x07")) return kRar;
  if (starts(0, std::string_view("7z\xbc\xaf\x27\x1c", 6))) return k7z;
  if (starts(0, std::string_view("\xfd" "7zXZ\x00", 6))) return kXz;
  if (starts(0, "\x28\xb5\x2f\xfd")) return kZstd;
  if (starts(0, "\x1f\x8b")) return kGzip;
  if (starts(0, "BZh")) return kBzip2;
  if (starts(0, "\x60\xea")) return kArj;
  if (n >= 7 && b[2] == '-' && b[3] == 'l' && (b[4] == 'h' || b[4] == 'z') && b[6] == '-')
    return kLha;
  // ARC: a mark, a method of 1 to 11 and the stored name, which ends at a NUL
  // or with the bytes read.
  if (n >= 3 && b[0] == 0x1a && b[1] >= 1 && b[1] <= 11) {
    std::size_t i = 2;
    while (i < n && b[i] > 0x20 && b[i] < 0x7f) ++i;
    if (i > 2 && (i == n || b[i] == 0)) return kArc;
  }
  return -1;
}

// A line of a nodelist difference file's edit script: A, C or D and a
// number, alone on the line.
bool IsDiffCommand(const Str255& line) {
  std::size_t end = line.Length();
  while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
  if (end < 2 || (line[0] != 'A' && line[0] != 'C' && line[0] != 'D')) return false;
  for (std::size_t i = 1; i < end; ++i)
    if (line[i] < '0' || line[i] > '9') return false;
  return true;
}

bool IsBlank(std::string_view line) {
  for (char c : line)
    if (c != ' ') return false;
  return true;
}

}  // namespace

int ArchiveKindOf(std::string_view path) {
  platform::FileHandle handle;
  if (platform::OpenRead(path, handle, /*regularOnly=*/true) != 0) return -1;
  unsigned char head[16];
  std::size_t n = 0, got = 0;
  while (n < sizeof head &&
         platform::Read(handle, reinterpret_cast<char*>(head) + n, sizeof head - n, got) == 0 &&
         got > 0)
    n += got;
  platform::Close(handle);
  return ArchiveKind(head, n);
}

std::string_view ArchiveKindName(int kind) {
  // As the console has always named them.
  static constexpr std::string_view kNames[kArchiveKindCount] = {
      "ZIP", "ARC", "ARJ", "LHA", "RAR", "7z", "gzip", "bzip2", "xz", "zstd"};
  return kind >= 0 && kind < kArchiveKindCount ? kNames[kind] : "unknown";
}

bool IsDifferenceFile(std::string_view path) {
  // A 64 KiB buffer: static, off the stack, with no heap.
  static TextFile probe;
  if (OpenRegularText(probe, path) != 0) return false;
  bool diff = false;
  Str255 line;
  while (!AtEnd(probe) && ReadLine(probe, line) == 0) {
    if (IsBlank(line) || line[0] == ';') continue;
    diff = IsDiffCommand(line);
    break;
  }
  CloseText(probe);
  return diff;
}

std::string_view UnpackCommand(const TRunSettings& settings, int kind) {
  if (kind >= 0 && kind < kArchiveKindCount && !settings.Unpack[kind].Empty())
    return settings.Unpack[kind];
  return settings.Uncompress;
}

// ---- The run's own files -------------------------------------------------------

void FindOwnFiles(const TRunSettings& settings, TOwnFiles& own) {
  own.count = 0;
  own.nameCount = 0;
  auto add = [&](std::string_view path) {
    if (path.empty()) return;
    platform::FileInfo info;
    if (platform::StatPath(path, info) == 0 && info.regular) own.files[own.count++] = info;
    std::string_view dir, base;
    platform::SplitDirectory(path, dir, base);
    if (platform::StatPath(dir.empty() ? std::string_view(".") : dir, info) == 0) {
      own.dirs[own.nameCount] = info;
      own.names[own.nameCount++] = base;
    }
  };
  add(FoundName(settings.ControlFile));
  add(FoundName(settings.TabFile));
  add(FoundName(settings.CmtFile));
  for (int i = 0; i < settings.SegmentCount; ++i) add(settings.Segments[i].ReportFile);
}

Str255 AddBackslash(std::string_view path) {
  Str255 out(path);
  if (!out.Empty() && !platform::IsDirSeparator(out.Last()))
    out += platform::DirSeparator();
  return out;
}

Str255 ReplacePlaceholder(std::string_view command, std::string_view placeholder,
                          std::string_view value) {
  std::size_t at = UpStr(command).Find(placeholder);
  Str255 out(command);
  if (at == Str255::npos) return out;
  out.Truncate(at);
  out += value;
  out += command.substr(at + placeholder.size());
  return out;
}

namespace {

bool IsArchivePattern(const Str255& name) {
  // The character after the first dot, or the first one without a dot; only
  // a capital A marks an archive.
  std::size_t dot = name.Find('.');
  std::size_t tested = dot == Str255::npos ? 0 : dot + 1;
  return name.Find('*') != Str255::npos && tested < name.Length() && name[tested] == 'A';
}

// The pattern of the segment search: the name up to and including its
// first dot, then "*".
Str255 SegmentPattern(const Str255& name) {
  Str255 pattern;
  std::size_t dot = name.Find('.');
  if (dot != Str255::npos) pattern = name.View().substr(0, dot + 1);
  pattern += '*';
  return pattern;
}

}  // namespace

TLocated LocateSegment(const TRunSettings& settings, std::string_view segmentFile,
                       const TOwnFiles& own) {
  TLocated located;
  std::string_view inbound = settings.Inbound;
  Str255 name(segmentFile);
  Str255 found;  // the file's name in the inbound directory
  if (name.Find('*') == Str255::npos) {
    Str255 path = AddBackslash(inbound);
    path += name;
    located.path = FoundName(path);
    std::string_view dir, base;
    platform::SplitDirectory(located.path, dir, base);
    found = base;
  } else {
    const bool archivePattern = IsArchivePattern(name);
    if (archivePattern) {
      Str255 archives = AddBackslash(inbound);
      archives += name;
      if (platform::FindLastFile(archives, found, {}, own.files, own.count) == 0) {
        Str255 path = AddBackslash(inbound);
        path += found;
        UnpackArchiveFound({settings, own, found, ArchiveKindOf(path), SegmentPattern(found), segmentFile},
               located);
        return located;
      }
    }
    // An older archive left beside the unpacked segment also matches, and
    // sorts after it (NET999.A11 after NET999.118): taken as the segment, it
    // would be rewritten line by line and lost.
    Str255 segments = AddBackslash(inbound);
    segments += SegmentPattern(name);
    if (platform::FindLastFile(segments, found, archivePattern ? segmentFile : "", own.files,
                               own.count) != 0)
      return located;
    located.path = AddBackslash(inbound);
    located.path += found;
  }
  located.readPath = located.path;
  // A file that is an archive by its first bytes is unpacked when a command
  // unpacks its kind; otherwise the segment run names it and skips it.
  int kind = ArchiveKindOf(located.path);
  if (kind < 0 || UnpackCommand(settings, kind).empty()) return located;
  located.readPath = located.path = Str255();
  UnpackArchiveFound({settings, own, found, kind, SegmentPattern(found), {}}, located);
  return located;
}

void ReleaseLocated(TLocated& located) {
  if (located.privateDir.Empty()) return;
  std::int32_t err = platform::RemoveTree(located.privateDir);
  if (err != 0) ConsoleLine({"! Unable to remove ", located.privateDir, " - error ", IntToStr(err)});
  platform::ForgetPrivateDir();
  if (located.privateHeld != platform::kNoFile) platform::Close(located.privateHeld);
  located.privateHeld = platform::kNoFile;
  located.privateDir = Str255();
}
