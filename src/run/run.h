// Program run: the main sequence.
#pragma once

// The exit code of a complete run in which some segment whose file was
// found was not processed as asked (see TSegmentOutcome): a cron job must
// tell such a week from a good one. No error number of the system's is 10
// where the program uses one.
inline constexpr int kSegmentFailedExit = 10;

// Banner, help, control file, check tables, every segment, closing command,
// final report. Returns the exit code of a complete run (0, or
// kSegmentFailedExit) or of the help or version request; ends the program
// itself where a failure requires it.
int RunProgram();
