// CONVERT: the texts a check table replaces in a flags field before its
// flags are tested.
#include "check/convert.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "check/words.h"

namespace {

// Texts of a few characters: a plain loop beats a library call.
bool StartsWith(std::string_view text, std::string_view start) {
  if (start.size() > text.size()) return false;
  for (std::size_t i = 0; i < start.size(); ++i)
    if (text[i] != start[i]) return false;
  return true;
}

// Sets the bit of each CONVERT text that begins at text[i]; true for one.
bool ConversionsAt(std::string_view text, std::size_t i, const TCheckTables& t,
                   std::uint64_t* mask) {
  bool any = false;
  std::string_view from = text.substr(i);
  if (from.size() >= 4) {
    for (int k = t.ConvertBuckets[ConvertStart(from.data())]; k != 0; k = t.ConvertNext[k - 1]) {
      if (!StartsWith(from, t.Conversions[k - 1].FromText.View())) continue;
      SetBit(mask, k - 1);
      any = true;
    }
  }
  for (int s = 0; s < t.ShortConvertCount; ++s) {
    int k = t.ShortConverts[s];
    if (!from.starts_with(t.Conversions[k].FromText.View())) continue;
    SetBit(mask, k);
    any = true;
  }
  return any;
}

// Which CONVERT texts occur in text, one bit each; false when none does.
bool OccurringConversions(std::string_view text, const TCheckTables& t, std::uint64_t* mask) {
  std::memset(mask, 0, 4 * sizeof mask[0]);
  bool any = false;
  // Where every text begins with a comma, as a flag would, only the commas
  // need a look.
  if (t.ConvertFirsts[0] == std::uint64_t{1} << ',' &&
      (t.ConvertFirsts[1] | t.ConvertFirsts[2] | t.ConvertFirsts[3]) == 0) {
    for (std::size_t i = 0; i < text.size(); ++i)
      if (text[i] == ',') any |= ConversionsAt(text, i, t, mask);
    return any;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (t.ConvertFirsts[c >> 6] >> (c & 63) & 1) any |= ConversionsAt(text, i, t, mask);
  }
  return any;
}

}  // namespace

void ApplyConversions(Str255& field, const TCheckTables& tables) {
  if (tables.ConversionCount == 0) return;
  std::uint64_t occurring[4];
  if (!OccurringConversions(field, tables, occurring)) return;
  for (int i = 0; i < tables.ConversionCount; ++i) {
    if (!HasBit(occurring, i)) continue;
    const TConversion& conversion = tables.Conversions[i];
    std::size_t at = field.Find(conversion.FromText);
    if (at == Str255::npos) continue;
    Str255 converted = field.View().substr(0, at);
    converted += conversion.ToText;
    converted += field.View().substr(at + conversion.FromText.Length());
    field = converted;
    // The field has changed: what occurs in it is found anew.
    OccurringConversions(field, tables, occurring);
  }
}

bool MayConvert(std::string_view text, const TCheckTables& tables) {
  if (text.empty()) return false;
  unsigned char c = static_cast<unsigned char>(text[0]);
  if (!(tables.ConvertSeconds[c >> 6] >> (c & 63) & 1)) return false;
  for (int i = 0; i < tables.ConversionCount; ++i)
    if (text.starts_with(tables.Conversions[i].FromText.View().substr(1))) return true;
  return false;
}
