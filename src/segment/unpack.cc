// Unpacking an archive that a node sent: in a private directory, apart from
// everything else, so that what it holds can be looked at before anything
// of it is taken, and only its segment is.
#include "segment/segment.h"

#include <algorithm>
#include <cstring>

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

// A text as a C string, for the wildcard and name-order helpers.
struct TCName {
  explicit TCName(std::string_view s) {
    std::size_t n = std::min<std::size_t>(s.size(), sizeof text - 1);
    std::memcpy(text, s.data(), n);
    text[n] = '\0';
  }
  char text[256];
};

// What an unpacking refuses or fails at is said on the console and, in
// the same words, in the run log.
void Say(std::initializer_list<std::string_view> parts) {
  ConsoleLine(parts);
  LogLine(parts);
}

// What it does: "# " (a dry run's "# Dry run: ") on the console in front,
// the words alone in the log, which marks a dry run's lines itself.
void SayDone(bool dry, std::initializer_list<std::string_view> parts) {
  ConsoleText(dry ? "# Dry run: " : "# ");
  ConsoleLine(parts);
  LogLine(parts);
}

}  // namespace

// ---- Private directories ---------------------------------------------------------

namespace {

struct TStaleScan {
  std::string_view prefix;
  Str255 names[16];
  std::size_t count = 0;
};

void CollectStale(void* context, std::string_view name, const platform::FileInfo& info) {
  auto& scan = *static_cast<TStaleScan*>(context);
  if (info.directory && !info.link && name.substr(0, scan.prefix.size()) == scan.prefix &&
      scan.count < 16)
    scan.names[scan.count++] = name;
}

}  // namespace

void RemoveStaleDirs(std::string_view dir, std::string_view prefix) {
  // 16 names of 256 bytes: static, off the stack, with no heap.
  static TStaleScan scan;
  scan.prefix = prefix;
  scan.count = 0;
  if (platform::ListEntries(dir, CollectStale, &scan) != 0) return;
  for (std::size_t i = 0; i < scan.count; ++i) {
    Str255 path = AddBackslash(dir);
    path += scan.names[i];
    platform::FileHandle held;
    // A run that still works there holds its lock; another user's
    // directory cannot even be opened.
    if (platform::LockDirectory(path, 0, held) != 0) continue;
    // Named on every run until it is gone: it may hold what an archive
    // brought.
    if (std::int32_t err = platform::RemoveTree(path); err != 0)
      Say({"! Unable to remove ", path, " - error ", IntToStr(err)});
    platform::Close(held);
  }
}

std::int32_t MakeUnpackDir(std::string_view dir, std::string_view prefix, Str255& path,
                           platform::FileHandle& held) {
  held = platform::kNoFile;
  std::int32_t err = platform::MakePrivateDir(dir, prefix, path);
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

void RemoveUnpackDir(std::string_view privateDir, platform::FileHandle held) {
  std::int32_t err = platform::RemoveTree(privateDir);
  if (err != 0) Say({"! Unable to remove ", privateDir, " - error ", IntToStr(err)});
  if (held != platform::kNoFile) platform::Close(held);
}

// ---- What an archive held ------------------------------------------------------
// Of what the unpack command left, only a regular file named like the
// segment is a candidate, and of those only the one the segment search
// would take (the newest) is taken: nothing else an archive holds, a
// script, another FILE line's segment, a file of the setup, ever lands
// anywhere. Every other entry is named with the reason.

namespace {

enum class TRefusal : std::uint8_t {
  NotNamed, NamedLikeArchive, Link, Directory, NotRegular, HardLink, NameRefused, OwnFile, TargetNotRegular,
  ArchiveName, ArchiveThere, ArchiveMember, DiffMember, Older
};

struct TRefused {
  Str255 name;
  TRefusal why = TRefusal::NotNamed;
  int kind = -1;
};

// One unpacking's look at what its command left.
struct TMemberScan {
  const TOwnFiles* own = nullptr;
  Str255 pattern;       // the segment search's, without directory
  std::string_view exclude;  // names the FILE line gives archives, not segments
  Str255 unpackDir;
  Str255 intoDir;       // where the segment is taken to: empty or ending in the separator
  platform::FileInfo into;  // that directory
  platform::FileInfo archive;  // the archive in intoDir
  platform::NewestFile chosen;
  platform::FileInfo chosenInfo;
  // The first refusals by name order, so the console says them the same
  // way every time; the rest are counted. The search itself has no limit.
  static constexpr std::size_t kShown = 20;
  TRefused shown[kShown];
  std::size_t shownCount = 0;
  std::size_t more = 0;
};

void Refuse(TMemberScan& scan, std::string_view name, TRefusal why, int kind = -1) {
  TCName n(name);
  std::size_t at = scan.shownCount;
  while (at > 0 && CompareFileNames(TCName(scan.shown[at - 1].name).text, n.text) > 0) --at;
  if (at == TMemberScan::kShown) {
    ++scan.more;
    return;
  }
  if (scan.shownCount == TMemberScan::kShown) {
    ++scan.more;
    --scan.shownCount;
  }
  for (std::size_t i = scan.shownCount; i > at; --i) scan.shown[i] = scan.shown[i - 1];
  scan.shown[at] = TRefused{Str255(name), why, kind};
  ++scan.shownCount;
}

bool IsOwnName(const TOwnFiles& own, const platform::FileInfo& dir, std::string_view name) {
  for (std::size_t i = 0; i < own.nameCount; ++i)
    if (platform::SameFile(own.dirs[i], dir) && EqualIgnoringCase(own.names[i], name)) return true;
  return false;
}

// Why the entry of that name in the directory the segment goes to must not
// be replaced; Older (no refusal) when it may be.
TRefusal TargetRefusal(const TMemberScan& scan, std::string_view target) {
  platform::FileInfo info;
  if (platform::StatPath(target, info, false) != 0) return TRefusal::Older;
  if (!info.regular) return TRefusal::TargetNotRegular;
  if (platform::SameFile(info, scan.archive)) return TRefusal::ArchiveName;
  for (std::size_t i = 0; i < scan.own->count; ++i)
    if (platform::SameFile(info, scan.own->files[i])) return TRefusal::OwnFile;
  // A delivery still waiting to be unpacked.
  if (ArchiveKindOf(target) >= 0) return TRefusal::ArchiveThere;
  return TRefusal::Older;
}

void LookAtMember(void* context, std::string_view name, const platform::FileInfo& info) {
  auto& scan = *static_cast<TMemberScan*>(context);
  TCName n(name);
  const bool tooLong = name.size() > Str255::kCapacity;
  if (tooLong || name[0] == '.' || !MatchesWildcards(n.text, TCName(scan.pattern).text))
    return Refuse(scan, name, TRefusal::NotNamed);
  if (!scan.exclude.empty() && MatchesWildcards(n.text, TCName(scan.exclude).text))
    return Refuse(scan, name, TRefusal::NamedLikeArchive);
  if (info.link) return Refuse(scan, name, TRefusal::Link);
  if (info.directory) return Refuse(scan, name, TRefusal::Directory);
  if (!info.regular) return Refuse(scan, name, TRefusal::NotRegular);
  if (info.links > 1) return Refuse(scan, name, TRefusal::HardLink);
  if (!IsPlainArchiveName(name)) return Refuse(scan, name, TRefusal::NameRefused);
  if (IsOwnName(*scan.own, scan.into, name)) return Refuse(scan, name, TRefusal::OwnFile);
  Str255 target = scan.intoDir;
  target += name;
  if (TRefusal why = TargetRefusal(scan, target); why != TRefusal::Older)
    return Refuse(scan, name, why);
  Str255 member = AddBackslash(scan.unpackDir);
  member += name;
  if (int kind = ArchiveKindOf(member); kind >= 0)
    return Refuse(scan, name, TRefusal::ArchiveMember, kind);
  if (IsDifferenceFile(member)) return Refuse(scan, name, TRefusal::DiffMember);
  // The newest is taken, by the segment search's own rule.
  if (scan.chosen.found &&
      !platform::NewestFile::Later(n.text, info.mtimeSeconds, info.mtimeNanoseconds,
                                   scan.chosen.name, scan.chosen.seconds,
                                   scan.chosen.nanoseconds))
    return Refuse(scan, name, TRefusal::Older);
  if (scan.chosen.found) Refuse(scan, scan.chosen.name, TRefusal::Older);
  scan.chosen.Offer(n.text, info.mtimeSeconds, info.mtimeNanoseconds);
  scan.chosenInfo = info;
}

std::string_view RefusalText(TRefusal why) {
  switch (why) {
    case TRefusal::NotNamed: return "not named like the segment";
    case TRefusal::NamedLikeArchive: return "named like an archive";
    case TRefusal::Link: return "symbolic link";
    case TRefusal::Directory: return "directory";
    case TRefusal::NotRegular: return "not a regular file";
    case TRefusal::HardLink: return "hard link";
    case TRefusal::NameRefused: return "name refused";
    case TRefusal::OwnFile: return "one of the run's own files";
    case TRefusal::TargetNotRegular: return "an entry of that name is not a regular file";
    case TRefusal::ArchiveName: return "the archive's own name";
    case TRefusal::ArchiveThere: return "it would replace an archive";
    case TRefusal::ArchiveMember: return "a ";
    case TRefusal::DiffMember: return "a nodelist difference file";
    case TRefusal::Older: return "older than ";
  }
  return "";
}

void SayRefusals(const TMemberScan& scan, std::string_view archive) {
  for (std::size_t i = 0; i < scan.shownCount; ++i) {
    const TRefused& r = scan.shown[i];
    std::string_view after;
    switch (r.why) {
      case TRefusal::ArchiveMember:
        Say({"! ", r.name, " from ", archive, " not taken - a ", ArchiveKindName(r.kind),
                     " archive"});
        continue;
      case TRefusal::NotNamed:
        Say({"! ", r.name, " from ", archive, " not taken - not named like the segment (",
                     scan.pattern, ")"});
        continue;
      case TRefusal::NamedLikeArchive:
        Say({"! ", r.name, " from ", archive, " not taken - named like an archive (",
                     scan.exclude, ")"});
        continue;
      case TRefusal::Older: after = scan.chosen.name; break;
      default: break;
    }
    Say({"! ", r.name, " from ", archive, " not taken - ", RefusalText(r.why), after});
  }
  if (scan.more > 0)
    Say({"! ", IntToStr(static_cast<std::int32_t>(scan.more)), " more from ", archive,
                 " not taken"});
}

// Copies what is left to read of in to out; 0 or the first error.
std::int32_t CopyRest(platform::FileHandle in, platform::FileHandle out) {
  // Static, off the stack, with no heap.
  static char buffer[65536];
  std::size_t got = 0;
  std::int32_t err;
  while ((err = platform::Read(in, buffer, sizeof buffer, got)) == 0 && got > 0)
    if ((err = platform::Write(out, buffer, got)) != 0) break;
  return err;
}

// Copies the member into a new file of the run's own beside where it goes,
// then puts that in place: the member itself, with whatever mode, owner or
// links the command gave it, never moves out of the private directory.
std::int32_t TakeMember(const TMemberScan& scan, std::string_view from, std::string_view to) {
  // The replacement's names and buffer: static, off the stack.
  static TReplacement taken;
  platform::FileHandle in;
  std::int32_t err = platform::OpenRead(from, in, /*regularOnly=*/true);
  if (err != 0) return err;
  platform::FileInfo opened;
  if ((err = platform::StatFile(in, opened)) == 0 &&
      (!platform::SameFile(opened, scan.chosenInfo) || opened.links > 1))
    err = platform::kAccessDenied;
  if (err == 0) err = BeginReplacement(taken, to);
  if (err != 0) {
    platform::Close(in);
    return err;
  }
  err = CopyRest(in, taken.file.handle);
  platform::Close(in);
  if (err == 0) err = platform::DefaultAccess(taken.file.handle);
  if (err == 0)
    err = platform::SetModificationTime(taken.file.handle, opened.mtimeSeconds,
                                        opened.mtimeNanoseconds);
  if (err == 0) err = platform::SyncFile(taken.file.handle);
  if (err == 0 && ChangedMeanwhile(taken)) err = platform::kSharingViolation;
  if (err != 0) {
    AbandonReplacement(taken);
    return err;
  }
  OpenDirectoryFirst(taken);
  PutInPlace(taken);
  CloseDirectory(taken);
  return 0;
}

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
  err = CopyRest(in, out);
  platform::Close(in);
  std::int32_t closed = platform::Close(out);
  return err != 0 ? err : closed;
}

// Whether path is dir or lies below it, found by walking up through "..":
// no name or spelling of either path can hide it.
bool IsWithin(std::string_view path, const platform::FileInfo& dir) {
  Str255 at(path);
  platform::FileInfo info;
  if (platform::StatPath(at, info) != 0) return false;
  for (;;) {
    if (platform::SameFile(info, dir)) return true;
    if (at.Length() + 3 > Str255::kCapacity) return false;
    at = AddBackslash(at);
    at += "..";
    platform::FileInfo parent;
    if (platform::StatPath(at, parent) != 0 || platform::SameFile(parent, info)) return false;
    info = parent;
  }
}

constexpr std::string_view kDryRunPrefix = "listward-dry-run-";

// Makes the dry run's private directory, where the copy of an archive is
// unpacked: never inside the inbound directory or a directory of the setup,
// whose contents and times the dry run must not change. TMPDIR when it is
// usable, else the system's temporary directory; why says what was wrong
// with each when neither is.
bool MakeDryRunDir(const TOwnFiles& own, std::string_view inbound, TLocated& located,
                   Str255& why) {
  platform::FileInfo inboundInfo;
  Unchecked(platform::StatPath(inbound.empty() ? std::string_view(".") : inbound, inboundInfo),
            "read", inbound);
  const Str255 candidates[2] = {platform::TempDirectory(), platform::SystemTempDirectory()};
  for (const Str255& dir : candidates) {
    if (&dir != candidates && dir.View() == candidates[0].View()) break;
    if (!why.Empty()) why += "; ";
    why += dir;
    bool inside = IsWithin(dir, inboundInfo);
    for (std::size_t i = 0; i < own.nameCount && !inside; ++i) inside = IsWithin(dir, own.dirs[i]);
    if (inside) {
      why += ": inside the inbound or setup directories";
      continue;
    }
    RemoveStaleDirs(dir, kDryRunPrefix);
    std::int32_t err = MakeUnpackDir(dir, kDryRunPrefix, located.privateDir, located.privateHeld);
    if (err == 0) {
      platform::RememberPrivateDir(located.privateDir);
      return true;
    }
    why += ": error ";
    why += IntToStr(err);
  }
  return false;
}

std::string_view KindWord(int kind) {
  return kind >= 0 && kind < kArchiveKindCount ? kArchiveKinds[kind] : "unknown kind";
}

// Runs the command on the archive (in workDir, at the name given there),
// seen from a new private directory below workDir, and chooses what to take
// into intoDir. False, with its console line, when nothing is to be taken.
bool UnpackAndChoose(const TUnpackJob& job, std::string_view command, std::string_view workDir,
                     std::string_view intoDir, const platform::FileInfo& archive,
                     TMemberScan& scan, platform::FileHandle& held) {
  scan.own = &job.own;
  scan.pattern = job.pattern;
  scan.exclude = job.exclude;
  scan.intoDir = intoDir;
  scan.archive = archive;
  scan.chosen = platform::NewestFile();
  scan.shownCount = 0;
  scan.more = 0;
  Unchecked(platform::StatPath(intoDir.empty() ? std::string_view(".") : intoDir, scan.into),
            "read", intoDir);
  if (MakeUnpackDir(workDir, kUnpackDirPrefix, scan.unpackDir, held) != 0) {
    scan.unpackDir = Str255();
    Say({"! Unable to unpack ", job.archive, " - archive kept"});
    return false;
  }
  Str255 seen("..");
  seen += platform::DirSeparator();
  seen += job.archive;
  if (!RunUnpackCommand(command, seen, scan.unpackDir)) {
    Say({"! Unable to unpack ", job.archive, " - archive kept"});
    return false;
  }
  if (std::int32_t err = platform::ListEntries(scan.unpackDir, LookAtMember, &scan); err != 0) {
    Say({"! Unable to unpack ", job.archive, " - error ", IntToStr(err), " - archive kept"});
    return false;
  }
  SayRefusals(scan, job.archive);
  if (!scan.chosen.found) {
    Say({"! ", job.archive, " held no file for ", job.pattern, " - archive kept"});
    return false;
  }
  return true;
}

// The real run: the archive is unpacked beside the inbound directory's
// files, its segment taken into it, and the archive deleted.
Str255 UnpackArchive(const TUnpackJob& job, std::string_view command, bool& reported) {
  std::string_view inbound = job.settings.Inbound;
  Str255 home = CurrentDir();
  // The run holds the lock of its working directory already.
  const bool workingDir = inbound.empty() || platform::SameFile(".", inbound);
  Unchecked(platform::ChangeDir(inbound), "change to", inbound);
  // Some 6 KiB of names and file facts: static, off the stack, with no heap.
  static TMemberScan scan;
  platform::FileInfo before;
  bool chosen = false, taken = false, deleted = false;
  if (platform::StatPath(job.archive, before, false) == 0) {
    // Leftovers of killed runs go, and the new directory is locked, while
    // no other run can look at the inbound directory's leftovers.
    platform::FileHandle inboundLock = platform::kNoFile;
    if (!workingDir) {
      std::int32_t locked = platform::LockDirectory(".", kLockWaitSeconds, inboundLock);
      if (locked != 0) LockFailed(inbound, locked);
    }
    RemoveStaleDirs("", kUnpackDirPrefix);
    platform::FileHandle held = platform::kNoFile;
    chosen = UnpackAndChoose(job, command, "", "", before, scan, held);
    if (inboundLock != platform::kNoFile) platform::Close(inboundLock);
    if (chosen) {
      Str255 from = AddBackslash(scan.unpackDir);
      from += scan.chosen.name;
      if (std::int32_t err = TakeMember(scan, from, scan.chosen.name); err != 0)
        Say({"! ", scan.chosen.name, " from ", job.archive, " not taken - error ",
                     IntToStr(err), " - archive kept"});
      else
        taken = true;
    }
    if (!scan.unpackDir.Empty()) RemoveUnpackDir(scan.unpackDir, held);
    scan.unpackDir = Str255();
  } else {
    Say({"! Unable to unpack ", job.archive, " - archive kept"});
  }
  if (taken) {
    SayDone(false, {"Unpacked ", job.archive, " (", KindWord(job.kind), "): took ", scan.chosen.name});
    platform::FileInfo after;
    if (platform::StatPath(job.archive, after, false) != 0 || !platform::Unchanged(before, after)) {
      Say({"! ", job.archive, " changed while it was unpacked - not deleted"});
    } else {
      // The lines that lead up to the deletion are out first.
      FlushConsole();
      if (std::int32_t err = platform::Erase(job.archive); err != 0) {
        Say({"! Unable to delete ", job.archive, " - error ", IntToStr(err)});
      } else {
        SayDone(false, {"Deleted ", job.archive});
        deleted = true;
      }
    }
  }
  Unchecked(platform::ChangeDir(home), "change to", home);
  if (!deleted) {
    reported = true;
    return Str255();
  }
  Str255 path = AddBackslash(inbound);
  path += scan.chosen.name;
  return path;
}

// The dry run: the same on a copy of the archive in a private directory
// outside the inbound directory; the segment is read where the command
// left it, and nothing of the inbound directory changes.
Str255 UnpackArchiveApart(const TUnpackJob& job, std::string_view command, TLocated& located) {
  std::string_view inbound = job.settings.Inbound;
  Str255 original = AddBackslash(inbound);
  original += job.archive;
  platform::FileInfo archive;
  if (platform::StatPath(original, archive, false) != 0) {
    Say({"! Unable to unpack ", job.archive, " - archive kept"});
    located.reported = true;
    return Str255();
  }
  Str255 why;
  if (!MakeDryRunDir(job.own, inbound, located, why)) {
    Say({"! Dry run cannot unpack ", job.archive, ": no usable temporary directory (", why,
                 ")"});
    located.reported = true;
    return Str255();
  }
  Str255 copy = AddBackslash(located.privateDir);
  copy += job.archive;
  platform::FileInfo before;
  if (CopyArchive(original, copy) != 0 || platform::StatPath(copy, before, false) != 0) {
    Say({"! Unable to unpack ", job.archive, " - archive kept"});
    located.reported = true;
    return Str255();
  }
  static TMemberScan scan;
  platform::FileHandle held = platform::kNoFile;
  bool chosen = UnpackAndChoose(job, command, located.privateDir, inbound, archive, scan, held);
  // The private directory holds the unpacked files until the segment is
  // read, and is locked itself.
  if (held != platform::kNoFile) platform::Close(held);
  if (!chosen) {
    located.reported = true;
    return Str255();
  }
  SayDone(true, {"would unpack ", job.archive, " (", KindWord(job.kind), ") and take ",
               scan.chosen.name});
  platform::FileInfo after;
  if (platform::StatPath(copy, after, false) != 0 || !platform::Unchanged(before, after)) {
    Say({"! ", job.archive, " changed while it was unpacked - not deleted"});
    located.reported = true;
    return Str255();
  }
  // The real run deletes it in the inbound directory.
  if (std::int32_t err = platform::CanCreateIn(inbound); err != 0) {
    Say({"! Unable to delete ", job.archive, " - error ", IntToStr(err)});
    located.reported = true;
    return Str255();
  }
  SayDone(true, {"would delete ", job.archive});
  located.readPath = AddBackslash(scan.unpackDir);
  located.readPath += scan.chosen.name;
  Str255 path = AddBackslash(inbound);
  path += scan.chosen.name;
  return path;
}

// The file found for the FILE line, unpacked when it is an archive with a
// command for its kind (an archive pattern's file whatever its kind).
}  // namespace

void UnpackArchiveFound(const TUnpackJob& job, TLocated& located) {
  std::string_view command = UnpackCommand(job.settings, job.kind);
  // An empty command would "succeed" and the deletion would lose the only
  // copy of the segment; a name with more than plain characters would be
  // read by the interpreter.
  if (command.empty() || !IsPlainArchiveName(job.archive)) {
    Say({"! Unable to unpack ", job.archive, " - archive kept"});
    located.reported = true;
    return;
  }
  located.path = job.settings.DryRun ? UnpackArchiveApart(job, command, located)
                                     : UnpackArchive(job, command, located.reported);
  if (!job.settings.DryRun) located.readPath = located.path;
}

