#include "ofVideoFrames.h"

#include <utility>

#include "ofQuietDecoders.h"

ofVideoFrames::ofVideoFrames(std::string path, Tell tell) : path_(std::move(path)), tell_(std::move(tell)) {}

bool ofVideoFrames::open() {
  capture_.release();
  opened_ = ofFileState::of(path_);
  return opened_.exists && capture_.open(path_, cv::CAP_FFMPEG);
}

bool ofVideoFrames::start() {
  const ofQuietDecoders quiet;
  const unsigned long errors = ofQuietDecoders::ffmpegErrors();
  // The file's own size is kept; the grabber scales it.
  cv::Mat first;
  if (!open() || !capture_.read(first) || first.empty()) {
    capture_.release();
    return false;
  }
  tellErrorsSince(errors);
  // Back to the first frame; opening again works for every file, seeking not.
  return open();
}

bool ofVideoFrames::next(cv::Mat& frame) {
  const ofQuietDecoders quiet;
  const unsigned long errors = ofQuietDecoders::ffmpegErrors();
  bool read = capture_.read(frame) && !frame.empty();
  // The end, or the file went bad: from the start again, if it can be.
  if (!read) read = open() && capture_.read(frame) && !frame.empty();
  if (read) tellErrorsSince(errors);
  return read;
}

void ofVideoFrames::tellErrorsSince(unsigned long errorsBefore) {
  if (ofQuietDecoders::ffmpegErrors() == errorsBefore || toldDamaged_ == opened_) return;
  toldDamaged_ = opened_;
  tell_({ofFrameNotice::Kind::damaged, path_, path_});
}
