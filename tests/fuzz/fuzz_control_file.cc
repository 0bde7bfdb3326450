// The control-file reader on any text: it never crashes, and what it leaves
// in the settings keeps the promises of control/control.h.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "platform/platform.h"
#include "control/control.h"

namespace {

constexpr std::string_view kControlFile = "FUZZ.CTL";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::WriteFile(fuzz::ScratchPath(kControlFile),
                  std::string_view(reinterpret_cast<const char*>(data), size));
  // The reader leaves some settings as they were when its file does not
  // name them; start each input from none, so a crash replays on its own.
  RunSettings = TRunSettings();
  RunSettings.ControlFile = kControlFile;
  {
    fuzz::InScratchDir inScratch;
    ReadControlFile();
  }

  const TRunSettings& s = RunSettings;
  fuzz::Require(s.SegmentCount <= kMaxSegments, "more segments than slots");
  for (int i = 0; i < s.SegmentCount; ++i)
    fuzz::Require(!s.Segments[i].ReportFile.Empty(), "a segment without a report name");
  fuzz::Require(s.Inbound.Empty() || s.Inbound.Last() == platform::DirSeparator(),
                "inbound directory not ending in the separator");
  return 0;
}
