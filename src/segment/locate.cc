// Turning the file name of a FILE entry into the path of one segment file,
// unpacking an archive first where the name asks for it.
#include "segment/segment.h"

#include <algorithm>
#include <cstring>
#include <utility>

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

// What an unpack command left at the top of its private directory, in
// name order, so that the console says it the same way every time.
struct TUnpacked {
  static constexpr std::size_t kMax = 256;
  Str255 names[kMax];
  platform::FileInfo infos[kMax];
  bool tooLong[kMax];
  std::size_t count = 0;
  std::size_t more = 0;  // entries beyond kMax
};

void CollectEntry(void* context, std::string_view name, const platform::FileInfo& info) {
  auto& list = *static_cast<TUnpacked*>(context);
  if (list.count == TUnpacked::kMax) {
    ++list.more;
    return;
  }
  list.names[list.count] = name;
  list.tooLong[list.count] = name.size() > Str255::kCapacity;
  list.infos[list.count++] = info;
}

void SortUnpacked(TUnpacked& list) {
  for (std::size_t i = 1; i < list.count; ++i) {
    for (std::size_t j = i; j > 0; --j) {
      char a[256], b[256];
      std::string_view va = list.names[j - 1], vb = list.names[j];
      std::memcpy(a, va.data(), va.size());
      a[va.size()] = '\0';
      std::memcpy(b, vb.data(), vb.size());
      b[vb.size()] = '\0';
      if (CompareFileNames(a, b) <= 0) break;
      std::swap(list.names[j - 1], list.names[j]);
      std::swap(list.infos[j - 1], list.infos[j]);
      std::swap(list.tooLong[j - 1], list.tooLong[j]);
    }
  }
}

// Why an entry the command left is not taken; empty when it may be.
std::string_view Refusal(const Str255& name, bool tooLong, const platform::FileInfo& info) {
  if (info.link) return "symbolic link";
  if (info.directory) return "directory";
  if (!info.regular) return "not a regular file";
  if (info.links > 1) return "hard link";
  if (tooLong || !IsPlainArchiveName(name)) return "name refused";
  return {};
}

bool IsOwnName(const TOwnFiles& own, const platform::FileInfo& dir, std::string_view name) {
  for (std::size_t i = 0; i < own.nameCount; ++i)
    if (platform::SameFile(own.dirs[i], dir) && EqualIgnoringCase(own.names[i], name)) return true;
  return false;
}

// Why the entry name already in intoDir must not be replaced; empty when it
// may be.
std::string_view TargetRefusal(std::string_view target, const platform::FileInfo& archive,
                               const TOwnFiles& own) {
  platform::FileInfo info;
  if (platform::StatPath(target, info, false) != 0) return {};
  if (!info.regular) return "an entry of that name is not a regular file";
  if (platform::SameFile(info, archive)) return "the archive's own name";
  for (std::size_t i = 0; i < own.count; ++i)
    if (platform::SameFile(info, own.files[i])) return "one of the run's own files";
  return {};
}

// Runs UNCOMPRESS on archive, seen from privateDir one level below it,
// takes what it left there into intoDir and removes privateDir. True when a
// file was taken and archivePath still names the file that was unpacked
// (before): only then may the archive go.
bool UnpackInPrivateDir(std::string_view uncompress, std::string_view archive,
                        std::string_view archivePath, const platform::FileInfo& before,
                        const Str255& privateDir, platform::FileHandle held,
                        std::string_view intoDir, const TOwnFiles& own) {
  Str255 seen("..");
  seen += platform::DirSeparator();
  seen += archive;
  int taken = 0;
  if (RunUnpackCommand(uncompress, seen, privateDir))
    taken = TakeUnpackedFiles(privateDir, intoDir, archive, own);
  RemoveUnpackDir(privateDir, held);
  platform::FileInfo after;
  return taken > 0 && platform::StatPath(archivePath, after, false) == 0 &&
         platform::Unchanged(before, after);
}

// Unpacks the last archive matching pattern in the inbound directory, apart
// from it, and deletes it. name becomes the archive's name when there was
// one. False when the segment is to be skipped; the archive is then kept
// unless only its deletion failed.
bool UnpackArchive(std::string_view inbound, std::string_view uncompress,
                   const TOwnFiles& own, Str255& name) {
  Str255 home = CurrentDir();
  // The run holds the lock of its working directory already.
  const bool workingDir = inbound.empty() || platform::SameFile(".", inbound);
  Unchecked(platform::ChangeDir(inbound), "change to", inbound);
  Str255 archive;
  if (platform::FindLastFile(name, archive, {}, own.files, own.count) != 0) {
    Unchecked(platform::ChangeDir(home), "change to", home);
    return true;
  }
  name = archive;
  bool unpacked = false;
  platform::FileInfo before;
  // An empty command would "succeed" and the deletion would lose the only
  // copy of the segment.
  if (!uncompress.empty() && IsPlainArchiveName(archive) &&
      platform::StatPath(archive, before, false) == 0) {
    // Leftovers of killed runs go, and the new directory is locked, while
    // no other run can look at the inbound directory's leftovers.
    platform::FileHandle inboundLock = platform::kNoFile;
    if (!workingDir) {
      std::int32_t locked = platform::LockDirectory(".", kLockWaitSeconds, inboundLock);
      if (locked != 0) LockFailed(inbound, locked);
    }
    RemoveStaleUnpackDirs("");
    Str255 privateDir;
    platform::FileHandle held = platform::kNoFile;
    std::int32_t made = MakeUnpackDir("", privateDir, held);
    if (inboundLock != platform::kNoFile) platform::Close(inboundLock);
    if (made == 0)
      unpacked = UnpackInPrivateDir(uncompress, archive, archive, before, privateDir, held, "", own);
  }
  bool go = false;
  if (!unpacked) {
    ConsoleLine({"! Unable to unpack ", archive, " - archive kept"});
  } else {
    // A console that cannot be written to ends the run before the archive
    // goes.
    Unchecked(platform::ConsoleFlush(), "write", "standard output");
    if (std::int32_t err = platform::Erase(archive); err != 0)
      ConsoleLine({"! Unable to delete ", archive, " - error ", IntToStr(err)});
    else
      go = true;
  }
  Unchecked(platform::ChangeDir(home), "change to", home);
  return go;
}

}  // namespace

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

namespace {

struct TStaleScan {
  Str255 names[16];
  std::size_t count = 0;
};

void CollectStale(void* context, std::string_view name, const platform::FileInfo& info) {
  auto& scan = *static_cast<TStaleScan*>(context);
  if (info.directory && !info.link && name.substr(0, kUnpackDirPrefix.size()) == kUnpackDirPrefix &&
      scan.count < 16)
    scan.names[scan.count++] = name;
}

}  // namespace

void RemoveStaleUnpackDirs(std::string_view dir) {
  // 16 names of 256 bytes: static, off the stack, with no heap.
  static TStaleScan scan;
  scan.count = 0;
  if (platform::ListEntries(dir, CollectStale, &scan) != 0) return;
  for (std::size_t i = 0; i < scan.count; ++i) {
    Str255 path = AddBackslash(dir);
    path += scan.names[i];
    platform::FileHandle held;
    // A run that still unpacks there holds its lock.
    if (platform::LockDirectory(path, 0, held) != 0) continue;
    platform::RemoveTree(path);
    platform::Close(held);
  }
}

std::int32_t MakeUnpackDir(std::string_view dir, Str255& path, platform::FileHandle& held) {
  held = platform::kNoFile;
  std::int32_t err = platform::MakePrivateDir(dir, kUnpackDirPrefix, path);
  if (err != 0) return err;
  err = platform::LockDirectory(path, 0, held);
  if (err != 0) platform::RemoveTree(path);
  return err;
}

bool RunUnpackCommand(std::string_view uncompress, std::string_view archive,
                      std::string_view privateDir) {
  Str255 home = CurrentDir();
  if (platform::ChangeDir(privateDir) != 0) return false;
  Str255 command = ReplacePlaceholder(uncompress, "%FILE%", archive);
  std::int32_t status = 0;
  // Never a program of the inbound directory by a bare name: an archive
  // unpacked there before could have put one in.
  bool ran = platform::RunCommand(platform::GetEnv("COMSPEC"), command, status,
                                  /*searchCurrentDir=*/false) == 0 &&
             status == 0;
  Unchecked(platform::ChangeDir(home), "change to", home);
  return ran;
}

int TakeUnpackedFiles(std::string_view privateDir, std::string_view intoDir,
                      std::string_view archive, const TOwnFiles& own) {
  // Some 82 KiB of names and file facts: static, off the stack, with no heap.
  static TUnpacked list;
  list.count = 0;
  list.more = 0;
  if (platform::ListEntries(privateDir, CollectEntry, &list) != 0) return 0;
  SortUnpacked(list);
  platform::FileInfo into, archiveInfo;
  if (platform::StatPath(intoDir.empty() ? std::string_view(".") : intoDir, into) != 0) return 0;
  Str255 archivePath = AddBackslash(intoDir);
  archivePath += archive;
  platform::StatPath(archivePath, archiveInfo, false);
  int taken = 0;
  for (std::size_t i = 0; i < list.count; ++i) {
    const Str255& name = list.names[i];
    std::string_view reason = Refusal(name, list.tooLong[i], list.infos[i]);
    if (reason.empty() && IsOwnName(own, into, name)) reason = "one of the run's own files";
    Str255 target = AddBackslash(intoDir);
    target += name;
    if (reason.empty()) reason = TargetRefusal(target, archiveInfo, own);
    Str255 error;
    if (reason.empty()) {
      Str255 from = AddBackslash(privateDir);
      from += name;
      std::int32_t err = platform::Rename(from, target);
      if (err == 0) {
        ++taken;
        continue;
      }
      error = "error ";
      error += IntToStr(err);
      reason = error;
    }
    ConsoleLine({"! ", name, " from ", archive, " not taken - ", reason});
  }
  if (list.more > 0)
    ConsoleLine({"! ", IntToStr(static_cast<std::int32_t>(list.more)), " more from ", archive,
                 " not taken - too many files"});
  return taken;
}

void RemoveUnpackDir(std::string_view privateDir, platform::FileHandle held) {
  std::int32_t err = platform::RemoveTree(privateDir);
  if (err != 0) ConsoleLine({"! Unable to remove ", privateDir, " - error ", IntToStr(err)});
  if (held != platform::kNoFile) platform::Close(held);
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

// The pattern of the segment search in dir: the name up to and including
// its first dot, then "*".
Str255 SegmentPattern(std::string_view dir, const Str255& name) {
  Str255 pattern = AddBackslash(dir);
  std::size_t dot = name.Find('.');
  if (dot != Str255::npos) pattern += name.View().substr(0, dot + 1);
  pattern += '*';
  return pattern;
}

}  // namespace

Str255 LocateSegmentFile(std::string_view inbound, std::string_view segmentFile,
                         std::string_view uncompress, const TOwnFiles& own, bool& reported) {
  reported = false;
  Str255 path = AddBackslash(inbound);
  Str255 name(segmentFile);
  if (name.Find('*') == Str255::npos) {
    path += name;
    return FoundName(path);
  }
  bool archivePattern = IsArchivePattern(name);
  if (archivePattern && !UnpackArchive(inbound, uncompress, own, name)) {
    reported = true;
    return Str255();
  }
  Str255 found;
  // An older archive left beside the unpacked segment also matches, and
  // sorts after it (NET999.A11 after NET999.118): taken as the segment, it
  // would be rewritten line by line and lost.
  if (platform::FindLastFile(SegmentPattern(inbound, name), found,
                             archivePattern ? segmentFile : "", own.files, own.count) != 0)
    return Str255();
  path += found;
  return path;
}

namespace {

// A copy of the archive for the dry run to unpack, bytes only.
std::int32_t CopyArchive(std::string_view from, std::string_view to) {
  platform::FileHandle in, out;
  std::int32_t err = platform::OpenRead(from, in, /*regularOnly=*/true);
  if (err != 0) return err;
  err = platform::Create(to, out);
  if (err != 0) {
    platform::Close(in);
    return err;
  }
  // Static, off the stack, with no heap.
  static char buffer[65536];
  std::size_t got = 0;
  while ((err = platform::Read(in, buffer, sizeof buffer, got)) == 0 && got > 0)
    if ((err = platform::Write(out, buffer, got)) != 0) break;
  platform::Close(in);
  std::int32_t closed = platform::Close(out);
  return err != 0 ? err : closed;
}

// The dry run's unpacking: as UnpackArchive, on a copy of the archive in
// privateDir, which gets what the real run would take into the inbound
// directory (unpackedIn names it once there is a copy). The archive itself
// stays as it is.
bool UnpackArchiveApart(std::string_view inbound, std::string_view uncompress,
                        const TOwnFiles& own, std::string_view archive,
                        const Str255& privateDir, Str255& unpackedIn) {
  if (uncompress.empty() || !IsPlainArchiveName(archive)) return false;
  unpackedIn = privateDir;
  Str255 original = AddBackslash(inbound);
  original += archive;
  Str255 copy = AddBackslash(unpackedIn);
  copy += archive;
  platform::FileInfo before;
  if (CopyArchive(original, copy) != 0 || platform::StatPath(copy, before, false) != 0)
    return false;
  Str255 unpackDir;
  platform::FileHandle held = platform::kNoFile;
  if (MakeUnpackDir(unpackedIn, unpackDir, held) != 0) return false;
  return UnpackInPrivateDir(uncompress, archive, copy, before, unpackDir, held, unpackedIn, own);
}

// Whether the file a is taken before b by the segment search, by the
// search's own rule.
bool TakenBefore(const platform::FileInfo& a, std::string_view aName,
                 const platform::FileInfo& b, std::string_view bName) {
  char x[256], y[256];
  std::size_t nx = std::min<std::size_t>(aName.size(), 255), ny = std::min<std::size_t>(bName.size(), 255);
  std::memcpy(x, aName.data(), nx);
  x[nx] = '\0';
  std::memcpy(y, bName.data(), ny);
  y[ny] = '\0';
  return platform::NewestFile::Later(x, a.mtimeSeconds, a.mtimeNanoseconds, y, b.mtimeSeconds,
                                     b.mtimeNanoseconds);
}

}  // namespace

Str255 LocateSegmentApart(std::string_view inbound, std::string_view segmentFile,
                          std::string_view uncompress, const TOwnFiles& own, bool& reported,
                          Str255& readPath, Str255& privateDir) {
  privateDir = Str255();
  Str255 name(segmentFile);
  if (!IsArchivePattern(name)) {
    readPath = LocateSegmentFile(inbound, segmentFile, uncompress, own, reported);
    return readPath;
  }
  reported = false;
  Str255 archivePattern = AddBackslash(inbound);
  archivePattern += name;
  Str255 archive;
  Str255 unpackedIn;
  if (platform::FindLastFile(archivePattern, archive, {}, own.files, own.count) == 0) {
    name = archive;
    bool unpacked = false;
    if (platform::MakePrivateDir(platform::TempDirectory(), "listward-dry-run-", privateDir) == 0) {
      platform::RememberPrivateDir(privateDir);
      unpacked = UnpackArchiveApart(inbound, uncompress, own, archive, privateDir, unpackedIn);
    }
    if (!unpacked) {
      ConsoleLine({"! Unable to unpack ", archive, " - archive kept"});
      reported = true;
      return Str255();
    }
  }
  // What the real run would find: the newest of what it unpacked and of the
  // inbound directory's files, where an unpacked file replaces one of its
  // name.
  Str255 fromInbound, fromArchive;
  bool inInbound = platform::FindLastFile(SegmentPattern(inbound, name), fromInbound, segmentFile,
                                          own.files, own.count) == 0;
  bool inArchive = !unpackedIn.Empty() &&
                   platform::FindLastFile(SegmentPattern(unpackedIn, name), fromArchive,
                                          segmentFile, own.files, own.count) == 0;
  Str255 inboundPath = AddBackslash(inbound);
  inboundPath += fromInbound;
  Str255 archivePath = AddBackslash(unpackedIn);
  archivePath += fromArchive;
  Str255 replaced = AddBackslash(unpackedIn);
  replaced += fromInbound;
  if (inInbound && inArchive && platform::EntryExists(replaced)) inInbound = false;
  if (inInbound && inArchive) {
    platform::FileInfo a, b;
    platform::StatPath(inboundPath, a, false);
    platform::StatPath(archivePath, b, false);
    if (TakenBefore(a, fromInbound, b, fromArchive)) inArchive = false;
  }
  Str255 path = AddBackslash(inbound);
  if (inArchive) {
    readPath = archivePath;
    path += fromArchive;
  } else if (inInbound) {
    readPath = inboundPath;
    path += fromInbound;
  } else {
    return Str255();
  }
  return path;
}
