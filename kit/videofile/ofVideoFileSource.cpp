#include "ofVideoFileSource.h"

#include <opencv2/core/utils/logger.hpp>
#include <utility>

namespace {

// An image sequence is named by a printf pattern; anything else is a video
// file for FFmpeg. Naming the backend keeps OpenCV from trying (and
// complaining through) every other one.
int backendFor(const std::string& path) {
  return path.find('%') != std::string::npos ? cv::CAP_IMAGES : cv::CAP_FFMPEG;
}

// OpenCV reports a file it cannot open on the console in its own words, and
// complains at the end of a sequence; the caller says what matters, once.
class QuietOpenCv {
 public:
  QuietOpenCv() : previous_(cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT)) {}
  ~QuietOpenCv() { cv::utils::logging::setLogLevel(previous_); }

 private:
  const cv::utils::logging::LogLevel previous_;
};

}  // namespace

ofVideoFileSource::ofVideoFileSource(std::string path, double framesPerSecond)
    : path_(std::move(path)),
      framePeriod_(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(1.0 / framesPerSecond))) {}

bool ofVideoFileSource::open(int, int) {
  if (capture_.isOpened()) return true;
  // The file's own size is kept; the grabber scales it.
  const QuietOpenCv quiet;
  if (!capture_.open(path_, backendFor(path_))) return false;
  cv::Mat first;
  const bool hasFrames = capture_.read(first) && !first.empty();
  // Back to the first frame; reopening works for every backend, seeking not.
  capture_.release();
  return hasFrames && capture_.open(path_, backendFor(path_));
}

bool ofVideoFileSource::read(cv::Mat& frame) {
  const auto now = std::chrono::steady_clock::now();
  if (nextDue_ < now - framePeriod_) nextDue_ = now;  // first read, or after a stall
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (wake_.wait_until(lock, nextDue_, [this] { return interrupted_; })) return false;
  }
  nextDue_ += framePeriod_;
  return readLooping(frame);
}

bool ofVideoFileSource::readLooping(cv::Mat& frame) {
  // The image sequence backend complains at its end, which is no fault here.
  const QuietOpenCv quiet;
  if (capture_.read(frame) && !frame.empty()) return true;
  // The end: start over.
  capture_.release();
  return capture_.open(path_, backendFor(path_)) && capture_.read(frame) && !frame.empty();
}

void ofVideoFileSource::interrupt() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    interrupted_ = true;
  }
  wake_.notify_all();
}
