// facetracker-replay FILE [OPTION]...: the face tracker with the camera
// replaced by a recorded video, a picture or an image sequence (a pattern
// such as frame_%03d.png), played at 30 frames per second and looped.
// Everything else is as in facetracker: the window, Escape, the report and
// its options.
#include "CommandLine.h"
#include "ProcessStart.h"
#include "StartUp.h"

int main(int argc, char** argv) {
  prepareProcess();
  const Invocation call = parseCommandLine(Program::replay, {argv + 1, argv + argc});
  if (call.action != Invocation::Action::run) return finishWithoutRunning(Program::replay, call);
  return startTracker(Program::replay, call);
}
