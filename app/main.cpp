#include <memory>

#include "ChosenCascade.h"
#include "CommandLine.h"
#include "Console.h"
#include "LandmarkModel.h"
#include "ProcessStart.h"
#include "runTracker.h"
#include "testApp.h"

int main(int argc, char** argv) {
  prepareProcess();
  const Invocation call = parseCommandLine(Program::tracker, {argv + 1, argv + argc});
  if (call.action != Invocation::Action::run) return finishWithoutRunning(Program::tracker, call);
  std::unique_ptr<FaceDetector> detector;
  if (!call.options.cascade.empty()) {
    ChosenCascade cascade = loadChosenCascade(call.options.cascade);
    if (cascade.failure) return failAtStart(Program::tracker, cascade.failure.why(), 2);
    const int32_t maxFace = call.options.search.maxFace;
    if (maxFace > 0 && maxFace < cascade.smallestFace) {
      return failAtStart(Program::tracker, maxFaceBelowWindow(maxFace, cascade.smallestFace), 2);
    }
    detector = std::move(cascade.detector);
  }
  std::unique_ptr<const LandmarkFitter> fitter;
  if (call.options.gestures) {
    LandmarkModel model = loadLandmarkModel(call.options.landmarkModel);
    if (model.failure) return failAtStart(Program::tracker, model.failure.why(), 2);
    fitter = std::move(model.fitter);
  }
  runTracker(new testApp(call.options, nullptr, std::move(detector), std::move(fitter)));
}
