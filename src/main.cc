#include "platform/platform.h"
#include "run/io.h"
#include "run/run.h"

int main(int argc, char** argv) {
  platform::SetArguments(argc, argv);
  int code = RunProgram();
  // The console is buffered: the last lines reach the system only here, and
  // their failure must not pass for a complete run.
  Unchecked(platform::ConsoleFlush(), "write", "standard output");
  platform::Exit(code);
}
