// Program run: the main sequence.
#pragma once

// The exit code of a complete run in which some segment whose file was
// found was not processed as asked (see TSegmentOutcome): a cron job must
// tell such a week from a good one. No error number of the system's is 10
// where the program uses one.
inline constexpr int kSegmentFailedExit = 10;

// The exit code of listward --check when a file checked has findings that
// choose NOTIFY in a run. No error number of the system's is 11 where the
// check uses one, and it starts no program.
inline constexpr int kCheckFindingsExit = 11;

// Whether the command line asks for --check (before any "--").
bool CheckOnlyRequested();
// listward --check [--table FILE] [--zone Z] [--net N] [--diff] FILE...:
// each file (- standard input) checked as a segment with the check table,
// findings and summary on the console. Returns 0, kCheckFindingsExit, or 1
// when a file could not be checked; ends the program with 1 itself for a
// command line that cannot be used or a check table that cannot be read.
int CheckOnly();

// Banner, help, control file, check tables, every segment, closing command,
// final report. Returns the exit code of a complete run (0, or
// kSegmentFailedExit) or of the help or version request; ends the program
// itself where a failure requires it.
int RunProgram();
