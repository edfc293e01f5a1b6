#pragma once

#include <memory>

#include "FaceDetector.h"
#include "TrackerOptions.h"

// The detector for options.cascade (--cascade FILE), as the programs load it
// at start, before a window opens or anything is sent. Null after printing
// one line on standard error that names the file as the user gave it and why
// it cannot be used ("facetracker: --cascade 'faces.xml': no such file").
std::unique_ptr<FaceDetector> loadChosenCascade(const char* programName, const TrackerOptions& options);
