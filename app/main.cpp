#include <memory>

#include "ChosenCascade.h"
#include "CommandLine.h"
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
    detector = loadChosenCascade(programName(Program::tracker), call.options);
    if (!detector) return 2;
  }
  std::unique_ptr<const LandmarkFitter> fitter;
  if (call.options.gestures) {
    fitter = loadLandmarkModel(programName(Program::tracker), call.options);
    if (!fitter) return 2;
  }
  runTracker(new testApp(call.options, nullptr, std::move(detector), std::move(fitter)));
}
