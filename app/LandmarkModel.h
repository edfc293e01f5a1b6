#pragma once

#include <memory>
#include <string>

#include "LandmarkFitter.h"
#include "ofFailure.h"

// The fitter for --landmark-model (Debian's model by default), as the
// programs load it at start with --gestures, before a window opens or
// anything is sent (a second or more). Or, when the file cannot be used,
// why, naming it ("landmark model '<file>': no such file"), with, for
// Debian's own model, the package that installs it.
struct LandmarkModel {
  std::unique_ptr<const LandmarkFitter> fitter;
  ofFailure failure;
};
LandmarkModel loadLandmarkModel(const std::string& file);
