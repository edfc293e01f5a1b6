// facetracker [OPTION]...: tracks the widest face in front of a camera and
// sends its place and size as OSC.
#include "CommandLine.h"
#include "ProcessStart.h"
#include "StartUp.h"

int main(int argc, char** argv) {
  prepareProcess();
  const Invocation call = parseCommandLine(Program::tracker, {argv + 1, argv + argc});
  if (call.action != Invocation::Action::run) return finishWithoutRunning(Program::tracker, call);
  return startTracker(Program::tracker, call);
}
