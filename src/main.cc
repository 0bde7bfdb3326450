#include "platform/platform.h"
#include "io/io.h"
#include "run/run.h"

int main(int argc, char** argv) {
  platform::SetArguments(argc, argv);
  platform::InstallSignalHandlers();
  int code = RunProgram();
  // The console is buffered: the last lines reach the system only here, and
  // their failure must not pass for a complete run.
  Unchecked(platform::ConsoleFlush(), "write", "standard output");
  platform::Exit(code);
}
