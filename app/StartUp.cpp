/*
 * Loads, in order, the recording, the cascade and the landmark model, and ends with status 1 or 2
 * at the first that fails. It then hands everything to a new testApp in the frame loop.
 * startTracker turns any exception thrown on the way into one start-up line with status 1.
 */
#include "StartUp.h"

#include <exception>
#include <utility>

#include "ChosenCascade.h"
#include "Console.h"
#include "LandmarkModel.h"
#include "ofVideoFile.h"
#include "runTracker.h"
#include "testApp.h"

namespace {

int load(Program program, const Invocation& call) {
  std::unique_ptr<ofFrameSource> frames;
  if (program == Program::replay) {
    // The decoders load here, a second or more, while a stop still ends the
    // program at once.
    ofVideoFile recording = ofOpenVideoFile(call.file, testApp::camWidth, testApp::camHeight);
    // A recording that cannot be played ends with 1, while the user's cascade or model ends with
    // 2.
    if (recording.failure) return failAtStart(program, recording.failure.why(), 1);
    frames = std::move(recording.source);
  }
  std::unique_ptr<FaceDetector> detector;
  // An empty cascade option leaves detector null; testApp then loads the data folder's frontal
  // cascade itself.
  if (!call.options.cascade.empty()) {
    ChosenCascade cascade = loadChosenCascade(call.options.cascade);
    if (cascade.failure) return failAtStart(program, cascade.failure.why(), 2);
    const int32_t maxFace = call.options.search.maxFace;
    if (maxFace > 0 && maxFace < cascade.smallestFace) {
      return failAtStart(program, maxFaceBelowWindow(maxFace, cascade.smallestFace), 2);
    }
    detector = std::move(cascade.detector);
  }
  std::unique_ptr<const LandmarkFitter> fitter;
  if (call.options.fitsLandmarks()) {
    LandmarkModel model = loadLandmarkModel(call.options.landmarkModel);
    if (model.failure) return failAtStart(program, model.failure.why(), 2);
    fitter = std::move(model.fitter);
  }
  runTracker(new testApp(call.options, std::move(frames), std::move(detector), std::move(fitter)));
}

}  // namespace

int startTracker(Program program, const Invocation& call) {
  try {
    return load(program, call);
  } catch (const std::exception& e) {
    // No memory for the model, no thread for the camera: nothing to run on.
    return failAtStart(program, "cannot start: " + whyStopped(e), 1);
  }
}
