#pragma once

#include <string>
#include <vector>

#include "ofImage.h"
#include "ofRectangle.h"

// What the tracker asks of detection: the faces in a camera frame. The
// program uses the Haar cascade (HaarFaceDetector); a test hands in one of
// its own, as it hands in a frame source in place of the camera.
class FaceDetector {
 public:
  virtual ~FaceDetector() = default;

  // The faces in `frame` (the camera picture, RGB), as rectangles in its
  // pixels, origin top-left, in the detector's order. The list stays valid
  // until the next call.
  virtual const std::vector<ofRectangle>& detect(const ofImage& frame) = 0;

  // Why the last detect() found nothing it could have found, in one line
  // without a line feed; empty when it ran as it should.
  virtual const std::string& lastError() const = 0;
};
