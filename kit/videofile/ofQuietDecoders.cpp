#include "ofQuietDecoders.h"

#include <atomic>
#include <cstdarg>
#include <iostream>
#include <opencv2/core/utils/logger.hpp>

extern "C" {
#include <libavutil/log.h>
}

namespace {

// FFmpeg's callback has no argument of the caller's: the count lives here.
std::atomic<unsigned long>& errorCount() {
  static std::atomic<unsigned long> count{0};
  return count;
}

// Called from FFmpeg's decoding threads too.
void countErrors(void*, int level, const char*, va_list) {
  if (level <= AV_LOG_ERROR) errorCount().fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

ofQuietDecoders::ofQuietDecoders()
    : previous_(cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT)),
      cerrState_(std::cerr.rdstate()) {
  // A stream in a failed state writes nothing.
  std::cerr.setstate(std::ios::badbit);
  av_log_set_callback(countErrors);
}

ofQuietDecoders::~ofQuietDecoders() {
  // OpenCV's video input, when it opened a file meanwhile, may have put a
  // printing callback of its own in place (OPENCV_FFMPEG_DEBUG).
  av_log_set_callback(countErrors);
  std::cerr.clear(cerrState_);
  cv::utils::logging::setLogLevel(previous_);
}

unsigned long ofQuietDecoders::ffmpegErrors() { return errorCount().load(std::memory_order_relaxed); }
