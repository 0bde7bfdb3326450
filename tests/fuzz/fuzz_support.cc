#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fuzz {
namespace {

std::string g_scratchDir;
std::vector<std::string> g_written;  // removed at exit with the directory

// Failures of the harness itself, not of the program: nothing sensible can
// be tested without a file to read.
[[noreturn]] void HarnessFails(const char* what, std::string_view detail) {
  std::fprintf(stderr, "fuzz harness: %s %.*s\n", what, int(detail.size()), detail.data());
  std::abort();
}

void RemoveScratch() {
  for (const std::string& path : g_written) ::unlink(path.c_str());
  ::rmdir(g_scratchDir.c_str());
}

}  // namespace

void Setup() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/listward-fuzz-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) HarnessFails("cannot create", pattern);
  g_scratchDir = pattern;
  std::atexit(RemoveScratch);
  int null = ::open("/dev/null", O_WRONLY);
  if (null < 0 || ::dup2(null, STDOUT_FILENO) < 0) HarnessFails("cannot open", "/dev/null");
  ::close(null);
}

std::string ScratchPath(std::string_view name) {
  return g_scratchDir + "/" + std::string(name);
}

void WriteFile(const std::string& path, std::string_view bytes) {
  // A new file, not an emptied one: ext4 flushes a file emptied and written
  // again at close, which slowed every run to the speed of the disk.
  ::unlink(path.c_str());
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) HarnessFails("cannot create", path);
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !written) HarnessFails("cannot write", path);
  for (const std::string& known : g_written)
    if (known == path) return;
  g_written.push_back(path);
}

InScratchDir::InScratchDir() : back_(::open(".", O_RDONLY | O_DIRECTORY)) {
  if (back_ < 0 || ::chdir(g_scratchDir.c_str()) != 0) HarnessFails("cannot enter", g_scratchDir);
}

InScratchDir::~InScratchDir() {
  if (::fchdir(back_) != 0) HarnessFails("cannot return from", g_scratchDir);
  ::close(back_);
}

void Require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

void SplitInput(std::string_view input, std::string_view& tableText, std::string_view& entryText) {
  tableText = {};
  entryText = input;
  for (std::size_t start = 0;;) {
    std::size_t end = input.find('\n', start);
    if (input.substr(start, end - start) == "%%") {
      tableText = input.substr(0, start);
      entryText = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
      return;
    }
    if (end == std::string_view::npos) return;
    start = end + 1;
  }
}

bool IsChecked(std::string_view line) {
  if (line.empty() || line[0] == ';') return false;
  return line.find_first_not_of(' ') != std::string_view::npos;
}

}  // namespace fuzz
