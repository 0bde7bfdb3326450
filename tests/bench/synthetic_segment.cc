/*
 * Writes a made-up nodelist segment to a stream: zones holding regions, regions holding nets, nets
 * holding nodes, until the wanted number of entry lines is out. Entries are first built clean from
 * random names, phones and flags; a share of the hub and node lines, given per mille, is then
 * altered by one randomly chosen kind of fault. One generator, seeded by the caller and passed by
 * reference, feeds all these choices, so a draw added or dropped changes what follows it. The
 * writer counts comments, entries and faulty lines as it goes and returns the counts.
 */
#include "synthetic_segment.h"

#include <cstddef>
#include <string>
#include <vector>

namespace bench {
namespace {

// splitmix64: tiny, fast, and the same sequence everywhere.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next() {
    // The state moves on before it is mixed, so a seed of zero works like any other.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // n must be positive: zero would divide by zero, and a negative n turns into a huge unsigned
  // divisor.
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
  // Both ends can come up: Between(1, 3) is 1 + Below(3), so 1, 2 or 3.
  int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
  // One draw is used up whatever p is; 0 never holds and 100 always does.
  bool Percent(int p) { return Below(100) < p; }
  bool PerMille(int p) { return Below(1000) < p; }
  template <typename T, std::size_t N>
  const T& Pick(const T (&items)[N]) {
    // N is taken from the array's type, so a list can grow or shrink without a count to keep in
    // step.
    return items[Below(static_cast<int>(N))];
  }

 private:
  std::uint64_t state_;
};

// ---- Names, places, numbers ---------------------------------------------

const char* const kSyllables[] = {
    "ka", "lo", "mer", "tin", "sa", "vo", "ri", "den", "bel", "gor", "an", "ste",
    "mi", "ra", "tu", "nel", "vik", "os", "ha", "lin", "de", "por", "ze", "ul",
    "fa", "bri", "kel", "mo", "ter", "ya", "qui", "do", "sem", "par", "ix", "lu"};
const char* const kSystemKinds[] = {"BBS", "Point", "Online", "Mail", "Gate",
                                    "Station", "Net", "Systems", "Link", "Board"};
const char* const kCountryCodes[] = {"1", "7", "31", "32", "33", "34", "39", "41",
                                     "44", "45", "46", "47", "48", "49", "61", "64",
                                     "358", "372", "375", "380", "420", "421"};
const char* const kDomains[] = {".example", ".example.org", ".example.net", ".test"};

std::string Word(Random& rng, int min_syllables = 2, int max_syllables = 3) {
  std::string word;
  int n = rng.Between(min_syllables, max_syllables);
  for (int i = 0; i < n; ++i) word += rng.Pick(kSyllables);
  // Relies on there being at least one syllable and on syllables starting with a lower-case
  // letter; "ka" + "lo" becomes "Kalo".
  word[0] = static_cast<char>(word[0] - 'a' + 'A');
  return word;
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string Digits(Random& rng, int n) {
  std::string digits;
  for (int i = 0; i < n; ++i) digits += static_cast<char>('0' + rng.Below(10));
  return digits;
}

std::string SystemName(Random& rng) {
  // One draw is split by rising limits: 35% a single word, 35% a word and a kind, 20% two words,
  // 10% two words and a kind.
  int kind = rng.Below(100);
  if (kind < 35) return Word(rng);
  if (kind < 70) return Word(rng) + "_" + rng.Pick(kSystemKinds);
  if (kind < 90) return Word(rng) + "_" + Word(rng);
  return Word(rng) + "_" + Word(rng, 1, 2) + "_" + rng.Pick(kSystemKinds);
}

std::string Location(Random& rng) {
  return rng.Percent(70) ? Word(rng) : Word(rng) + "_" + Word(rng, 1, 2);
}

std::string SysOp(Random& rng) { return Word(rng, 2, 2) + "_" + Word(rng, 2, 3); }

std::string Phone(Random& rng) {
  std::string phone = std::string(rng.Pick(kCountryCodes)) + "-" +
                      Digits(rng, rng.Between(1, 3)) + "-";
  // Either a split local number, as in 7-495-555-0112, or one unbroken run of five to eight
  // digits.
  if (rng.Percent(60)) return phone + Digits(rng, 3) + "-" + Digits(rng, 4);
  return phone + Digits(rng, rng.Between(5, 8));
}

std::string HostName(Random& rng) {
  std::string host = Lower(Word(rng)) + rng.Pick(kDomains);
  // 30% get "bbs." in front, the next 15% "fido.", and the other 55% stay bare.
  int kind = rng.Below(100);
  if (kind < 30) return "bbs." + host;
  if (kind < 45) return "fido." + host;
  return host;
}

std::string Port(Random& rng) { return std::to_string(rng.Between(1024, 65000)); }

// ---- Entries ---------------------------------------------------------------

struct Entry {
  std::string prefix, number, name, location, sysop, phone, baud;
  std::vector<std::string> flags;
  std::vector<std::string> user;
  bool glued_user = false;  // ",UENC" rather than ",U,ENC", as older lists have it

  std::string Line() const {
    // An empty prefix still leaves its comma, so an ordinary node starts as ",12,Name". The seven
    // fixed fields give at least six commas, which the blank fault in FaultyLine counts on.
    std::string line = prefix + "," + number + "," + name + "," + location + "," +
                       sysop + "," + phone + "," + baud;
    for (const std::string& flag : flags) line += "," + flag;
    for (std::size_t i = 0; i < user.size(); ++i) {
      // Only the first user flag brings the U with it: ENC and SMH give ",U,ENC,SMH", or
      // ",UENC,SMH" when glued. Without user flags no U is written.
      line += i == 0 ? (glued_user ? ",U" : ",U,") : ",";
      line += user[i];
    }
    return line;
  }
};

void AddInternetFlags(Random& rng, Entry& e) {
  std::string host = HostName(rng);
  // Collected apart from the entry's own flags, so that the INA flag can go first or last among
  // the internet flags without landing ahead of CM or the modem flags.
  std::vector<std::string> flags;
  // Set when the host name still has to be given by an INA flag; "IBN:host" carries the name
  // itself and needs none.
  bool ina = false;
  int binkp = rng.Below(100);
  if (binkp < 55) {
    flags.push_back("IBN");
    ina = rng.Percent(80);
  } else if (binkp < 80) {
    flags.push_back("IBN:" + host);
  } else if (binkp < 86) {
    flags.push_back("IBN:" + Port(rng));
    ina = true;
  } else {
    // No IBN for the last 14%: the host is named by INA, and the protocol comes from the draws
    // below.
    ina = true;
  }
  if (rng.Percent(25)) flags.push_back(rng.Percent(80) ? "ITN" : "ITN:" + Port(rng));
  if (rng.Percent(14)) flags.push_back("IFC");
  if (rng.Percent(4)) flags.push_back("IFT");
  if (rng.Percent(3)) flags.push_back("IVM");
  // Reached empty only when IBN was left out and no other protocol was drawn; ITN then keeps INA
  // from standing alone.
  if (flags.empty()) flags.push_back("ITN");
  if (ina) {
    // The iterator is taken right before the insert, after the last push_back above, since a
    // push_back may move the vector's storage and leave it dangling.
    auto at = rng.Percent(50) ? flags.begin() : flags.end();
    flags.insert(at, "INA:" + host);
  }
  if (rng.Percent(5)) flags.push_back("IMI:" + Lower(Word(rng)) + "@" + host);
  if (rng.Percent(6)) flags.push_back("IEM:" + Lower(Word(rng)) + "@" + host);
  if (rng.Percent(5)) flags.push_back("PING");
  if (rng.Percent(4)) flags.push_back("ICM");
  if (rng.Percent(1)) flags.push_back("INO4");
  e.flags.insert(e.flags.end(), flags.begin(), flags.end());
}

void AddModemFlags(Random& rng, Entry& e) {
  // The limits add up to 97, so 3% of modem entries carry no compression flag.
  int compression = rng.Below(100);
  if (compression < 80) {
    e.flags.push_back("XA");
  } else if (compression < 90) {
    e.flags.push_back("XX");
  } else if (compression < 94) {
    e.flags.push_back("XW");
  } else if (compression < 97) {
    e.flags.push_back("XR");
  }
  // Each branch adds a set of flags that go together, so a clean entry does not mix, say, ZYX with
  // H16. V32 and V42 appear only without V32B and V42B, which leaves the redundant pairs to
  // FaultyLine.
  int modem = rng.Below(100);
  if (modem < 40) {
    e.flags.push_back("V34");
    if (rng.Percent(50)) e.flags.push_back("V32B");
    e.flags.push_back("V42B");
    if (rng.Percent(20)) e.flags.push_back("VFC");
  } else if (modem < 60) {
    e.flags.push_back("V32B");
    e.flags.push_back("V42B");
  } else if (modem < 68) {
    e.flags.push_back(rng.Percent(60) ? "V90C" : "V90S");
    if (rng.Percent(20)) e.flags.push_back("X2C");
    e.flags.push_back("V34");
    e.flags.push_back("V42B");
  } else if (modem < 78) {
    e.flags.push_back("H16");
    e.flags.push_back("V32B");
    e.flags.push_back("V42B");
    if (rng.Percent(30)) e.flags.push_back("HST");
  } else if (modem < 85) {
    e.flags.push_back("ZYX");
    if (rng.Percent(30)) e.flags.push_back("Z19");
    e.flags.push_back("V32B");
    e.flags.push_back("V42B");
  } else if (modem < 90) {
    e.flags.push_back("V32BV42B");  // combined, valid through CFLAGS
  } else if (modem < 94) {
    e.flags.push_back(rng.Percent(50) ? "H14" : "H96");
    e.flags.push_back("V42B");
  } else if (modem < 98) {
    e.flags.push_back("V32");
    e.flags.push_back("V42");
  } else {
    e.flags.push_back("V22");
  }
}

// MakeEntry draws from this list with a literal 6; a flag added or removed here needs that number
// changed in both places.
const char* const kUserFlags[] = {"ENC", "SDS", "SMH", "NEC", "REC", "ZEC"};

// A clean entry of the given prefix. IP-only systems have no phone to
// publish, so they stand as Pvt (or with a prefix that allows it).
Entry MakeEntry(Random& rng, const std::string& prefix, int number, bool ip_only) {
  // The order of the steps below is the order of the flags in the line. The cut at the end drops
  // whole flags from the back of the list, so time and "#" flags go before modem flags, and CM
  // goes last. User flags are never cut.
  Entry e;
  e.prefix = prefix;
  e.number = std::to_string(number);
  e.name = SystemName(rng);
  e.location = Location(rng);
  e.sysop = SysOp(rng);
  if (ip_only) {
    e.phone = "-Unpublished-";
    e.baud = rng.Percent(85) ? "300" : "9600";
    if (rng.Percent(70)) e.flags.push_back("CM");
    if (rng.Percent(35)) e.flags.push_back("MO");
    AddInternetFlags(rng, e);
  } else {
    e.phone = Phone(rng);
    int baud = rng.Below(100);
    // The limits are cumulative: 55% 9600, 30% 33600, 5% 28800, 5% 14400, 4% 2400 and 1% 1200.
    e.baud = baud < 55 ? "9600" : baud < 85 ? "33600" : baud < 90 ? "28800"
           : baud < 95 ? "14400" : baud < 99 ? "2400" : "1200";
    if (rng.Percent(75)) e.flags.push_back("CM");
    if (rng.Percent(4)) e.flags.push_back("MO");
    if (rng.Percent(3)) e.flags.push_back("LO");
    AddModemFlags(rng, e);
    if (rng.Percent(35)) AddInternetFlags(rng, e);
  }
  if (rng.Percent(15)) {
    std::string t = "T";
    // Below(24) gives A to X. The last letter may be of either case, and both count as clean here.
    t += static_cast<char>('A' + rng.Below(24));
    t += static_cast<char>((rng.Percent(50) ? 'A' : 'a') + rng.Below(24));
    e.flags.push_back(t);
  }
  if (rng.Percent(5)) e.flags.push_back("#" + Digits(rng, 2));
  if (rng.Percent(1)) e.flags.push_back("!" + Digits(rng, 2));
  if (rng.Percent(2)) e.flags.push_back("NC");
  if (rng.Percent(15)) {
    int first = rng.Below(6);
    e.user.push_back(kUserFlags[first]);
    // A step of 1 to 5 round a list of six never comes back to the first flag, so the two always
    // differ: first 4 and step 3 give 7 % 6 = 1, SDS.
    if (rng.Percent(25)) e.user.push_back(kUserFlags[(first + rng.Between(1, 5)) % 6]);
    e.glued_user = rng.Percent(25);
  }
  // Published lines stay well under the 157-character limit.
  while (e.Line().size() > 150 && !e.flags.empty()) e.flags.pop_back();
  return e;
}

// ---- Faults ------------------------------------------------------------------

enum class Fault {
  kSpaces,
  kTailCommas,
  kLowerCase,
  kInvalidFlag,
  kRedundantFlag,
  kDuplicateFlag,
  kInvalidUserFlag,
  kBadPhone,
  kPvtMismatch,
  kBadBaud,
  kOverLong,
  kUnknownPrefix,
  kConversion,
  kRemovedSysOp,
};

struct WeightedFault {
  Fault fault;
  int weight;
};

// Roughly how often each kind turns up in segments as they arrive.
const WeightedFault kFaults[] = {
    {Fault::kSpaces, 12},        {Fault::kTailCommas, 10},
    {Fault::kLowerCase, 14},     {Fault::kInvalidFlag, 12},
    {Fault::kRedundantFlag, 8},  {Fault::kDuplicateFlag, 8},
    {Fault::kInvalidUserFlag, 6}, {Fault::kBadPhone, 8},
    {Fault::kPvtMismatch, 8},    {Fault::kBadBaud, 5},
    {Fault::kOverLong, 3},       {Fault::kUnknownPrefix, 3},
    {Fault::kConversion, 3},     {Fault::kRemovedSysOp, 1},
};

Fault PickFault(Random& rng) {
  // Weights are relative and summed here, so they need not add up to 100 and a new row needs no
  // other change.
  int total = 0;
  for (const WeightedFault& f : kFaults) total += f.weight;
  int pick = rng.Below(total);
  for (const WeightedFault& f : kFaults) {
    // Walks the rows, taking off each weight passed: a pick of 25 becomes 13 after kSpaces and 3
    // after kTailCommas, which is below 14, so kLowerCase. The pick starts below the total, so
    // some row always matches.
    if (pick < f.weight) return f.fault;
    pick -= f.weight;
  }
  return Fault::kSpaces;
}

int IndexOf(const std::vector<std::string>& flags, const std::string& flag) {
  for (std::size_t i = 0; i < flags.size(); ++i) {
    // Exact and case-sensitive: "V32" does not match "V32B". The first match wins, and -1 means
    // absent.
    if (flags[i] == flag) return static_cast<int>(i);
  }
  return -1;
}

void InsertAnywhere(Random& rng, std::vector<std::string>& flags, const std::string& flag) {
  // The + 1 allows a place behind the last flag and keeps Below away from zero when the list is
  // empty.
  flags.insert(flags.begin() + rng.Below(static_cast<int>(flags.size()) + 1), flag);
}

// Flags no check table of ours accepts, as they are met in old lists.
const char* const kJunkFlags[] = {"V32T", "X75",  "V110H", "V120L", "NPK", "BND",
                                  "V34+", "V.FC", "9600",  "FAX",   "MNP", "K12"};
const char* const kBadUserFlags[] = {"MOB", "LMR", "FAX", "ANSI", "GNU"};
const char* const kBadBaudRates[] = {"56000", "16800", "57600", "64000", "115200", "38400"};
const char* const kUnknownPrefixes[] = {"Point", "Boss", "Node", "Hbu", "Priv", "Hld"};

std::string BadPhone(Random& rng, const std::string& phone) {
  switch (rng.Below(6)) {
    case 0: return "+" + phone;
    case 1: return "000-192-0-2-" + std::to_string(rng.Between(1, 254));  // IP as phone
    case 2: return "(0" + Digits(rng, 2) + ")" + Digits(rng, 6);
    case 3: return std::string(rng.Pick(kCountryCodes)) + "/" + Digits(rng, 2) + "/" + Digits(rng, 6);
    case 4: return "-none-";
    default: return phone + "x" + Digits(rng, 2);
  }
}

std::string LowerFlag(Random& rng, const std::string& flag) {
  std::size_t colon = flag.find(':');
  // Without a colon this is the whole flag, as substr takes npos as "to the end". Only the head is
  // lowered; a host or port behind the colon stays as it is.
  std::string head = flag.substr(0, colon);
  std::string tail = colon == std::string::npos ? "" : flag.substr(colon);
  // Either the whole flag, or its letters after the first, as in "V42b".
  if (rng.Percent(50) || head.size() < 2) return Lower(head) + tail;
  return head.substr(0, 1) + Lower(head.substr(1)) + tail;
}

bool HasLetter(const std::string& flag) {
  for (char c : flag) {
    if (c >= 'A' && c <= 'Z') return true;
  }
  return false;
}

std::string FaultyLine(Random& rng, Entry e, Fault fault) {
  switch (fault) {
    case Fault::kSpaces: {
      // A name without an underscore has nothing to turn into a blank, so that choice falls
      // through to the blank beside a comma.
      int where = rng.Below(3);
      if (where == 0 && e.name.find('_') != std::string::npos) {
        for (char& c : e.name) {
          if (c == '_') c = ' ';
        }
        return e.Line();
      }
      if (where == 1) {
        e.location = " " + e.location + " ";
        return e.Line();
      }
      // A blank beside one of the commas, as editors leave it.
      std::string line = e.Line();
      std::vector<std::size_t> commas;
      for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == ',') commas.push_back(i);
      }
      std::size_t comma = commas[rng.Below(static_cast<int>(commas.size()))];
      // Adding 0 puts the blank before the comma, adding 1 behind it.
      return line.insert(comma + rng.Below(2), " ");
    }
    case Fault::kTailCommas:
      return e.Line() + (rng.Percent(75) ? "," : ",,");
    case Fault::kLowerCase: {
      int wanted = rng.Between(1, 2);
      int changed = 0;
      // The tries are limited because a list may hold nothing but flags that are skipped below,
      // and the loop would then never end.
      for (int tries = 0; tries < 8 && changed < wanted; ++tries) {
        // Below must not be called with zero.
        if (e.flags.empty()) break;
        std::string& flag = e.flags[rng.Below(static_cast<int>(e.flags.size()))];
        // Digit-only flags such as "#02" have no case to change. T flags are left out because
        // MakeEntry already writes their last letter in either case.
        if (!HasLetter(flag) || flag[0] == 'T') continue;
        flag = LowerFlag(rng, flag);
        ++changed;
      }
      // Makes sure the line still shows the fault when no flag could be picked.
      if (changed == 0) e.flags.insert(e.flags.begin(), "cm");
      return e.Line();
    }
    case Fault::kInvalidFlag: {
      std::string junk = rng.Pick(kJunkFlags);
      if (IndexOf(e.flags, junk) < 0) InsertAnywhere(rng, e.flags, junk);
      else e.flags.push_back("IRD:" + HostName(rng));
      return e.Line();
    }
    case Fault::kRedundantFlag: {
      int v32b = IndexOf(e.flags, "V32B");
      int v42b = IndexOf(e.flags, "V42B");
      int xa = IndexOf(e.flags, "XA");
      if (v32b >= 0) {
        // The weaker flag goes right before or right behind the stronger one, so both orders are
        // met.
        e.flags.insert(e.flags.begin() + v32b + rng.Below(2), "V32");
      } else if (v42b >= 0) {
        e.flags.insert(e.flags.begin() + v42b + rng.Below(2), "V42");
      } else if (xa >= 0) {
        e.flags.insert(e.flags.begin() + xa + 1, rng.Percent(50) ? "XX" : "XW");
      } else {
        e.flags.push_back("V32");
        e.flags.push_back("V32B");
      }
      return e.Line();
    }
    case Fault::kDuplicateFlag:
      if (e.flags.empty()) {
        e.flags = {"CM", "CM"};
      } else {
        int i = rng.Below(static_cast<int>(e.flags.size()));
        // The copy lands anywhere behind the original: with three flags and i = 1, Below(2) leads
        // to position 2 or 3, the latter being the end. Inserting an element of the same vector is
        // fine, as the library has to allow for it.
        e.flags.insert(e.flags.begin() + i + 1 + rng.Below(static_cast<int>(e.flags.size()) - i), e.flags[i]);
      }
      return e.Line();
    case Fault::kInvalidUserFlag:
      if (rng.Percent(50)) {
        // A T-flag behind the U, where lists before 2004 put it.
        std::string t = "T";
        t += static_cast<char>('A' + rng.Below(24));
        t += static_cast<char>('a' + rng.Below(24));
        e.user.push_back(t);
      } else {
        e.user.push_back(rng.Pick(kBadUserFlags));
      }
      return e.Line();
    case Fault::kBadPhone:
      // An unpublished entry first gets a random phone, so that there is a number to spoil.
      e.phone = BadPhone(rng, e.phone == "-Unpublished-" ? Phone(rng) : e.phone);
      return e.Line();
    case Fault::kPvtMismatch:
      // Works both ways: an unpublished phone loses the prefix that allowed it, and a published
      // one is put under Pvt.
      if (e.phone == "-Unpublished-") {
        e.prefix = "";
      } else {
        e.prefix = "Pvt";
      }
      return e.Line();
    case Fault::kBadBaud:
      e.baud = rng.Pick(kBadBaudRates);
      return e.Line();
    case Fault::kOverLong: {
      e.name = Word(rng, 3, 4) + "_" + Word(rng, 3, 4) + "_" + rng.Pick(kSystemKinds);
      if (rng.Percent(40)) e.location = Word(rng, 3, 4) + "_" + Word(rng, 3, 4);
      // Between 158 and 207 characters, so always past the 157-character limit.
      std::size_t target = 158 + static_cast<std::size_t>(rng.Below(50));
      // The length is measured anew after each flag, and the loop ends at the first line that
      // reaches the target.
      for (std::size_t length = e.Line().size(); length < target; length = e.Line().size()) {
        std::string host = Lower(Word(rng, 3, 4)) + "." + HostName(rng);
        std::string flag;
        switch (rng.Below(3)) {
          case 0: flag = "INA:" + host; break;
          case 1: flag = "IBN:" + host + ":" + Port(rng); break;
          default: flag = "IEM:" + Lower(Word(rng)) + "@" + host; break;
        }
        // Longer than the 255 characters a line is read with would test
        // the reader's cut, not the checker's.
        if (length + 1 + flag.size() > 250) flag = "ITN:" + Port(rng);
        // The swap above always fits: the length is under 207 here, and a comma with "ITN:65000"
        // adds at most ten characters.
        e.flags.push_back(flag);
      }
      return e.Line();
    }
    case Fault::kUnknownPrefix:
      e.prefix = rng.Pick(kUnknownPrefixes);
      return e.Line();
    case Fault::kConversion: {
      int v32b = IndexOf(e.flags, "V32B");
      int v42b = IndexOf(e.flags, "V42B");
      // Replaced in place, so the long spelling stands where the clean flag stood.
      if (v32b >= 0) e.flags[v32b] = "V32BIS";
      else if (v42b >= 0) e.flags[v42b] = "V42BIS";
      else e.flags.push_back("V32BIS");
      return e.Line();
    }
    case Fault::kRemovedSysOp:
      e.sysop = "Former_SysOp";  // a DELENTRY name of the example table
      return e.Line();
  }
  return e.Line();
}

// ---- Segment ---------------------------------------------------------------

class SegmentWriter {
 public:
  SegmentWriter(std::ostream& out, long entries, int faults_per_mille, std::uint64_t seed)
      : out_(out), target_(entries), faults_per_mille_(faults_per_mille), rng_(seed) {}

  SegmentShape Write() {
    Comment(";A Fidonet Nodelist for Friday, January 2, 2026 -- Day number 002 : 00000");
    Comment(";S");
    Comment(";S  Synthetic segment for timing whole runs; every name, place and");
    Comment(";S  number in it is made up.");
    Comment(";S");
    // Zones go on for as long as entries are wanted, and each has at most 40 regions. Full is
    // asked at every level, so the segment stops on the exact count, even in the middle of a net.
    for (int zone = 1; !Full(); ++zone) {
      Comment(";S");
      Plain(MakeEntry(rng_, "Zone", zone, false), Word(rng_) + "_Zone");
      for (int region = 10; region < 50 && !Full(); ++region) {
        Comment(";S");
        Plain(MakeEntry(rng_, "Region", region, false), Word(rng_) + "_Region");
        int nets = rng_.Between(4, 16);
        // At most 16 nets to a region, so numbers cannot run into the next one: region 10 has 1000
        // to 1015, region 11 starts at 1100.
        for (int n = 0; n < nets && !Full(); ++n) Net(region * 100 + n);
      }
    }
    return shape_;
  }

 private:
  // Only entries count towards the target; comment lines come on top.
  bool Full() const { return shape_.entries >= target_; }

  void Comment(const std::string& text) {
    out_ << text << "\r\n";
    ++shape_.comments;
  }

  void Line(const std::string& line) {
    out_ << line << "\r\n";
    ++shape_.entries;
  }

  // Zone, Region and Host lines stay clean: a fault there would shift the
  // addresses of every entry below.
  void Plain(Entry e, const std::string& name) {
    if (Full()) return;
    e.name = name;
    Line(e.Line());
  }

  void Node(const Entry& e) {
    // Needed because Net may write a hub and a node in one round, and the hub may have been the
    // last entry wanted.
    if (Full()) return;
    // Decided for each line on its own, so the share of faulty lines is only near the wanted one;
    // 0 gives none and 1000 alters every hub and node.
    if (rng_.PerMille(faults_per_mille_)) {
      ++shape_.faulty;
      Line(FaultyLine(rng_, e, PickFault(rng_)));
    } else {
      Line(e.Line());
    }
  }

  void Net(int net) {
    if (rng_.Percent(40)) Comment(";S");
    if (rng_.Percent(12)) Comment(";S  " + Word(rng_) + " net, " + Location(rng_));
    Plain(MakeEntry(rng_, "Host", net, rng_.Percent(10)), Word(rng_) + "_Net");
    int nodes = rng_.Between(3, 50);
    int number = rng_.Between(1, 4);
    for (int k = 0; k < nodes && !Full(); ++k) {
      if (rng_.Percent(5)) {
        // Moves up to the next full hundred, always above the current number: 37 gives 100, and
        // 100 gives 200. The hub's first node then follows at 101 or later.
        number = (number / 100 + 1) * 100;
        Node(MakeEntry(rng_, "Hub", number, rng_.Percent(10)));
        ++number;
      }
      if (rng_.PerMille(15)) Comment(";S");
      bool ip_only = rng_.Percent(8);
      int kind = rng_.Below(100);
      const char* prefix = ip_only ? "Pvt" : kind < 3 ? "Hold" : kind < 6 ? "Down" : "";
      Node(MakeEntry(rng_, prefix, number, ip_only));
      // A step of at least 1 keeps node numbers rising, so none repeats within a net.
      number += rng_.Between(1, 6);
    }
  }

  std::ostream& out_;
  long target_;
  int faults_per_mille_;
  // Declared before shape_ and handed to the helpers by reference; a copy would repeat the same
  // draws.
  Random rng_;
  SegmentShape shape_;
};

}  // namespace

SegmentShape WriteSyntheticSegment(std::ostream& out, long entries, int faults_per_mille,
                                   std::uint64_t seed) {
  // The writer lives for this one call and starts from the seed, so no state carries over from one
  // segment to the next. The stream is only borrowed.
  return SegmentWriter(out, entries, faults_per_mille, seed).Write();
}

}  // namespace bench
