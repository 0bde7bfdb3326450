// What both systems share of choosing a file: the order of the candidates.
#include <cstdio>

#include "platform/platform.h"

namespace platform {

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
