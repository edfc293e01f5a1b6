#pragma once

#include <cstdint>
#include <deque>
#include <linux/videodev2.h>
#include <map>
#include <opencv2/core/mat.hpp>
#include <string>
#include <sys/types.h>
#include <vector>

#include "EmulatedCameraSettings.h"

namespace testsupport {

// The kernel's own syscall(), past the one the preload library puts in front
// of it.
long kernelCall(long number, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0, long f = 0);

// Appends one line per event to the file named by EMULATED_V4L2_LOG (see
// EmulatedCameraSettings.h); does nothing without one. Goes straight to the
// kernel, past every interposed function.
class EmulatedEventLog {
 public:
  explicit EmulatedEventLog(std::string path) : path_(std::move(path)) {}
  void line(const std::string& text) const;

 private:
  const std::string path_;
};

// One emulated /dev/videoN node, as a uvcvideo driver shows a USB camera:
// what it offers, the pictures it shows, how many frames it has delivered
// and whether it is still plugged in. Shared by every handle opened on it.
class EmulatedNode {
 public:
  EmulatedNode(std::string path, EmulatedNodeSettings settings, const EmulatedEventLog& log);

  const std::string& path() const { return path_; }
  const EmulatedNodeSettings& settings() const { return settings_; }
  const EmulatedEventLog& log() const { return log_; }
  bool unplugged() const { return unplugged_; }
  // Counts the times the camera was plugged in: a file opened before the
  // last unplug stays dead even when the camera is back.
  uint64_t generation() const { return generation_; }
  // Whether the node is in /dev now; plugs the camera back in first when its
  // settings' replug time since the unplug has passed.
  bool present();

  // Counts a dequeued frame; unplugs the node once it has delivered the
  // frames its settings allow.
  void countDelivered();

  // Frame `sequence` in `fourcc` at width x height: picture sequence modulo
  // the number of pictures, with the stamp when the settings ask for it.
  std::vector<uint8_t> frame(uint32_t fourcc, uint32_t width, uint32_t height, uint64_t sequence);
  size_t pictureOf(uint64_t sequence) const { return sequence % pictures_.size(); }

 private:
  const std::vector<cv::Mat>& picturesAt(uint32_t width, uint32_t height);

  const std::string path_;
  const EmulatedNodeSettings settings_;
  const EmulatedEventLog& log_;
  std::vector<cv::Mat> pictures_;  // BGR, as loaded
  std::map<std::pair<uint32_t, uint32_t>, std::vector<cv::Mat>> scaled_;
  std::map<std::tuple<uint32_t, uint32_t, uint32_t, size_t>, std::vector<uint8_t>> encoded_;
  uint64_t delivered_ = 0;
  bool unplugged_ = false;
  bool replugged_ = false;  // once back, it stays
  int64_t unpluggedAtNs_ = 0;
  uint64_t generation_ = 0;
};

// One open file of a node: its format, its buffers and its stream, answering
// the V4L2 ioctls and mmap as the driver would. The file descriptor is a
// timerfd that becomes readable when a frame is ready to dequeue (or the
// node is gone), so that select and poll on it are real.
class EmulatedHandle {
 public:
  // Takes ownership of `timerFd`.
  EmulatedHandle(EmulatedNode& node, int timerFd);
  ~EmulatedHandle();
  EmulatedHandle(const EmulatedHandle&) = delete;
  EmulatedHandle& operator=(const EmulatedHandle&) = delete;

  EmulatedNode& node() { return node_; }

  // 0, or the errno value the driver would fail the request with.
  int ioctl(unsigned long request, void* argument);
  // The buffer at `offset` mapped into the caller, or MAP_FAILED with `error` set.
  void* mmap(void* address, size_t length, int protection, int flags, off_t offset, int& error);

 private:
  enum class BufferState { withApp, queued, done };
  struct Buffer {
    BufferState state = BufferState::withApp;
    uint32_t bytesUsed = 0;
    uint64_t sequence = 0;
    int64_t timestampNs = 0;
  };

  int queryCapabilities(v4l2_capability& caps) const;
  int enumerateFormat(v4l2_fmtdesc& desc) const;
  int getFormat(v4l2_format& format) const;
  int tryFormat(v4l2_format& format) const;
  int setFormat(v4l2_format& format);
  int streamParameters(v4l2_streamparm& parm) const;
  int enumerateSizes(v4l2_frmsizeenum& size) const;
  int enumerateIntervals(v4l2_frmivalenum& interval) const;
  int requestBuffers(v4l2_requestbuffers& request);
  int queryBuffer(v4l2_buffer& buffer) const;
  int queueBuffer(const v4l2_buffer& buffer);
  int dequeueBuffer(v4l2_buffer& buffer);
  int streamOn();
  int streamOff();

  // Unplugged since this file was opened.
  bool gone() const { return node_.unplugged() || node_.generation() != generation_; }
  bool isCaptureType(uint32_t type) const;
  void describe(uint32_t index, v4l2_buffer& buffer) const;
  void freeBuffers();
  // Fills queued buffers with every frame that is due by now.
  void advance();
  int64_t frameDueNs(uint64_t frameNumber) const;
  // Readable now if a frame waits or the node is gone, else at the next frame.
  void rearm();

  EmulatedNode& node_;
  const uint64_t generation_;
  const int timerFd_;
  uint32_t fourcc_;
  uint32_t width_, height_;
  std::vector<Buffer> buffers_;
  std::deque<uint32_t> queued_, done_;
  size_t bufferLength_ = 0;
  int memoryFd_ = -1;    // the buffers, one after another
  uint8_t* memory_ = nullptr;
  bool streaming_ = false;
  int64_t streamStartNs_ = 0;
  uint64_t nextFrame_ = 0;  // frames of this stream made so far
};

}  // namespace testsupport
