#pragma once

#include <optional>

#include <cstdint>

#include "DatagramPacker.h"
#include "FittedFace.h"
#include "ofxOscGroup.h"

// The gesture report of one drawn frame: one bundle for
// ofxOscSender::transmitBundle, holding one message each, in this order
// (floats unless said; FaceReading.h says what each value is):
//   /found                  int32 1
//   /score                  how sure the check is that the fit is a face's,
//                           0 to 1 (0.5 and more: a face)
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

// What the face of person `id` does, for the people report: added to the
// packer's last item (the person's /faces/face), so that they travel in one
// datagram, in this order, with the same values as the gesture bundle's for
// the same face:
//   /faces/score    int32 id, score
//   /faces/pose     int32 id, x, y, scale, pitch, yaw, roll
//   /faces/gesture  int32 id, mouth width, mouth height, eyebrow left,
//                   eyebrow right, eye left, eye right, jaw, nostrils
//   /faces/raw      with `withRaw` only: int32 id, then the 136 floats
void addPersonGestures(DatagramPacker& packer, int32_t id, const FittedFace& face, bool withRaw);
