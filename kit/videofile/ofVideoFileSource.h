#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <opencv2/videoio.hpp>
#include <string>

#include "ofFrameSource.h"

// Frames of a recorded video, or of an image sequence given as a printf
// pattern such as "frame_%03d.png", read through OpenCV's videoio and
// delivered at a steady rate, as a camera would. At the end it starts over.
// Lossless recordings (PNG sequences, FFV1) give the detector the same
// pictures as the stills they came from; lossy codecs such as MJPG do not.
class ofVideoFileSource : public ofFrameSource {
 public:
  explicit ofVideoFileSource(std::string path, double framesPerSecond = 30.0);

  // False if the file cannot be opened or holds no frame. Opening twice is
  // harmless.
  bool open(int width, int height) override;
  // Waits for the frame's due time, then reads it; loops at the end.
  bool read(cv::Mat& frame) override;
  void interrupt() override;

  const std::string& path() const { return path_; }

 private:
  bool readLooping(cv::Mat& frame);

  const std::string path_;
  const std::chrono::steady_clock::duration framePeriod_;
  cv::VideoCapture capture_;
  std::chrono::steady_clock::time_point nextDue_{};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool interrupted_ = false;  // guarded by mutex_
};
