#pragma once

#include "FaceLandmarks.h"
#include "FaceReading.h"

// A face whose landmarks were fitted, and what was read from them.
struct FittedFace {
  FaceLandmarks landmarks;
  FaceReading reading;
};
