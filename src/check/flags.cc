#include <cstddef>
#include <cstdint>

#include "check/check.h"
#include "run/run.h"
#include "segment/segment.h"
#include "tables/tables.h"

namespace {

// Capacity of the flag lists of one entry. Only runs of empty fields could
// pass it, and those are never stored (below), so it is never reached: a
// field of 255 characters holds at most 128 non-empty flags.
constexpr std::size_t kMaxEntryFlags = 200;

struct TFlagList {
  TFlag Slots[kMaxEntryFlags];
  std::size_t Count = 0;
};

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool MatchesAny(TFlag& flag, const TFlag* patterns, int count) {
  for (int i = 0; i < count; ++i) {
    if (MatchFlag(flag, patterns[i])) return true;
  }
  return false;
}

// Each piece, in table order, is cut out once where it first occurs; a
// combined flag is one that nothing is left of (V32BV42B with the pieces
// V32B and V42B, but not V32BV32B).
bool IsCombinedFlag(const TFlag& flag) {
  TFlag rest = flag;
  for (int i = 0; i < CheckTables.CFlagCount; ++i) {
    const TFlag& piece = CheckTables.CFlags[i];
    std::size_t at = rest.Find(piece);
    if (at != TFlag::npos) rest.Erase(at, piece.Length());
  }
  return rest.Empty();
}

void ApplyConversions(Str255& field) {
  for (int i = 0; i < CheckTables.ConversionCount; ++i) {
    const TConversion& conversion = CheckTables.Conversions[i];
    std::size_t at = field.Find(conversion.FromText);
    if (at == Str255::npos) continue;
    Str255 converted = field.View().substr(0, at);
    converted += conversion.ToText;
    converted += field.View().substr(at + conversion.FromText.Length());
    field = converted;
  }
}

}  // namespace

bool MatchFlag(TFlag& flag, const TFlag& pattern) {
  if (flag.Length() != pattern.Length() &&
      !(flag.Length() > pattern.Length() && pattern.Contains("*"))) {
    return false;
  }
  // A "*" comes before the end of the pattern is passed, so the pattern is
  // never read beyond its length.
  bool match = true;
  for (std::size_t i = 0; i < flag.Length() && match; ++i) {
    char p = pattern[i];
    if (p == '*') break;
    if (p == '$') {
      match = IsLetter(flag[i]);
    } else if (p == '@') {
      match = IsDigit(flag[i]);
    } else if (p != '?') {
      char upper = UpChar(flag[i]);
      if (upper != flag[i]) {
        flag[i] = upper;
        ++SegmentCounts.CaseConversions;
      }
      match = UpChar(p) == upper;
    }
  }
  return match;
}

Str255 CheckFlags(Str255 field, Str25 nodeText) {
  TErrorCounters& counts = SegmentCounts;
  ApplyConversions(field);

  Str255 flagPart = field;
  Str255 userPart;
  std::size_t marker = field.Find(",U");
  if (marker != Str255::npos) {
    flagPart.Truncate(marker);
    userPart = field.View().substr(marker);
    bool commaBehind = userPart.Length() > 2 && userPart[2] == ',';
    userPart.Erase(0, commaBehind ? 3 : 2);
    // A repeated marker leaves only its comma, so its flags join the others.
    for (std::size_t at = userPart.Find(",U"); at != Str255::npos;
         at = userPart.Find(",U")) {
      userPart.Erase(at + 1, 1);
    }
  }

  TFlagList entryFlags;
  TFlagList entryUserFlags;
  // The leading comma goes, whatever character stands there.
  flagPart.Erase(0, 1);
  // An empty ordinary flag is always valid, matches no redundancy or
  // duplicate and is dropped by the rebuild, so it is not stored at all:
  // that keeps a long run of commas from pushing real flags off the list.
  while (!flagPart.Empty() && entryFlags.Count < kMaxEntryFlags) {
    TFlag flag = CutField(flagPart);
    if (!flag.Empty()) entryFlags.Slots[entryFlags.Count++] = flag;
  }

  for (std::size_t i = 0; i < entryFlags.Count; ++i) {
    TFlag& flag = entryFlags.Slots[i];
    if (MatchesAny(flag, CheckTables.ValidFlags, CheckTables.ValidFlagCount)) continue;
    if (IsCombinedFlag(flag)) continue;
    ConsoleLine({"# ERROR  : invalid flag \"", flag, "\" for ", nodeText});
    MustWriteLine(ReportText, {" ERROR  : invalid flag ", flag, " for ", nodeText});
    ++counts.FlagErrors;
    flag = "";
  }

  // User flags are tested as they are taken off, in field order, and only
  // valid ones are kept: every invalid one (empty ones too) is reported
  // however many there are.
  while (!userPart.Empty() && entryUserFlags.Count < kMaxEntryFlags) {
    TFlag flag = CutField(userPart);
    if (MatchesAny(flag, CheckTables.ValidUserFlags, CheckTables.ValidUserFlagCount)) {
      entryUserFlags.Slots[entryUserFlags.Count++] = flag;
      continue;
    }
    ++counts.UserFlagErrors;
    WriteFinding("# ", {"ERROR  : invalid user flag ", flag, " for ", nodeText});
  }

  for (std::size_t i = 0; i < entryFlags.Count; ++i) {
    for (int r = 0; r < CheckTables.RedundancyCount; ++r) {
      const TRedundancy& pair = CheckTables.Redundancies[r];
      // Re-read slot i for every pair: a pair naming a flag redundant beside
      // itself empties it.
      if (entryFlags.Slots[i].Empty() || entryFlags.Slots[i] != pair.Flag) continue;
      for (std::size_t k = 0; k < entryFlags.Count; ++k) {
        TFlag& other = entryFlags.Slots[k];
        if (other.Empty() || other != pair.RedundantFlag) continue;
        WriteFinding("# ", {"WARNING: redundant flag ", other, " due to ",
                            entryFlags.Slots[i], " for ", nodeText});
        other = "";
        ++counts.RedundantFlags;
      }
    }
  }

  for (std::size_t i = 0; i < entryFlags.Count; ++i) {
    const TFlag& flag = entryFlags.Slots[i];
    for (std::size_t j = i + 1; j < entryFlags.Count && !flag.Empty(); ++j) {
      if (entryFlags.Slots[j] != flag) continue;
      WriteFinding("# ", {"WARNING: duplicate flag ", flag, " for ", nodeText});
      entryFlags.Slots[j] = "";
      ++counts.DuplicateFlags;
    }
  }

  Str255 result;
  for (std::size_t i = 0; i < entryFlags.Count; ++i) {
    if (entryFlags.Slots[i].Empty()) continue;
    result += ',';
    result += entryFlags.Slots[i];
  }
  bool markerWritten = false;
  for (std::size_t i = 0; i < entryUserFlags.Count; ++i) {
    if (entryUserFlags.Slots[i].Empty()) continue;
    if (!markerWritten) result += ",U";
    markerWritten = true;
    result += ',';
    result += entryUserFlags.Slots[i];
  }
  return result;
}
