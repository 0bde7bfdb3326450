// Synthetic nodelist segments for the benchmark: shaped like published
// lists (zones, regions, nets with hubs, Pvt, Hold and Down entries, the
// usual modem and Internet flag mixes, user flags, comment lines) with a
// small share of the faults the checker repairs. Every name, place and
// number is made up here.
#pragma once

#include <cstdint>
#include <ostream>

namespace bench {

struct SegmentShape {
  long entries = 0;   // lines the checker sees
  long comments = 0;  // lines that begin with ";"
  long faulty = 0;    // entries given one fault
};

inline constexpr std::uint64_t kSeed = 0x4C57'2026'0102'0001;

// Writes a segment of exactly `entries` entry lines, CR LF ended, with its
// own header line. `faults_per_mille` of the entries carry one fault.
// The same arguments give the same bytes on every machine and library: the
// generator uses its own random numbers, never the standard distributions,
// whose results differ between implementations.
SegmentShape WriteSyntheticSegment(std::ostream& out, long entries,
                                   int faults_per_mille,
                                   std::uint64_t seed = kSeed);

}  // namespace bench
