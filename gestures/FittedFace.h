#pragma once

#include "FaceLandmarks.h"
#include "FaceReading.h"

// A face whose landmarks were fitted, what was read from them, and how sure
// the check is that they are a face's (0 to 1; 0.5 and more: a face).
struct FittedFace {
  FaceLandmarks landmarks;
  FaceReading reading;
  float score = 0;
};
