// The NOTIFY or NOERR command after each completed segment and the EXECUTE
// command after the last one.
#include "segment/segment.h"

#include "io/io.h"

namespace {

// Runs command in dir, then makes the start-up directory current again. A
// directory that cannot be made current skips the command: run elsewhere it
// could act on the wrong files. A dry run goes as far as the directory and
// names the command in place of its output.
void RunCommandIn(std::string_view dir, std::string_view keyword, std::string_view title,
                  std::string_view command, std::string_view savedDir, bool dryRun) {
  if (std::int32_t err = platform::ChangeDir(dir); err != 0) {
    ConsoleLine({"! Unable to CD to path ", dir, " - error ", IntToStr(err)});
    LogLine({keyword, " not run, unable to CD to path ", dir, " - error ", IntToStr(err), ": ",
             command});
    return;
  }
  ConsoleLine(title);
  ConsoleLine({"  ", command});
  if (dryRun) {
    ConsoleLine({"# Dry run: would run ", command});
    LogLine({keyword, " would run: ", command});
  } else {
    // Out before the command's own output; a console lost meanwhile does
    // not keep the command from running.
    FlushConsole();
    std::int32_t status = 0;
    // Neither a command that cannot be started nor its exit status changes
    // the run; the log keeps both.
    std::int32_t err = platform::RunCommand(platform::GetEnv("COMSPEC"), command, status);
    if (err != 0)
      LogLine({keyword, " could not be started - error ", IntToStr(err), ": ", command});
    else
      LogLine({keyword, " ended with exit status ", IntToStr(status), ": ", command});
  }
  Unchecked(platform::ChangeDir(savedDir), "change to", savedDir);
}

}  // namespace

std::int64_t SegmentErrors(const TErrorCounters& c) {
  return std::int64_t{c.PvtPhoneErrors} + c.BaudErrors + c.FlagErrors + c.UserFlagErrors +
         c.RedundantFlags + c.DuplicateFlags + c.StructureErrors;
}

void RunNotification(const TRunSettings& settings, const TErrorCounters& c,
                     std::string_view node, std::string_view reportFile,
                     std::string_view savedDir) {
  const bool errors = SegmentErrors(c) > 0;
  Str255 command = errors ? settings.Notify : settings.NoErr;
  if (command.Empty()) return;
  // Only a placeholder written in capitals switches the replacement on; the
  // occurrence replaced is then the first in any letter case.
  if (command.Contains("%NODE%")) command = ReplacePlaceholder(command, "%NODE%", node);
  if (command.Contains("%FILE%")) command = ReplacePlaceholder(command, "%FILE%", reportFile);
  RunCommandIn(settings.NotifyPath, errors ? "NOTIFY" : "NOERR", "# Notify:", command, savedDir,
               settings.DryRun);
}

void RunClosingCommand(const TRunSettings& settings, bool anySegmentDone,
                       std::string_view savedDir) {
  if (!anySegmentDone || settings.Execute.Empty()) return;
  RunCommandIn(settings.ExecutePath, "EXECUTE", "# Execute:", settings.Execute, savedDir,
               settings.DryRun);
}
