#pragma once

#include <chrono>
#include <opencv2/core/mat.hpp>
#include <string>
#include <vector>

#include "ofFailure.h"
#include "ofFrameNotice.h"

// When a frame was taken, on the steady clock (CLOCK_MONOTONIC on Linux, the
// clock of a camera's buffer time stamps).
using ofFrameTime = std::chrono::steady_clock::time_point;

// Where a video grabber's frames come from: a camera, a recorded video, or a
// script in a test. The grabber opens the source on the caller's thread, then
// reads it from its capture thread only.
class ofFrameSource {
 public:
  virtual ~ofFrameSource() = default;

  // Prepares to deliver frames of about width x height pixels (the grabber
  // scales whatever size arrives). A failure when the source cannot deliver
  // at all, saying why.
  virtual ofFailure open(int width, int height) = 0;

  // Waits for the next frame (at most about one frame period) and stores it
  // in `frame` as 8-bit BGR, OpenCV's own order, at any size; the pixels may
  // be the source's own, valid until the next read. Stores in `time` when
  // the frame was taken: a camera's capture time, a recording's due time in
  // its steady schedule, or when the read got it where the source cannot
  // tell; never earlier than the previous frame's. False once the source
  // has ended or failed; it is not read again until reopen() succeeds.
  virtual bool read(cv::Mat& frame, ofFrameTime& time) = 0;

  // Called from another thread when the grabber closes: a read that is
  // waiting should give up and return false soon, and so should every read
  // after it. A source whose reads are always short can ignore it.
  virtual void interrupt() {}

  // Whether a source that stopped may deliver again (a camera plugged back
  // in): the grabber then calls reopen() now and then until it succeeds.
  virtual bool mayComeBack() const { return false; }
  // Tries to deliver again after a failed read, from the same device: true
  // when the next read may succeed.
  virtual bool reopen() { return false; }
  // What the source left out since the last call, each thing once; called
  // from any thread.
  virtual std::vector<ofFrameNotice> takeNotices() { return {}; }
  // The file (or the pattern of files) a recording plays, as the user gave
  // it, for what is told about it; empty for a camera.
  virtual std::string recording() const { return {}; }
};
