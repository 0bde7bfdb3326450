// The run log: whole lines appended to a file that other runs may append
// to at the same time.
#include "io/io.h"

#include <algorithm>
#include <cstring>

namespace {

struct TRunLog {
  platform::FileHandle file = platform::kNoFile;
  bool dryRun = false;
  Str255 path;
};
TRunLog Log;

// The line goes out in one write: two runs appending at once then never
// put their bytes into each other's lines.
void WriteWhole(const char* text, std::size_t size) {
  std::int32_t err = platform::Write(Log.file, text, size);
  if (err == 0) return;
  platform::Close(Log.file);
  Log.file = platform::kNoFile;
  ConsoleLine({"! Unable to write log ", Log.path, " - error ", IntToStr(err)});
}

// Two digits, or four for the year, with leading zeros.
char* PutNumber(char* at, std::int32_t value, int digits) {
  for (int i = digits - 1; i >= 0; --i) {
    at[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return at + digits;
}

}  // namespace

void OpenRunLog(std::string_view path, bool dryRun) {
  Log.dryRun = dryRun;
  Log.path = path;
  if (path.empty()) return;
  if (std::int32_t err = platform::OpenAppend(path, Log.file); err != 0)
    ConsoleLine({"! Unable to write log ", path, " - error ", IntToStr(err)});
}

void LogLine(std::initializer_list<std::string_view> parts) {
  if (Log.file == platform::kNoFile) return;
  // Room for the stamp and a few names of 255 characters each: the line
  // is never cut.
  char text[2048];
  const platform::LocalTime now = platform::Now();
  char* at = text;
  at = PutNumber(at, now.date.year, 4);
  *at++ = '-';
  at = PutNumber(at, now.date.month, 2);
  *at++ = '-';
  at = PutNumber(at, now.date.day, 2);
  *at++ = ' ';
  at = PutNumber(at, now.hour, 2);
  *at++ = ':';
  at = PutNumber(at, now.minute, 2);
  *at++ = ':';
  at = PutNumber(at, now.second, 2);
  *at++ = ' ';
  std::size_t size = static_cast<std::size_t>(at - text);
  const std::size_t room = sizeof text - kTextLineEnd.size();
  auto put = [&](std::string_view part) {
    std::size_t n = std::min(part.size(), room - size);
    std::memcpy(text + size, part.data(), n);
    size += n;
  };
  if (Log.dryRun) put("dry run: ");
  for (std::string_view part : parts) put(part);
  std::memcpy(text + size, kTextLineEnd.data(), kTextLineEnd.size());
  WriteWhole(text, size + kTextLineEnd.size());
}

void LogEnd(std::int32_t code) {
  LogLine({"run ended with exit status ", IntToStr(code)});
  if (Log.file != platform::kNoFile) platform::Close(Log.file);
  Log.file = platform::kNoFile;
}
