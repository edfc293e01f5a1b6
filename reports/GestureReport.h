#pragma once

#include <optional>

#include "FittedFace.h"
#include "ofxOscGroup.h"

// The gesture report of one drawn frame: one bundle for
// ofxOscSender::transmitBundle, holding one message each, in this order
// (floats unless said; FaceReading.h says what each value is):
//   /found                  int32 1
//   /pose/position          x, y (the units of /face/x and /face/y)
//   /pose/scale
//   /pose/orientation       pitch, yaw, roll (radians)
//   /gesture/mouth/width, /gesture/mouth/height,
//   /gesture/eyebrow/left, /gesture/eyebrow/right,
//   /gesture/eye/left, /gesture/eye/right, /gesture/jaw, /gesture/nostrils
//   /raw                    with `withRaw` only: the 68 points as 136 floats,
//                           x0, y0, x1, y1, ... in camera pixels
// Without a face, /found int32 0 alone.
ofxOscGroup gestureReport(const std::optional<FittedFace>& face, bool withRaw);
