#include "platform/platform.h"
#include "io/io.h"
#include "run/run.h"

int main(int argc, char** argv) {
  platform::SetArguments(argc, argv);
  platform::InstallSignalHandlers();
  // The console is buffered: the last lines reach the system only at the
  // end, and their failure must not pass for a complete run.
  EndRun(RunProgram());
}
