#include "shapes.h"

#include <string>
#include <string_view>

namespace bench {
namespace {

constexpr const char* kTableHead =
    "BAUDDEFAULT 9600\r\n"
    "BAUDRATE 300 1200 2400 9600 14400 16800 19200 28800 33600 300 300 300\r\n";

std::string Letters(long n, int width) {
  std::string text;
  for (int i = 0; i < width; ++i, n /= 26) text += static_cast<char>('A' + n % 26);
  return text;
}

// A letter other than U: a flag that begins with U after a comma starts the
// user flags, which would turn the rest of the entry into another shape.
char NotU(long n) {
  constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTVWXYZ";
  return kLetters[static_cast<std::size_t>(n % static_cast<long>(kLetters.size()))];
}

// The f-th two-character flag of the redundant shape.
std::string PairFlag(int f) { return std::string(1, NotU(f)) + std::to_string(f / 25); }

void Header(std::ostream& out) {
  out << ";A Benchmark segment of one costly shape -- Day number 002 : 00000\r\n"
      << "Host,1000,Shape_Net,Town,Sys_Op,1-2-3-4,9600,CM\r\n";
}

void Entry(std::ostream& out, long n, const std::string& flags) {
  out << ',' << (n % 30000 + 1) << ",Node_" << n << ",Town,Sys_Op,1-2-3-4,9600" << flags
      << "\r\n";
}

// 199 patterns of ten characters: F, eight wildcards ("?" or "$", a
// different mix each) and a last letter; only the last pattern ends in Q.
// Every flag is F, eight letters of its own (so no two entries share a
// flag text) and Q: the 198 patterns before the last fail at its last
// character.
std::string WildcardTable() {
  std::string table = kTableHead;
  std::string line = "FLAGS CM";
  for (int k = 0; k < 199; ++k) {
    std::string pattern = "F";
    for (int bit = 0; bit < 8; ++bit) pattern += (k >> bit & 1) ? '$' : '?';
    pattern += k == 198 ? 'Q' : 'Z';
    line += ' ' + pattern;
    if (line.size() > 200) {
      table += line + "\r\n";
      line = "FLAGS";
    }
  }
  return table + line + "\r\n";
}

void WildcardSegment(std::ostream& out, long entries) {
  Header(out);
  for (long n = 0; n < entries; ++n) {
    std::string flags = ",CM";
    for (int f = 0; f < 10; ++f) {
      flags += ",F";
      flags += Letters(n * 10 + f, 8);
      flags += 'Q';
    }
    Entry(out, n, flags);
  }
}

std::string OneLetterTable() { return std::string(kTableHead) + "FLAGS CM XA\r\n"; }

// 100 one-letter flags that no pattern accepts (the line is cut to 157
// characters on the way, as it would be in a real list).
void OneLetterSegment(std::ostream& out, long entries) {
  Header(out);
  for (long n = 0; n < entries; ++n) {
    std::string flags;
    for (int f = 0; f < 100; ++f) {
      flags += ',';
      flags += NotU(n + f);
    }
    Entry(out, n, flags);
  }
}

// 60 flags of two characters, each heading three or four REDUNDANT pairs
// (199 in all) whose redundant flags the entries do not carry, behind a
// flag of the entry's own (so that no two entries share a flags field and
// each is checked flag by flag).
std::string RedundantTable() {
  std::string table = kTableHead;
  std::string flags = "FLAGS";
  for (int f = 0; f < 60; ++f) flags += ' ' + PairFlag(f);
  flags += " NODE*";
  table += flags + "\r\n";
  for (int pair = 0; pair < 199; ++pair) {
    int f = pair % 60;
    table += "REDUNDANT " + PairFlag(f) + " Z" + Letters(pair, 2) + "\r\n";
  }
  return table;
}

void RedundantSegment(std::ostream& out, long entries) {
  Header(out);
  for (long n = 0; n < entries; ++n) {
    std::string flags = ",NODE" + std::to_string(n);
    for (int f = 0; f < 60; ++f) {
      flags += ',';
      flags += PairFlag(f);
    }
    Entry(out, n, flags);
  }
}

}  // namespace

const Shape kShapes[] = {
    {"wildcards", "199 same-length wildcard patterns failing at the last character, 10 flags",
     WildcardTable, WildcardSegment},
    {"one-letter", "100 invalid one-letter flags", OneLetterTable, OneLetterSegment},
    {"redundant", "199 REDUNDANT pairs, 60 flags", RedundantTable, RedundantSegment},
    {nullptr, nullptr, nullptr, nullptr},
};

}  // namespace bench
