#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "ofFrameSource.h"

namespace testsupport {

// What a test hands a grabber in place of a camera: frames pushed by the test
// and delivered one per read, in order. A read waits for the next frame until
// the script is ended; after that, reads report the end.
class FrameScript {
 public:
  // A frame whose time is when a read delivers it.
  void push(const cv::Mat& bgr) { pushFrame(bgr, std::nullopt); }
  // A frame taken at `time`, as a camera's capture time stamp says.
  void push(const cv::Mat& bgr, ofFrameTime time) { pushFrame(bgr, time); }
  void end() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ended_ = true;
    }
    changed_.notify_all();
  }
  // How many reads have been made, the one that found the end included.
  int reads() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return reads_;
  }
  // Waits until `count` reads have been made. A read that follows a frame
  // starts only after the grabber has stored that frame.
  bool waitForReads(int count, std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return reads_ >= count; });
  }

  bool read(cv::Mat& frame, ofFrameTime& time) {
    std::unique_lock<std::mutex> lock(mutex_);
    ++reads_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return ended_ || !frames_.empty(); });
    if (frames_.empty()) return false;
    frame = frames_.front().bgr;
    time = frames_.front().time.value_or(std::chrono::steady_clock::now());
    frames_.pop_front();
    return true;
  }

  // A camera that may come back: after the end, reopen() fails until
  // plugBackIn(), then succeeds once and reads wait for frames again.
  bool comesBack = false;
  void plugBackIn() {
    const std::lock_guard<std::mutex> lock(mutex_);
    pluggedBack_ = true;
  }
  bool reopen() {
    const std::lock_guard<std::mutex> lock(mutex_);
    reopenTimes_.push_back(std::chrono::steady_clock::now());
    changed_.notify_all();
    if (!pluggedBack_) return false;
    pluggedBack_ = false;
    ended_ = false;
    return true;
  }
  // When each reopen() was tried.
  std::vector<std::chrono::steady_clock::time_point> reopenTimes() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return reopenTimes_;
  }
  bool waitForReopens(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return reopenTimes_.size() >= count; });
  }

  bool openSucceeds = true;

 private:
  struct Frame {
    cv::Mat bgr;
    std::optional<ofFrameTime> time;
  };
  void pushFrame(const cv::Mat& bgr, std::optional<ofFrameTime> time) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      frames_.push_back({bgr.clone(), time});
    }
    changed_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Frame> frames_;
  bool ended_ = false;
  bool pluggedBack_ = false;
  std::vector<std::chrono::steady_clock::time_point> reopenTimes_;
  int reads_ = 0;
};

class ScriptedFrameSource : public ofFrameSource {
 public:
  explicit ScriptedFrameSource(std::shared_ptr<FrameScript> script) : script_(std::move(script)) {}
  ofFailure open(int, int) override {
    return script_->openSucceeds ? ofFailure() : ofFailure("the script opens no camera");
  }
  bool read(cv::Mat& frame, ofFrameTime& time) override { return script_->read(frame, time); }
  void interrupt() override { script_->end(); }
  bool mayComeBack() const override { return script_->comesBack; }
  bool reopen() override { return script_->reopen(); }

 private:
  std::shared_ptr<FrameScript> script_;
};

}  // namespace testsupport
