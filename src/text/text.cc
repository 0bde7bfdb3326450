#include "text/text.h"

Str255 UpStr(std::string_view s) {
  Str255 out(s);
  for (std::size_t i = 0; i < out.Length(); ++i) out[i] = UpChar(out[i]);
  return out;
}

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool TryStrToInt(std::string_view s, std::int32_t& value) {
  value = 0;
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  std::uint64_t magnitude = 0;
  if (i < s.size() && s[i] == '$') {
    ++i;
    if (i == s.size()) return false;
    for (; i < s.size(); ++i) {
      int d = HexDigit(s[i]);
      if (d < 0) return false;
      magnitude = magnitude * 16 + static_cast<std::uint64_t>(d);
      if (magnitude > 0xFFFFFFFFu) return false;
    }
    // The 32 bits of a hex number are read as a signed value: $FFFFFFFF is -1.
    std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
    if (negative) bits = 0u - bits;
    value = static_cast<std::int32_t>(bits);
    return true;
  }
  if (i == s.size()) return false;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    magnitude = magnitude * 10 + static_cast<std::uint64_t>(s[i] - '0');
    if (magnitude > 2147483647u) return false;
  }
  std::int32_t decimal = static_cast<std::int32_t>(magnitude);
  value = negative ? -decimal : decimal;
  return true;
}

std::int32_t StrToInt(std::string_view s) {
  std::int32_t value;
  TryStrToInt(s, value);
  return value;
}

Str11 IntToStr(std::int32_t value) {
  char digits[11];
  std::size_t n = 0;
  // Work on the unsigned magnitude so the smallest value has no overflow.
  std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value)
                                      : static_cast<std::uint32_t>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  Str11 out;
  if (value < 0) out += '-';
  while (n > 0) out += digits[--n];
  return out;
}

Str255 CutWord(Str255& text) {
  std::string_view s = text.View();
  std::size_t end = 0;
  while (end < s.size() && s[end] != ' ' && s[end] != '\t') ++end;
  Str255 word(s.substr(0, end));
  std::size_t rest = end;
  while (rest < s.size() && (s[rest] == ' ' || s[rest] == '\t')) ++rest;
  text.Erase(0, rest);
  return word;
}

Str255 TrimSpaces(std::string_view s) {
  std::size_t begin = 0, end = s.size();
  while (begin < end && s[begin] == ' ') ++begin;
  while (end > begin && s[end - 1] == ' ') --end;
  return Str255(s.substr(begin, end - begin));
}

bool MatchesWildcards(const char* name, const char* pattern) {
  // Iterative "*" matching with one back-track point.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name) {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == '?' || (*pattern && UpChar(*pattern) == UpChar(*name))) {
      ++pattern;
      ++name;
    } else if (star) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

int CompareFileNames(const char* a, const char* b) {
  for (const char *x = a, *y = b;; ++x, ++y) {
    unsigned char cx = static_cast<unsigned char>(UpChar(*x));
    unsigned char cy = static_cast<unsigned char>(UpChar(*y));
    if (cx != cy) return cx < cy ? -1 : 1;
    if (cx == 0) break;
  }
  // Names that differ only in letter case (ZONE2.NL and zone2.nl) are
  // ordered too, from their start: were they equal here, the directory's
  // own order would pick the file, and two systems could pick two files.
  return std::strcmp(a, b);
}
