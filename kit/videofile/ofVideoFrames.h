#pragma once

#include <functional>
#include <opencv2/core/mat.hpp>
#include <opencv2/videoio.hpp>
#include <optional>
#include <string>

#include "ofFileState.h"
#include "ofFrameNotice.h"

// The frames of a video file, through OpenCV's video input with FFmpeg
// (never GStreamer), from the start again after the last one; the file is
// opened anew each time, so that a file replaced or restored plays as it is
// then. FFmpeg says nothing on the console (ofQuietDecoders.h); a video on
// which it reported errors while frames were read (frames it could not
// decode whole) is told once (ofFrameNotice::Kind::damaged) until the file
// changes, and plays on with what FFmpeg makes of it.
class ofVideoFrames {
 public:
  using Tell = std::function<void(const ofFrameNotice&)>;

  ofVideoFrames(std::string path, Tell tell);

  // Opens the file (again) at its first frame: false when it cannot be
  // read or holds no frame.
  bool start();
  // The next frame (any size, 8-bit BGR); false when the file can no
  // longer be read from its start.
  bool next(cv::Mat& frame);

 private:
  bool open();
  // Tells of the errors FFmpeg reported since `errorsBefore`, once a file.
  void tellErrorsSince(unsigned long errorsBefore);

  const std::string path_;
  const Tell tell_;
  cv::VideoCapture capture_;
  ofFileState opened_;                   // the file as it was when opened
  std::optional<ofFileState> toldDamaged_;  // the file as it was when told damaged
};
