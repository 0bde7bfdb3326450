#include "platform/platform.h"
#include "run/run.h"

int main(int argc, char** argv) {
  platform::SetArguments(argc, argv);
  platform::Exit(RunProgram());
}
