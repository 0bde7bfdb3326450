// The file-result convention, text files and console output.
#include "io/io.h"

#include <algorithm>
#include <cstring>

void ErrorLine(std::initializer_list<std::string_view> parts) {
  // Room for a few names of 255 characters each: the line is never cut.
  char text[2048];
  std::size_t size = 0;
  for (std::string_view part : parts) {
    std::size_t n = std::min(part.size(), sizeof text - size);
    std::memcpy(text + size, part.data(), n);
    size += n;
  }
  platform::ErrorLine({text, size});
}

void UncheckedFailed(std::int32_t result, std::string_view operation,
                     std::string_view file) {
  ErrorLine({"listward: unable to ", operation, " ", file, " - error ", IntToStr(result)});
  LogLine({"unable to ", operation, " ", file, " - error ", IntToStr(result)});
  const std::int32_t code = result >= 1 && result <= 255 ? result : 255;
  LogEnd(code);
  platform::Exit(code);
}

void LockFailed(std::string_view path, std::int32_t error) {
  if (error == platform::kSharingViolation)
    ConsoleLine({"! Another ListWard run is using ", path, " - exiting..."});
  else
    ConsoleLine({"! Unable to lock ", path, " - error ", IntToStr(error), " - exiting..."});
  const std::int32_t code = error >= 1 && error <= 255 ? error : 255;
  LogEnd(code);
  platform::Exit(code);
}

namespace {

constexpr char kCtrlZ = 26;

// Bytes below this value are the only ones the watch must look at one by
// one: LF, CR and Ctrl-Z; every other byte just adds to the line.
constexpr unsigned char kFirstPlain = 27;

void Found(TDamageWatch& w, TDamage damage, std::uint32_t line) {
  w.found = damage;
  w.foundLine = line;
}

// Follows the bytes of a file and stops at the first damage.
void Watch(TDamageWatch& w, const char* data, std::size_t size) {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  const auto* end = p + size;
  while (p < end && w.found == TDamage::None) {
    unsigned char c = *p++;
    if (w.afterEnd) {
      if (c != 26 && c != 0 && c != '\r' && c != '\n' && c != ' ' && c != '\t')
        Found(w, TDamage::TextAfterEnd, w.line);
      continue;
    }
    if (w.crPending) {
      w.crPending = false;
      // A CR without LF is a character of the line; as the 256th it made
      // the line too long before it was known to stand alone.
      if (c != '\n') {
        Found(w, w.column + 1 > Str255::kCapacity ? TDamage::LongLine : TDamage::LoneCr, w.line);
        break;
      }
    }
    if (c >= kFirstPlain) {
      // Runs of ordinary bytes are the common case: count them at once.
      const auto* run = reinterpret_cast<const unsigned char*>(FindByteBelow(
          reinterpret_cast<const char*>(p), reinterpret_cast<const char*>(end), kFirstPlain));
      w.column += static_cast<std::uint32_t>(run - p) + 1;
      p = run;
      if (w.column > Str255::kCapacity) Found(w, TDamage::LongLine, w.line);
      continue;
    }
    if (c == '\n') {
      ++w.line;
      w.column = 0;
    } else if (c == '\r') {
      w.crPending = true;
    } else if (c == 26) {
      w.afterEnd = true;
    } else if (++w.column > Str255::kCapacity) {
      Found(w, TDamage::LongLine, w.line);
    }
  }
}

// Lets the watch see the rest of the buffer.
void CatchUp(TextFile& file) {
  if (!file.damage.on || file.watched >= file.fill) return;
  Watch(file.damage, file.buffer + file.watched, file.fill - file.watched);
  file.watched = file.fill;
}

// The end of the data: a CR that was the last byte stood alone.
void WatchEnd(TDamageWatch& w) {
  if (w.found == TDamage::None && w.crPending) {
    w.crPending = false;
    Found(w, w.column + 1 > Str255::kCapacity ? TDamage::LongLine : TDamage::LoneCr, w.line);
  }
}

// Refills the buffer when it is used up. False at the end of the data, or
// when reading failed (the error then waits in pendingError).
bool Fill(TextFile& file) {
  if (file.pos < file.fill) return true;
  if (file.ended || file.pendingError != 0) return false;
  CatchUp(file);
  std::size_t got = 0;
  std::int32_t err = platform::Read(file.handle, file.buffer, sizeof file.buffer, got);
  file.pos = file.watched = 0;
  file.fill = static_cast<std::uint32_t>(got);
  if (err != 0) {
    file.pendingError = err;
    return false;
  }
  if (got == 0) {
    if (file.damage.on) WatchEnd(file.damage);
    file.ended = true;
    return false;
  }
  // Editors put a byte-order mark in front of a UTF-8 file; taken as text it
  // would turn a segment's header line into an entry. Dropped here, no
  // reader of the file (nor the damage watch) sees it.
  if (file.atStart) {
    file.atStart = false;
    if (got >= 3 && std::memcmp(file.buffer, "\xEF\xBB\xBF", 3) == 0) {
      file.pos = file.watched = 3;
      if (got == 3) return Fill(file);
    }
  }
  return true;
}

void Reset(TextFile& file, std::string_view path, bool writing) {
  file.name = path;
  file.pos = file.fill = file.watched = file.tapFrom = 0;
  file.tap = nullptr;
  file.ended = false;
  file.nowhere = false;
  file.writing = writing;
  file.atStart = !writing;
  file.pendingError = 0;
  file.damage = TDamageWatch();
}

}  // namespace

std::int32_t OpenText(TextFile& file, std::string_view path) {
  Reset(file, path, false);
  return platform::OpenRead(path, file.handle);
}

Str255 FoundName(std::string_view path) {
  Str255 found;
  if (platform::FindIgnoringCase(path, found) != 0) return Str255(path);
  return found;
}

std::int32_t OpenRegularText(TextFile& file, std::string_view path) {
  Reset(file, path, false);
  return platform::OpenRead(path, file.handle, true);
}

std::int32_t OpenStandardInputText(TextFile& file, std::string_view name) {
  Reset(file, name, false);
  return platform::OpenStandardInput(file.handle);
}

std::int32_t OpenTextAnyCase(TextFile& file, std::string_view path) {
  return OpenRegularText(file, FoundName(path));
}

std::int32_t CreateTempText(TextFile& file, std::string_view dir, std::string_view base,
                            std::string_view shownName, Str255& tempPath) {
  Reset(file, shownName, true);
  return platform::CreateTemp(dir, base, file.handle, tempPath);
}

void WatchDamage(TextFile& file) { file.damage.on = true; }

std::int32_t FinishDamageWatch(TextFile& file) {
  if (!file.damage.on) return 0;
  // Lines end at the Ctrl-Z; the bytes behind it were never asked for.
  // Each fill is watched before the next is read: no read follows the
  // first damage.
  file.ended = false;
  for (;;) {
    CatchUp(file);
    file.pos = file.fill;
    if (file.damage.found != TDamage::None || !Fill(file)) break;
  }
  file.ended = true;
  std::int32_t err = file.pendingError;
  file.pendingError = 0;
  return err;
}

bool AtEnd(TextFile& file) {
  if (!Fill(file)) return file.pendingError == 0;
  if (file.buffer[file.pos] == kCtrlZ) {
    file.ended = true;
    file.pos = file.fill;
    return true;
  }
  return false;
}

namespace {

// The general case: the line in pieces, across fills, CRs dropped.
std::int32_t ReadPieces(TextFile& file, Str255& line) {
  while (Fill(file)) {
    const char* start = file.buffer + file.pos;
    const char* end = file.buffer + file.fill;
    // One scan finds the LF, CR and Ctrl-Z that matter; runs between them
    // are appended whole, and Append drops what goes beyond 255 characters,
    // which skips the rest of a longer line.
    const char* run = start;
    for (const char* p = FindByteBelow(start, end, kFirstPlain); p < end;
         p = FindByteBelow(p + 1, end, kFirstPlain)) {
      char c = *p;
      if (c != '\n' && c != '\r' && c != kCtrlZ) continue;
      line.Append(std::string_view(run, p - run));
      run = p + 1;
      if (c == '\n') {
        file.pos = static_cast<std::uint32_t>(p + 1 - file.buffer);
        return 0;
      }
      if (c == kCtrlZ) {
        file.ended = true;
        file.pos = file.fill;
        return 0;
      }
    }
    line.Append(std::string_view(run, end - run));
    file.pos = file.fill;
  }
  std::int32_t err = file.pendingError;
  file.pendingError = 0;
  // An error mid-line ends this file's reading; it is reported once.
  if (err != 0) file.ended = true;
  return err;
}

}  // namespace

std::int32_t ReadLine(TextFile& file, Str255& line) {
  std::string_view read;
  std::int32_t err = ReadLine(file, line, read);
  if (read.data() != line.View().data()) line = read;
  return err;
}

namespace {

// The watch for the bytes up to next, the end of a line just read.
[[gnu::noinline]] void WatchUpTo(TextFile& file, const char* next) {
  const char* from = file.buffer + file.watched;
  if (from < next) Watch(file.damage, from, static_cast<std::size_t>(next - from));
  file.watched = static_cast<std::uint32_t>(next - file.buffer);
}

// Nearly every line lies whole in the buffer and ends in LF or CR LF with
// no other control character before: it is taken where it stands, found by
// one scan, and the watch only counts it. False for any other line, which
// is then left to ReadPieces.
inline bool TakeCleanLine(TextFile& file, std::string_view& line) {
  if (file.pos >= file.fill) return false;
  const char* start = file.buffer + file.pos;
  const char* end = file.buffer + file.fill;
  const char* p = FindByteBelow(start, end, kFirstPlain);
  const char* next;
  if (p < end && *p == '\n')
    next = p + 1;
  else if (end - p >= 2 && p[0] == '\r' && p[1] == '\n')
    next = p + 2;
  else
    return false;
  const std::size_t length = static_cast<std::size_t>(p - start);
  TDamageWatch& w = file.damage;
  if (w.on) {
    if (file.watched == file.pos && w.column == 0 && !w.crPending && !w.afterEnd) {
      if (length > Str255::kCapacity && w.found == TDamage::None)
        Found(w, TDamage::LongLine, w.line);
      ++w.line;
      file.watched = static_cast<std::uint32_t>(next - file.buffer);
    } else {
      WatchUpTo(file, next);
    }
  }
  file.pos = static_cast<std::uint32_t>(next - file.buffer);
  line = std::string_view(start, length < Str255::kCapacity ? length : Str255::kCapacity);
  return true;
}

}  // namespace

std::int32_t ReadLine(TextFile& file, Str255& spare, std::string_view& line) {
  if (TakeCleanLine(file, line)) return 0;
  spare = "";
  std::int32_t err = ReadPieces(file, spare);
  line = spare.View();
  return err;
}

bool MustReadNextLine(TextFile& file, Str255& spare, std::string_view& line) {
  // A clean line is never the end: it does not begin with a Ctrl-Z.
  if (TakeCleanLine(file, line)) return true;
  if (AtEnd(file)) return false;
  MustReadLine(file, spare, line);
  return true;
}

std::int32_t FlushText(TextFile& file) {
  if (!file.writing || file.fill == 0) return 0;
  TapBuffered(file);
  std::uint32_t fill = file.fill;
  file.fill = file.tapFrom = 0;
  if (file.nowhere) return 0;
  return platform::Write(file.handle, file.buffer, fill);
}

void CreateNowhereText(TextFile& file, std::string_view name) {
  Reset(file, name, true);
  file.handle = platform::kNoFile;
  file.nowhere = true;
}

void SetTap(TextFile& file, TTextTap* tap) {
  file.tap = tap;
  file.tapFrom = file.fill;
}

void TapBuffered(TextFile& file) {
  if (file.tap != nullptr && file.tapFrom < file.fill)
    file.tap->Passing(std::string_view(file.buffer + file.tapFrom, file.fill - file.tapFrom));
  file.tapFrom = file.fill;
}

std::int32_t WriteText(TextFile& file, std::string_view text) {
  return AppendBuffered(file.buffer, sizeof file.buffer, file.fill, text,
                        [&file] { return FlushText(file); });
}

std::int32_t CloseText(TextFile& file) {
  std::int32_t err = FlushText(file);
  std::int32_t closeErr = platform::Close(file.handle);
  file.handle = platform::kNoFile;
  file.writing = false;
  return err != 0 ? err : closeErr;
}

void MustReadLine(TextFile& file, Str255& line) {
  Unchecked(ReadLine(file, line), "read", file.name);
}

void MustReadLine(TextFile& file, Str255& spare, std::string_view& line) {
  Unchecked(ReadLine(file, spare, line), "read", file.name);
}

void MustWriteLine(TextFile& file, std::initializer_list<std::string_view> parts) {
  std::int32_t err = 0;
  for (std::string_view part : parts)
    if (err == 0) err = WriteText(file, part);
  if (err == 0) err = WriteText(file, kTextLineEnd);
  Unchecked(err, "write", file.name);
}


void MustWriteText(TextFile& file, std::string_view text) {
  Unchecked(WriteText(file, text), "write", file.name);
}

void MustClose(TextFile& file) {
  Str255 name = file.name;
  // A write that failed only now, when the buffer went out, is a write error.
  std::int32_t err = FlushText(file);
  Unchecked(err, "write", name);
  Unchecked(CloseText(file), "close", name);
}

bool ConfigMistakes = false;

int EditDistance(std::string_view a, std::string_view b) {
  // One row of the table at a time; keywords and lines hold at most 255.
  int row[256];
  if (a.size() > 255 || b.size() > 255) return 256;
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    int diagonal = row[0];
    row[0] = static_cast<int>(i);
    for (std::size_t j = 1; j <= b.size(); ++j) {
      int above = row[j];
      int change = diagonal + (UpChar(a[i - 1]) == UpChar(b[j - 1]) ? 0 : 1);
      row[j] = std::min({change, above + 1, row[j - 1] + 1});
      diagonal = above;
    }
  }
  return row[b.size()];
}

namespace {

// The first of known within two edits of word and nearest to it; empty
// when none is.
std::string_view Nearest(std::string_view word, const std::string_view* known, std::size_t count) {
  std::string_view nearest;
  int best = 3;
  for (std::size_t i = 0; i < count; ++i) {
    int distance = EditDistance(word, known[i]);
    if (distance < best) {
      best = distance;
      nearest = known[i];
    }
  }
  return nearest;
}

}  // namespace

void UnknownWord(std::string_view what, std::string_view word, const TLinePlace& at,
                 const std::string_view* known, std::size_t count) {
  ConfigMistakes = true;
  Str11 line = IntToStr(at.Line);
  std::string_view nearest = Nearest(word, known, count);
  if (!nearest.empty()) {
    ConsoleLine({"! Unknown ", what, " ", word, " in ", at.File, ", line ", line, " - did you mean ",
                 nearest, "?"});
    return;
  }
  Str255 all;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) all += ", ";
    all += known[i];
  }
  ConsoleLine({"! Unknown ", what, " ", word, " in ", at.File, ", line ", line, " - one of ", all});
}

void UnknownKeyword(std::string_view keyword, const TLinePlace& at,
                    std::initializer_list<std::string_view> known) {
  UnknownKeyword(keyword, at, known.begin(), known.size());
}

void UnknownKeyword(std::string_view keyword, const TLinePlace& at,
                    const std::string_view* known, std::size_t count) {
  std::string_view nearest = Nearest(keyword, known, count);
  Str11 line = IntToStr(at.Line);
  if (nearest.empty()) {
    ConsoleLine({"! Unknown keyword ", keyword, " in ", at.File, ", line ", line, " ignored"});
    return;
  }
  ConsoleLine({"! Unknown keyword ", keyword, " in ", at.File, ", line ", line,
               " - did you mean ", nearest, "?"});
  ConfigMistakes = true;
}

std::int32_t ConfigNumber(std::string_view word, const TLinePlace& at) {
  std::int32_t value;
  if (!TryStrToInt(word, value)) {
    ConsoleLine({"! Invalid number ", word, " in ", at.File, ", line ", IntToStr(at.Line)});
    ConfigMistakes = true;
  }
  return value;
}

std::int32_t ConsoleLostError = 0;

void ConsoleLost(std::int32_t error) {
  if (ConsoleLostError == 0) ConsoleLostError = error;
}

bool ConsoleQuiet = false;

namespace {

// Quiet: where the console stands in the line being written, and whether
// that line gets through.
bool QuietAtLineStart = true;
bool QuietKeeps = false;

}  // namespace

void QuietText(std::string_view text) {
  if (ConsoleLostError != 0) return;
  std::int32_t err = 0;
  while (!text.empty() && err == 0) {
    if (QuietAtLineStart) QuietKeeps = text[0] == '!';
    const std::size_t end = text.find('\n');
    const std::size_t n = end == std::string_view::npos ? text.size() : end + 1;
    QuietAtLineStart = end != std::string_view::npos;
    if (QuietKeeps) err = platform::ConsoleWrite(text.substr(0, n));
    text.remove_prefix(n);
  }
  if (err != 0) ConsoleLost(err);
}

void QuietLine(std::initializer_list<std::string_view> parts) {
  if (ConsoleLostError != 0) return;
  for (std::string_view part : parts) QuietText(part);
  // An empty line has no first character to let it through.
  const bool kept = QuietKeeps && !QuietAtLineStart;
  QuietAtLineStart = true;
  if (!kept || ConsoleLostError != 0) return;
  if (std::int32_t err = platform::ConsoleNewline(); err != 0) ConsoleLost(err);
}

void ConsoleText(std::string_view text) {
  if (ConsoleLostError != 0) return;
  if (ConsoleQuiet) [[unlikely]] {
    QuietText(text);
    return;
  }
  if (std::int32_t err = platform::ConsoleWrite(text); err != 0) ConsoleLost(err);
}

void ConsoleStatusLine(std::initializer_list<std::string_view> parts) {
  const bool quiet = ConsoleQuiet;
  ConsoleQuiet = false;
  ConsoleLine(parts);
  ConsoleQuiet = quiet;
}

void ConsoleLine(std::initializer_list<std::string_view> parts) {
  if (ConsoleLostError != 0) return;
  if (ConsoleQuiet) [[unlikely]] {
    QuietLine(parts);
    return;
  }
  std::int32_t err = 0;
  for (std::string_view part : parts)
    if (err == 0) err = platform::ConsoleWrite(part);
  if (err == 0) err = platform::ConsoleNewline();
  if (err != 0) ConsoleLost(err);
}

void FlushConsole() {
  if (ConsoleLostError != 0) return;
  if (std::int32_t err = platform::ConsoleFlush(); err != 0) ConsoleLost(err);
}

void EndRun(std::int32_t code) {
  FlushConsole();
  if (ConsoleLostError != 0) UncheckedFailed(ConsoleLostError, "write", "standard output");
  LogEnd(code);
  platform::Exit(code);
}
