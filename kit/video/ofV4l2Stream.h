#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <opencv2/core/mat.hpp>
#include <string>
#include <utility>
#include <vector>

#include "ofFrameSource.h"

// One capture device streaming through libv4l2, which turns whatever the
// camera sends (YUYV, MJPG and the other common formats) into 8-bit BGR.
// Owns the open device, its driver buffers and their mappings: destroying
// the stream stops it and closes the device, so that an unplugged camera's
// node is freed at once. One thread reads it; another may only wake it
// through the descriptor it passes to next().
class ofV4l2Stream {
 public:
  // Driver buffers: one the reader holds while the driver fills the other,
  // so that no frame waits in a queue and the newest is the one read.
  static constexpr unsigned kBuffers = 2;

  // Opens `path` (a /dev/videoN node, or a link to one such as
  // /dev/v4l/by-id/...) and starts streaming BGR frames of the camera's size
  // nearest to width x height, whole (never cropped). Null if the node cannot be opened, is not a
  // capture device, or is busy streaming to another program.
  static std::unique_ptr<ofV4l2Stream> start(const std::string& path, int width, int height);
  ~ofV4l2Stream();
  ofV4l2Stream(const ofV4l2Stream&) = delete;
  ofV4l2Stream& operator=(const ofV4l2Stream&) = delete;

  enum class Next {
    frame,        // `frame` shows the next picture
    interrupted,  // `wakeFd` became readable
    stopped,      // the device failed or went away, or sent nothing in time
  };
  // Gives the previous frame's buffer back to the driver, then waits for the
  // next frame for at most `timeout`. A frame's pixels live in the stream's
  // memory: `frame` is valid until the next call or the stream's end.
  // `time` is the frame's capture time, the driver's time stamp of its
  // buffer when the driver says it is on the monotonic clock (as uvcvideo's
  // are: the start of the frame's exposure), else the time it was dequeued.
  Next next(cv::Mat& frame, ofFrameTime& time, int wakeFd, std::chrono::milliseconds timeout);

  int width() const { return width_; }
  int height() const { return height_; }

 private:
  struct Mapping {
    void* start;
    size_t length;
  };

  explicit ofV4l2Stream(int fd) : fd_(fd) {}
  // The size among the camera's that is nearest to width x height.
  std::pair<uint32_t, uint32_t> nearestOfferedSize(uint32_t width, uint32_t height) const;
  bool setFormat(int width, int height);
  bool startBuffers();
  bool control(unsigned long request, void* argument) const;

  const int fd_;
  int width_ = 0;
  int height_ = 0;
  size_t bytesPerLine_ = 0;
  std::vector<Mapping> buffers_;
  bool streaming_ = false;
  int held_ = -1;  // the buffer the last frame shows, until the next call
};
