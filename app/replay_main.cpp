// facetracker-replay FILE [OPTION]...: the face tracker with the camera
// replaced by a recorded video, a picture or an image sequence (a pattern
// such as frame_%03d.png), played at 30 frames per second and looped.
// Everything else is as in facetracker: the window, Escape, the report and
// its options.
#include <cstdio>
#include <memory>

#include "ChosenCascade.h"
#include "CommandLine.h"
#include "LandmarkModel.h"
#include "ProcessStart.h"
#include "ofVideoFileSource.h"
#include "runTracker.h"
#include "testApp.h"

int main(int argc, char** argv) {
  prepareProcess();
  const Invocation call = parseCommandLine(Program::replay, {argv + 1, argv + argc});
  if (call.action != Invocation::Action::run) return finishWithoutRunning(Program::replay, call);

  auto source = std::make_unique<ofVideoFileSource>(call.file);
  if (!source->open(320, 240)) {
    const bool notAFile = source->refusal() == ofVideoFileSource::Refusal::notARegularFile;
    std::fprintf(stderr, "facetracker-replay: cannot read frames from %s%s\n", call.file.c_str(),
                 notAFile ? ": not a regular file" : "");
    return 1;
  }

  std::unique_ptr<FaceDetector> detector;
  if (!call.options.cascade.empty()) {
    detector = loadChosenCascade(programName(Program::replay), call.options);
    if (!detector) return 2;
  }
  std::unique_ptr<const LandmarkFitter> fitter;
  if (call.options.gestures) {
    fitter = loadLandmarkModel(programName(Program::replay), call.options);
    if (!fitter) return 2;
  }
  runTracker(new testApp(call.options, std::move(source), std::move(detector), std::move(fitter)));
}
