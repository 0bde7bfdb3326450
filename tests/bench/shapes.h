// Segments and check tables of the shapes that cost the flags check the
// most per entry: many wildcard patterns that each fail only at their last
// character, entries of invalid one-letter flags, and long chains of
// REDUNDANT pairs beside entries of 60 flags. The benchmark counts the
// instructions of an entry of each shape against those of a typical one.
#pragma once

#include <ostream>
#include <string>

namespace bench {

struct Shape {
  const char* label;
  const char* what;
  // The check table, then `entries` entry lines (CR LF ended) behind a
  // header line.
  std::string (*table)();
  void (*segment)(std::ostream& out, long entries);
};

// The three shapes, ending with one whose label is null.
extern const Shape kShapes[];

}  // namespace bench
