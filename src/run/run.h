// Program run: the main sequence.
#pragma once

// Banner, help, control file, check tables, every segment, closing command,
// final report. Returns the exit code of a complete run (0) or of the help
// or version request; ends the program itself where a failure requires it.
int RunProgram();
