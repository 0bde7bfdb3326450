// What the fuzz targets share. The readers take a file name and end the
// program on a file they cannot read, so each input is written to a file in
// a scratch directory of the process and read from there. Their warnings go
// to the console, which is sent to /dev/null: libFuzzer's own lines stay
// readable, and a console that cannot be written would end the program.
#pragma once

#include <string>
#include <string_view>

namespace fuzz {

// Creates the scratch directory (removed again when the fuzzer ends
// normally) and points standard output at /dev/null. Every target calls it
// from LLVMFuzzerInitialize.
void Setup();

// Path of a file in the scratch directory.
std::string ScratchPath(std::string_view name);

// Writes bytes as they are to path, replacing what was there.
void WriteFile(const std::string& path, std::string_view bytes);

// While it lives, the scratch directory is current: the control file is
// named relative to it (the name holds 13 characters). Afterwards the
// directory libFuzzer started in is current again, so its crash files and
// corpus paths stay where the caller expects them.
class InScratchDir {
 public:
  InScratchDir();
  ~InScratchDir();
  InScratchDir(const InScratchDir&) = delete;
  InScratchDir& operator=(const InScratchDir&) = delete;

 private:
  int back_;
};

// The inputs of the entry targets: a check-table file, a line "%%", then
// entry lines; without that line the whole input is entry lines. Splits
// the input at its first line "%%".
void SplitInput(std::string_view input, std::string_view& tableText, std::string_view& entryText);

// Whether the segment run checks line: every line but comments and blank
// lines.
bool IsChecked(std::string_view line);

// An invariant that does not hold is a crash: abort() makes libFuzzer keep
// the input that broke it.
void Require(bool holds, const char* what);

}  // namespace fuzz
