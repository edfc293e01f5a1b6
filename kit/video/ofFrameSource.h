#pragma once

#include <opencv2/core/mat.hpp>
#include <vector>

#include "ofFrameNotice.h"

// Where a video grabber's frames come from: a camera, a recorded video, or a
// script in a test. The grabber opens the source on the caller's thread, then
// reads it from its capture thread only.
class ofFrameSource {
 public:
  virtual ~ofFrameSource() = default;

  // Prepares to deliver frames of about width x height pixels (the grabber
  // scales whatever size arrives). False if the source cannot deliver at all.
  virtual bool open(int width, int height) = 0;

  // Waits for the next frame (at most about one frame period) and stores it
  // in `frame` as 8-bit BGR, OpenCV's own order, at any size. False once the
  // source has ended or failed; it is not read again after that.
  virtual bool read(cv::Mat& frame) = 0;

  // Called from another thread when the grabber closes: a read that is
  // waiting should give up and return false soon. A source whose reads are
  // short anyway (a camera) can ignore it.
  virtual void interrupt() {}

  // What the source left out since the last call, each thing once; called
  // from any thread.
  virtual std::vector<ofFrameNotice> takeNotices() { return {}; }
};
