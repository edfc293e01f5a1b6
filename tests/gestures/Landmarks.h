#pragma once

#include <string>

#include "FaceLandmarks.h"

namespace gesturetest {

// Landmarks stored in tests/fixtures as 68 lines of "x y" (camera pixels):
// what dlib fitted on the photograph of the same name (see the README there).
FaceLandmarks fixtureLandmarks(const std::string& fileName);

}  // namespace gesturetest
