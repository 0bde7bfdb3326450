// The temporary files' names and table, one for both systems.
#include <cstdio>
#include <cstring>

#include "platform/shared.h"

namespace platform {

// Spells temporary names and tracks the files behind them in a fixed array of slots. Free only
// points at an unused slot and reserves nothing, so the guard must stay held until Add marks it
// used. Forget and RemoveAll release slots by flag alone, leaving old contents behind.
char RandomNameChar(unsigned value) {
  static const char kChars[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  return kChars[value % (sizeof kChars - 1)];
}

TempPrefix::TempPrefix(std::size_t dirLength, std::string_view base) {
  std::string_view cut = TempBase(dirLength, base);
  int n = std::snprintf(text_, sizeof text_, ".%.*s.lw-", static_cast<int>(cut.size()), cut.data());
  length_ = n < 0 ? 0 : static_cast<std::size_t>(n);
}

bool TempPrefix::Begins(const char* name) const {
  return std::strncmp(name, text_, length_) == 0;
}

bool TempName(std::string_view dir, std::string_view separator, std::string_view base,
              const char* suffix, char (&name)[Str255::kCapacity + 1]) {
  // The separator counts as directory: with 20 characters and a separator, base keeps 255 - 21 -
  // 11 = 223, and a six-character suffix makes exactly 255.
  TempPrefix prefix(dir.size() + separator.size(), base);
  int length = std::snprintf(name, sizeof name, "%.*s%.*s%s%s", static_cast<int>(dir.size()),
                             dir.data(), static_cast<int>(separator.size()), separator.data(),
                             prefix.Text(), suffix);
  // snprintf returns the untruncated length, so a name cut to fit the buffer is still reported as
  // false.
  return length >= 0 && static_cast<std::size_t>(length) <= Str255::kCapacity;
}

TempTable::Entry* TempTable::Free(const CleanupGuard&) {
  for (Entry& e : entries_)
    if (!e.used) return &e;
  return nullptr;
}

void TempTable::Add(Entry& entry, std::string_view given, std::uint64_t device,
                    std::uint64_t inode, const CleanupGuard&) {
  entry.device = device;
  entry.inode = inode;
  entry.given = given;
  entry.used = true;
  count_ = count_ + 1;
}

void TempTable::Forget(std::string_view given, const CleanupGuard&) {
  for (Entry& e : entries_) {
    // A released slot keeps its old name, hence the test of used first.
    if (e.used && given == e.given.View()) {
      e.used = false;
      count_ = count_ - 1;
      return;
    }
  }
}

bool TempTable::Holds(std::uint64_t device, std::uint64_t inode, const CleanupGuard&) const {
  for (const Entry& e : entries_)
    if (e.used && e.device == device && e.inode == inode) return true;
  return false;
}

void TempTable::RemoveAll(void (*remove)(const char* absolute)) {
  for (Entry& e : entries_) {
    if (!e.used) continue;
    remove(e.absolute);
    e.used = false;
  }
  // Zeroed only after the loop, so Empty stays false while files are still being removed.
  count_ = 0;
}

}  // namespace platform
