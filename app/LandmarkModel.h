#pragma once

#include <memory>

#include "LandmarkFitter.h"
#include "TrackerOptions.h"

// The fitter for options.landmarkModel, as the programs load it at start
// with --gestures, before a window opens or anything is sent (a second or
// more). Null after printing one line on standard error that names the file
// and why it cannot be used ("facetracker: landmark model '<file>': no such
// file"), with, for Debian's own model, the package that installs it.
std::unique_ptr<const LandmarkFitter> loadLandmarkModel(const char* programName, const TrackerOptions& options);
