// What the POSIX and the Windows side of the platform layer share: the names
// a directory search never takes, the names of temporary files, and the
// table of temporary files that an early end removes. Each side keeps only
// its listing, file and locking calls. Nothing outside platform/ includes
// this header.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/platform.h"

namespace platform {

// Whether FindLastFile may take a file of this name, by the name alone: it
// matches mask, does not match exclude (unless that is empty), and is none
// of the names never found. namesIgnoreCase: the file system does not tell
// a-z from A-Z, so neither does the name of the older version's file.
bool SearchableName(const char* name, const char* mask, const char* exclude,
                    bool namesIgnoreCase);
// Whether file is the same file as one of files[0..count).
bool SameAsAny(const FileInfo& file, const FileInfo* files, std::size_t count);

// base as it goes into a temporary name whose directory part (separator
// included) takes dirLength characters: cut so that the whole path, with
// "." in front and ".lw-" and six characters behind, stays within 255
// characters, so that a name of 245 to 255 characters can be rewritten too.
// The name stays hidden and beside its target; exclusive creation keeps it
// unique.
inline std::string_view TempBase(std::size_t dirLength, std::string_view base) {
  constexpr std::size_t kExtra = 11;  // ".", ".lw-", six characters
  std::size_t room = dirLength + kExtra >= Str255::kCapacity ? 0 : Str255::kCapacity - dirLength - kExtra;
  return base.substr(0, base.size() < room ? base.size() : room);
}

// A letter or digit for value, one of the six random characters that end a
// temporary name (and a private directory's name on Windows).
char RandomNameChar(unsigned value);

// ".<base>.lw-", base cut by TempBase: how every temporary name of base
// begins after its directory part. CreateTemp makes its names from it and
// RemoveStaleTemps knows a leftover by it, so a name made is always a name
// found again.
class TempPrefix {
 public:
  TempPrefix(std::size_t dirLength, std::string_view base);
  bool Begins(const char* name) const;
  const char* Text() const { return text_; }

 private:
  char text_[Str255::kCapacity + 1];
  std::size_t length_;
};

// "<dir><separator>.<base>.lw-<suffix>" into name; false when it is longer
// than the 255 characters a path may have.
bool TempName(std::string_view dir, std::string_view separator, std::string_view base,
              const char* suffix, char (&name)[Str255::kCapacity + 1]);

// Held while the table of temporary files changes or is searched, so that
// the cleanup of an early end never sees half an entry. Each side defines
// it: POSIX blocks the signals whose handler removes the files, Windows
// enters the critical section that its console control handler (a thread
// of its own) takes as well.
class CleanupGuard;

// The temporary files of CreateTemp that are neither in place nor
// discarded yet: what Exit, an ending signal or a console event removes.
// Fixed storage and plain loops only: the POSIX signal handler may read
// memory and make async-signal-safe calls, nothing more.
class TempTable {
 public:
  static constexpr int kSlots = 8;
  struct Entry {
    bool used = false;
    std::uint64_t device = 0, inode = 0;  // the file under any name
    Str255 given;                          // as CreateTemp returned it, to find it again
    // To remove it after the current directory changed; room for the
    // longest working directory POSIX gives and a name.
    char absolute[4400] = {};
  };

  // A free entry, nullptr when all are taken. The side writes its absolute
  // name, then hands it to Add.
  Entry* Free(const CleanupGuard&);
  void Add(Entry& entry, std::string_view given, std::uint64_t device, std::uint64_t inode,
           const CleanupGuard&);
  void Forget(std::string_view given, const CleanupGuard&);
  // Whether the file is one of this process's own temporary files.
  bool Holds(std::uint64_t device, std::uint64_t inode, const CleanupGuard&) const;

  // The cleanup's calls. It holds the guard, or it is the POSIX signal
  // handler, which the guard keeps out while the table changes.
  bool Empty() const { return count_ == 0; }
  // Removes every file through remove and forgets them, so that a second
  // cleanup racing the end (a console event while Exit ends the process)
  // finds nothing left to do.
  void RemoveAll(void (*remove)(const char* absolute));

 private:
  Entry entries_[kSlots];
  // Tested first by the signal handler, hence a type it may read whole.
  volatile std::sig_atomic_t count_ = 0;
};

}  // namespace platform
