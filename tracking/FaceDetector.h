#pragma once

#include <cstdint>
#include <vector>

#include "ofFailure.h"
#include "ofImage.h"
#include "ofRectangle.h"

// A part of a camera frame to look for faces in, and the face sides to look
// for there, in camera pixels. A region reaching outside the frame is
// clipped to it.
struct SearchArea {
  ofRectangle region;
  // The smallest face side searched; 0: the detector's own smallest.
  int32_t minSide = 0;
  // The largest face side searched; 0: no limit but the frame.
  int32_t maxSide = 0;
};

// What one detection found: the faces, as rectangles in the frame's pixels,
// origin top-left, in the detector's order (area by area, a face that two
// areas hold listed once); and, when the search could not run as it should,
// why (the faces are then those it found before it failed, often none).
struct Detection {
  std::vector<ofRectangle> faces;
  ofFailure failure;
};

// What the tracker asks of detection: the faces in parts of a camera frame.
// The program uses a cascade (HaarFaceDetector); a test hands in one of its
// own, as it hands in a frame source in place of the camera.
class FaceDetector {
 public:
  virtual ~FaceDetector() = default;

  // The faces in `areas` of `frame`, the camera picture in 8-bit gray (the
  // one gray picture made of each camera frame). The result stays valid
  // until the next call.
  virtual const Detection& detect(const ofImage& frame, const std::vector<SearchArea>& areas) = 0;

  // About how much work detect() would do for `areas` of a frame of this
  // size: comparable between sets of areas, not a time. 0 when the detector
  // cannot tell; the areas are then searched as planned.
  virtual double searchCost(const std::vector<SearchArea>& /*areas*/, int /*frameWidth*/,
                            int /*frameHeight*/) const {
    return 0;
  }
};
