// Replacing a file through a temporary file beside it; the calling sequence
// is in io.h.
#include "io/io.h"

// Starts a replacement of shown; 0 or the error number. Temporary files that
// a killed run left for the same file go first: the file itself still holds
// the content they were meant to replace.
std::int32_t BeginReplacement(TReplacement& r, std::string_view shown) {
  r.shown = shown;
  r.target = shown;
  platform::FileInfo info;
  if (platform::StatPath(shown, info, false) == 0 && info.link) {
    std::int32_t err = platform::ResolveLinks(shown, r.target);
    if (err != 0) return err;
  }
  r.existed = platform::StatPath(r.target, r.old) == 0;
  if (r.existed && !r.old.regular) return platform::kAccessDenied;
  std::string_view dir, base;
  platform::SplitDirectory(r.target, dir, base);
  platform::RemoveStaleTemps(dir, base);
  return CreateTempText(r.file, dir, base, r.shown, r.temp);
}

std::int32_t ForeseeReplacement(std::string_view shown) {
  Str255 target(shown);
  platform::FileInfo info;
  if (platform::StatPath(shown, info, false) == 0 && info.link) {
    std::int32_t err = platform::ResolveLinks(shown, target);
    if (err != 0) return err;
  }
  if (platform::StatPath(target, info) == 0 && !info.regular) return platform::kAccessDenied;
  std::string_view dir, base;
  platform::SplitDirectory(target, dir, base);
  return platform::CanCreateIn(dir);
}

void AbandonReplacement(TReplacement& r) {
  platform::DiscardTemp(r.file.handle, r.temp);
  r.file.handle = platform::kNoFile;
}

// Every step must succeed before the rename; a failure ends the program
// (which removes the temporary file) with the file as it was. The file
// stays open, and so locked, until it is in place: another run that finds
// it takes it for a leftover only once it is closed.
void CompleteReplacement(TReplacement& r) {
  Unchecked(FlushText(r.file), "write", r.shown);
  Unchecked(platform::SyncFile(r.file.handle), "write", r.shown);
  Unchecked(r.existed ? platform::CopyAccess(r.file.handle, r.old)
                      : platform::DefaultAccess(r.file.handle),
            "write", r.shown);
}

// Whether the file to be replaced is no longer the one the run began with:
// a delivery moved into place, or a file written or removed meanwhile. It
// is then left as it is.
bool ChangedMeanwhile(const TReplacement& r) {
  platform::FileInfo now;
  bool exists = platform::StatPath(r.target, now, false) == 0;
  if (!r.existed) return exists;
  return !exists || !now.regular || !platform::Unchanged(r.old, now);
}

// Ends the program after a failure that came once the file was in place,
// saying so: the file holds its new content.
[[noreturn]] void FailedAfterRename(const TReplacement& r, std::string_view what,
                                    std::int32_t error) {
  ErrorLine({"! ", r.shown, " was rewritten, but ", what, " - error ", IntToStr(error)});
  LogLine({r.shown, " was rewritten, but ", what, " - error ", IntToStr(error)});
  LogEnd(error >= 1 && error <= 255 ? error : 255);
  platform::Exit(error >= 1 && error <= 255 ? error : 255);
}

// The directory flushed after the rename is opened first: a directory that
// cannot be opened must stop the run while nothing is renamed yet.
void OpenDirectoryFirst(TReplacement& r) {
  Unchecked(platform::OpenParentDirectory(r.target, r.dir), "rename", r.shown);
}

void CloseDirectory(TReplacement& r) {
  if (r.dir != platform::kNoFile) platform::Close(r.dir);
  r.dir = platform::kNoFile;
}

void PutInPlace(TReplacement& r) {
  bool renamed = false;
  std::int32_t err = platform::ReplaceFile(r.temp, r.target, r.dir, renamed);
  if (err != 0 && renamed) FailedAfterRename(r, "its directory could not be flushed", err);
  Unchecked(err, "rename", r.shown);
  err = CloseText(r.file);
  if (err != 0) FailedAfterRename(r, "closing it failed", err);
}
