// What both systems share of choosing a file: the order of the candidates.
#include <cstdio>

#include "platform/platform.h"

namespace platform {

void NewestFile::Offer(const char* candidate, std::int64_t s, std::int64_t ns) {
  bool later = !found || s > seconds ||
               (s == seconds && (ns > nanoseconds ||
                                 (ns == nanoseconds && CompareFileNames(candidate, name) > 0)));
  if (!later) return;
  std::snprintf(name, sizeof name, "%s", candidate);
  seconds = s;
  nanoseconds = ns;
  found = true;
}

}  // namespace platform
