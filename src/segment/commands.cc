// The NOTIFY or NOERR command after each completed segment and the EXECUTE
// command after the last one.
#include "segment/segment.h"

namespace {

// Runs command in dir, then makes the start-up directory current again. A
// directory that cannot be made current skips the command: run elsewhere it
// could act on the wrong files.
void RunCommandIn(std::string_view dir, std::string_view title, std::string_view command) {
  if (CheckIoResult(platform::ChangeDir(dir)) != 0) {
    ConsoleLine({"! Unable to CD to path ", dir, " - error ", IntToStr(LastIoResult)});
    return;
  }
  ConsoleLine(title);
  ConsoleLine({"  ", command});
  std::int32_t status = 0;
  // Neither a command that cannot be started nor its exit status matters.
  platform::RunCommand(platform::GetEnv("COMSPEC"), command, status);
  Unchecked(platform::ChangeDir(SavedDir), "change to", SavedDir);
}

}  // namespace

void RunNotification(std::string_view node, std::string_view reportFile) {
  const TErrorCounters& c = SegmentCounts;
  std::int64_t errors = std::int64_t{c.PvtPhoneErrors} + c.BaudErrors + c.FlagErrors +
                        c.UserFlagErrors + c.RedundantFlags + c.DuplicateFlags;
  Str255 command = errors > 0 ? RunSettings.Notify : RunSettings.NoErr;
  if (command.Empty()) return;
  // Only a placeholder written in capitals switches the replacement on; the
  // occurrence replaced is then the first in any letter case.
  if (command.Contains("%NODE%")) command = ReplacePlaceholder(command, "%NODE%", node);
  if (command.Contains("%FILE%")) command = ReplacePlaceholder(command, "%FILE%", reportFile);
  RunCommandIn(RunSettings.NotifyPath, "# Notify:", command);
}

void RunClosingCommand() {
  if (!AnySegmentDone || RunSettings.Execute.Empty()) return;
  RunCommandIn(RunSettings.ExecutePath, "# Execute:", RunSettings.Execute);
}
