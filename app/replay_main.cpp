// facetracker-replay FILE [OPTION]...: the face tracker with the camera
// replaced by a recorded video, a picture or an image sequence (a pattern
// such as frame_%03d.png), played at 30 frames per second and looped.
// Everything else is as in facetracker: the window, Escape, the report and
// its options.
#include <memory>

#include "ChosenCascade.h"
#include "CommandLine.h"
#include "Console.h"
#include "LandmarkModel.h"
#include "ProcessStart.h"
#include "ofVideoFile.h"
#include "runTracker.h"
#include "testApp.h"

int main(int argc, char** argv) {
  prepareProcess();
  const Invocation call = parseCommandLine(Program::replay, {argv + 1, argv + argc});
  if (call.action != Invocation::Action::run) return finishWithoutRunning(Program::replay, call);

  // The decoders load here, a second or more, while a stop still ends the
  // program at once.
  ofVideoFile recording = ofOpenVideoFile(call.file, 320, 240);
  if (recording.failure) return failAtStart(Program::replay, recording.failure.why(), 1);

  std::unique_ptr<FaceDetector> detector;
  if (!call.options.cascade.empty()) {
    ChosenCascade cascade = loadChosenCascade(call.options.cascade);
    if (cascade.failure) return failAtStart(Program::replay, cascade.failure.why(), 2);
    const int32_t maxFace = call.options.search.maxFace;
    if (maxFace > 0 && maxFace < cascade.smallestFace) {
      return failAtStart(Program::replay, maxFaceBelowWindow(maxFace, cascade.smallestFace), 2);
    }
    detector = std::move(cascade.detector);
  }
  std::unique_ptr<const LandmarkFitter> fitter;
  if (call.options.gestures) {
    LandmarkModel model = loadLandmarkModel(call.options.landmarkModel);
    if (model.failure) return failAtStart(Program::replay, model.failure.why(), 2);
    fitter = std::move(model.fitter);
  }
  runTracker(new testApp(call.options, std::move(recording.source), std::move(detector), std::move(fitter)));
}
