// Turning the file name of a FILE entry into the path of one segment file,
// unpacking an archive first where the name asks for it.
#include "segment/segment.h"

#include "io/io.h"

namespace {

Str255 CurrentDir() {
  Str255 dir;
  Unchecked(platform::GetCurrentDir(dir), "read", "the current directory");
  return dir;
}

// An archive name goes into a command line as it is, so only names that no
// interpreter reads as anything but one plain word are unpacked: letters,
// digits, ".", "_" and "-", and not "-" first (an option).
bool IsPlainArchiveName(std::string_view name) {
  if (name.empty() || name[0] == '-') return false;
  for (char c : name) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                 (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    if (!plain) return false;
  }
  return true;
}

// Unpacks the last archive matching pattern in the inbound directory and
// deletes it. name becomes the archive's name when there was one. False when
// the segment is to be skipped; the archive is then kept unless only its
// deletion failed.
bool UnpackArchive(std::string_view inbound, std::string_view uncompress,
                   const TOwnFiles& own, Str255& name) {
  Str255 home = CurrentDir();
  Unchecked(platform::ChangeDir(inbound), "change to", inbound);
  Str255 archive;
  if (platform::FindLastFile(name, archive, {}, own.files, own.count) != 0) {
    Unchecked(platform::ChangeDir(home), "change to", home);
    return true;
  }
  name = archive;
  bool unpacked = false;
  platform::FileInfo before, after;
  // An empty command would "succeed" and the deletion would lose the only
  // copy of the segment.
  if (!uncompress.empty() && IsPlainArchiveName(archive) &&
      platform::StatPath(archive, before, false) == 0) {
    Str255 command = ReplacePlaceholder(uncompress, "%FILE%", archive);
    std::int32_t status = 0;
    // Never a program of the inbound directory by a bare name: an archive
    // unpacked there before could have put one in.
    unpacked = platform::RunCommand(platform::GetEnv("COMSPEC"), command, status,
                                    /*searchCurrentDir=*/false) == 0 &&
               status == 0;
    // An archive holding a member of its own name is overwritten by the
    // unpacking: what is there now is the segment, not the archive.
    unpacked = unpacked && platform::StatPath(archive, after, false) == 0 &&
               platform::Unchanged(before, after);
  }
  bool go = false;
  if (!unpacked) {
    ConsoleLine({"! Unable to unpack ", archive, " - archive kept"});
  } else {
    // A console that cannot be written to ends the run before the archive
    // goes.
    Unchecked(platform::ConsoleFlush(), "write", "standard output");
    if (CheckIoResult(platform::Erase(archive)) != 0)
      ConsoleLine({"! Unable to delete ", archive, " - error ", IntToStr(LastIoResult)});
    else
      go = true;
  }
  Unchecked(platform::ChangeDir(home), "change to", home);
  return go;
}

}  // namespace

void FindOwnFiles(const TRunSettings& settings, TOwnFiles& own) {
  own.count = 0;
  auto add = [&](std::string_view path) {
    platform::FileInfo info;
    if (!path.empty() && platform::StatPath(path, info) == 0 && info.regular)
      own.files[own.count++] = info;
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

Str255 LocateSegmentFile(std::string_view inbound, std::string_view segmentFile,
                         std::string_view uncompress, const TOwnFiles& own, bool& reported) {
  reported = false;
  Str255 path = AddBackslash(inbound);
  Str255 name(segmentFile);
  if (name.Find('*') == Str255::npos) {
    path += name;
    return FoundName(path);
  }
  // The character after the first dot, or the first one without a dot; only
  // a capital A marks an archive.
  std::size_t dot = name.Find('.');
  std::size_t tested = dot == Str255::npos ? 0 : dot + 1;
  bool archivePattern = tested < name.Length() && name[tested] == 'A';
  if (archivePattern && !UnpackArchive(inbound, uncompress, own, name)) {
    reported = true;
    return Str255();
  }
  Str255 pattern = path;
  dot = name.Find('.');
  if (dot != Str255::npos) pattern += name.View().substr(0, dot + 1);
  pattern += '*';
  Str255 found;
  // An older archive left beside the unpacked segment also matches, and
  // sorts after it (NET999.A11 after NET999.118): taken as the segment, it
  // would be rewritten line by line and lost.
  if (platform::FindLastFile(pattern, found, archivePattern ? segmentFile : "", own.files,
                             own.count) != 0)
    return Str255();
  path += found;
  return path;
}
