#pragma once

#include <climits>  // logger.defines.hpp uses INT_MAX
#include <ios>
#include <opencv2/core/utils/logger.defines.hpp>

// Keeps the decoders' own words off the console while it lives: OpenCV's
// log; what OpenCV's picture reading writes to std::cerr about a file it
// cannot read (the programs never write to std::cerr: their own lines go
// out through stdio, and are not muted); and FFmpeg's log, which OpenCV's
// video input sets up anew each time it opens a file (so the guard puts its
// callback back when it ends). The caller tells what matters about a frame,
// once; FFmpeg's errors are counted for it.
//
// FFmpeg and OpenCV each have one logger for the process: the count is the
// process's. Only the replay, which reads one recording on one thread,
// loads this.
class ofQuietDecoders {
 public:
  ofQuietDecoders();
  ~ofQuietDecoders();
  ofQuietDecoders(const ofQuietDecoders&) = delete;
  ofQuietDecoders& operator=(const ofQuietDecoders&) = delete;

  // How many errors FFmpeg has reported in this process so far (a frame it
  // could not decode whole, a damaged container), whether printed or not.
  static unsigned long ffmpegErrors();

 private:
  const cv::utils::logging::LogLevel previous_;
  const std::ios::iostate cerrState_;
};
