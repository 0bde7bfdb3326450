// What both systems share of choosing a file: the names never taken and the
// order of the candidates.
#include <cstdio>
#include <cstring>

#include "platform/shared.h"

namespace platform {

bool SearchableName(const char* name, const char* mask, const char* exclude,
                    bool namesIgnoreCase) {
  // A dot name is hidden on POSIX, and CreateTemp makes its files so on
  // both systems.
  if (name[0] == '.' || std::strlen(name) > Str255::kCapacity) return false;
  // An older version's temporary file, possibly the only copy of a segment;
  // in any case where the file system does not tell cases apart, since a
  // DOS program wrote the name in capitals.
  constexpr const char* kOldTemp = "NLSEGtmp.$$$";
  if (namesIgnoreCase ? EqualIgnoringCase(name, kOldTemp) : std::strcmp(name, kOldTemp) == 0)
    return false;
  if (!MatchesWildcards(name, mask)) return false;
  return exclude[0] == '\0' || !MatchesWildcards(name, exclude);
}

bool SameAsAny(const FileInfo& file, const FileInfo* files, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (SameFile(file, files[i])) return true;
  return false;
}

bool NewestFile::Later(const char* a, std::int64_t aSeconds, std::int64_t aNanoseconds,
                       const char* b, std::int64_t bSeconds, std::int64_t bNanoseconds) {
  if (aSeconds != bSeconds) return aSeconds > bSeconds;
  if (aNanoseconds != bNanoseconds) return aNanoseconds > bNanoseconds;
  return CompareFileNames(a, b) > 0;
}

void NewestFile::Offer(const char* candidate, std::int64_t s, std::int64_t ns) {
  if (found && !Later(candidate, s, ns, name, seconds, nanoseconds)) return;
  std::snprintf(name, sizeof name, "%s", candidate);
  seconds = s;
  nanoseconds = ns;
  found = true;
}

}  // namespace platform
