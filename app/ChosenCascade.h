#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "FaceDetector.h"
#include "ofFailure.h"

// The detector for --cascade FILE, as the programs load it at start, before
// a window opens or anything is sent; the file named from the working
// directory, as the user gave it. Or, when it cannot be used, why, naming
// the file ("--cascade 'faces.xml': no such file").
struct ChosenCascade {
  std::unique_ptr<FaceDetector> detector;
  // The cascade's window: the smallest face side it finds.
  int32_t smallestFace = 0;
  ofFailure failure;
};
ChosenCascade loadChosenCascade(const std::string& file);
