#include "CommandLine.h"
#include "ProcessStart.h"
#include "runTracker.h"
#include "testApp.h"

int main(int argc, char** argv) {
  prepareProcess();
  const Invocation call = parseCommandLine(Program::tracker, {argv + 1, argv + argc});
  if (call.action != Invocation::Action::run) return finishWithoutRunning(Program::tracker, call);
  runTracker(new testApp(call.options));
}
