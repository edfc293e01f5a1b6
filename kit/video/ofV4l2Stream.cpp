#include "ofV4l2Stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <mutex>
#include <poll.h>
#include <sys/mman.h>

namespace {

// libv4l2 prints its errors on standard error unless given a file of its
// own; the kit answers failures to its caller instead, so they go nowhere.
void silenceLibv4l2() {
  static std::once_flag once;
  std::call_once(once, [] {
    const cookie_io_functions_t discard{nullptr, [](void*, const char*, size_t size) -> ssize_t { return size; },
                                        nullptr, nullptr};
    v4l2_log_file = fopencookie(nullptr, "w", discard);
  });
}

// How far an offered size is from the asked one: the area the two do not
// share, the measure uvcvideo itself uses to pick a size.
uint64_t sizeDistance(uint32_t width, uint32_t height, uint32_t askedWidth, uint32_t askedHeight) {
  const uint64_t shared = static_cast<uint64_t>(std::min(width, askedWidth)) * std::min(height, askedHeight);
  return static_cast<uint64_t>(width) * height + static_cast<uint64_t>(askedWidth) * askedHeight - 2 * shared;
}

// The buffer's time stamp on the steady clock, when the driver says it is
// CLOCK_MONOTONIC; otherwise (no time stamp, or another clock's) `dequeued`.
// Never later than `dequeued`: no frame is captured after it is taken.
ofFrameTime captureTime(const v4l2_buffer& buffer, const ofFrameTime dequeued) {
  if ((buffer.flags & V4L2_BUF_FLAG_TIMESTAMP_MASK) != V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC) return dequeued;
  const auto stamp = std::chrono::seconds(buffer.timestamp.tv_sec) + std::chrono::microseconds(buffer.timestamp.tv_usec);
  return std::min(ofFrameTime(std::chrono::duration_cast<ofFrameTime::duration>(stamp)), dequeued);
}

v4l2_buffer captureBuffer(uint32_t index = 0) {
  v4l2_buffer buffer{};
  buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  buffer.memory = V4L2_MEMORY_MMAP;
  buffer.index = index;
  return buffer;
}

}  // namespace

std::unique_ptr<ofV4l2Stream> ofV4l2Stream::start(const std::string& path, int width, int height) {
  silenceLibv4l2();
  const int fd = v4l2_open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::unique_ptr<ofV4l2Stream> stream(new ofV4l2Stream(fd));
  if (!stream->setFormat(width, height) || !stream->startBuffers()) return nullptr;
  return stream;
}

ofV4l2Stream::~ofV4l2Stream() {
  if (streaming_) {
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    control(VIDIOC_STREAMOFF, &type);
  }
  for (const Mapping& buffer : buffers_) v4l2_munmap(buffer.start, buffer.length);
  v4l2_close(fd_);
}

bool ofV4l2Stream::control(unsigned long request, void* argument) const {
  int result;
  do {
    result = v4l2_ioctl(fd_, request, argument);
  } while (result == -1 && errno == EINTR);
  return result != -1;
}

std::pair<uint32_t, uint32_t> ofV4l2Stream::nearestOfferedSize(uint32_t width, uint32_t height) const {
  std::pair<uint32_t, uint32_t> nearest{width, height};
  uint64_t best = UINT64_MAX;
  for (uint32_t index = 0;; ++index) {
    v4l2_frmsizeenum size{};
    size.index = index;
    size.pixel_format = V4L2_PIX_FMT_BGR24;
    if (!control(VIDIOC_ENUM_FRAMESIZES, &size)) break;
    if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE) {
      // Any size in a range: the asked one, within it.
      const auto& range = size.stepwise;
      return {std::clamp(width, range.min_width, range.max_width),
              std::clamp(height, range.min_height, range.max_height)};
    }
    const uint64_t distance = sizeDistance(size.discrete.width, size.discrete.height, width, height);
    if (distance < best) {
      best = distance;
      nearest = {size.discrete.width, size.discrete.height};
    }
  }
  return nearest;
}

bool ofV4l2Stream::setFormat(int width, int height) {
  // The camera's own size nearest to the asked one, asked for exactly: asked
  // for a size the camera does not offer, libv4l2 would crop a larger
  // picture to it, and the grabber scales the whole picture instead.
  const auto [offeredWidth, offeredHeight] =
      nearestOfferedSize(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  v4l2_format format{};
  format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  format.fmt.pix.width = offeredWidth;
  format.fmt.pix.height = offeredHeight;
  format.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
  format.fmt.pix.field = V4L2_FIELD_ANY;
  // libv4l2 picks the camera's format and nearest size it can convert from.
  if (!control(VIDIOC_S_FMT, &format) || format.fmt.pix.pixelformat != V4L2_PIX_FMT_BGR24 ||
      format.fmt.pix.width == 0 || format.fmt.pix.height == 0) {
    return false;
  }
  width_ = static_cast<int>(format.fmt.pix.width);
  height_ = static_cast<int>(format.fmt.pix.height);
  bytesPerLine_ = std::max<size_t>(format.fmt.pix.bytesperline, static_cast<size_t>(width_) * 3);
  return true;
}

bool ofV4l2Stream::startBuffers() {
  v4l2_requestbuffers request{};
  request.count = kBuffers;
  request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  request.memory = V4L2_MEMORY_MMAP;
  if (!control(VIDIOC_REQBUFS, &request) || request.count == 0) return false;
  for (uint32_t i = 0; i < request.count; ++i) {
    v4l2_buffer buffer = captureBuffer(i);
    if (!control(VIDIOC_QUERYBUF, &buffer)) return false;
    void* const start =
        v4l2_mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buffer.m.offset);
    if (start == MAP_FAILED) return false;
    buffers_.push_back({start, buffer.length});
    if (buffer.length < bytesPerLine_ * static_cast<size_t>(height_) || !control(VIDIOC_QBUF, &buffer)) {
      return false;
    }
  }
  v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  streaming_ = control(VIDIOC_STREAMON, &type);
  return streaming_;
}

ofV4l2Stream::Next ofV4l2Stream::next(cv::Mat& frame, ofFrameTime& time, int wakeFd,
                                      std::chrono::milliseconds timeout) {
  if (held_ >= 0) {
    v4l2_buffer buffer = captureBuffer(static_cast<uint32_t>(held_));
    held_ = -1;
    if (!control(VIDIOC_QBUF, &buffer)) return Next::stopped;
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return Next::stopped;
    pollfd ready[2] = {{fd_, POLLIN, 0}, {wakeFd, POLLIN, 0}};
    const int count = poll(ready, wakeFd >= 0 ? 2 : 1, static_cast<int>(left.count()));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return Next::stopped;
    if (count == 0) continue;  // the deadline decides
    if (wakeFd >= 0 && ready[1].revents) return Next::interrupted;

    v4l2_buffer buffer = captureBuffer();
    if (!control(VIDIOC_DQBUF, &buffer)) {
      // Readable but nothing to take: a frame libv4l2 could not convert
      // (it gives the buffer back itself), unless the device reports an error.
      if (errno == EAGAIN && !(ready[0].revents & (POLLERR | POLLHUP))) continue;
      return Next::stopped;
    }
    if (buffer.index >= buffers_.size()) return Next::stopped;
    // A damaged or short frame is skipped, as a camera's first frames may be.
    if ((buffer.flags & V4L2_BUF_FLAG_ERROR) || buffer.bytesused < bytesPerLine_ * static_cast<size_t>(height_)) {
      if (!control(VIDIOC_QBUF, &buffer)) return Next::stopped;
      continue;
    }
    held_ = static_cast<int>(buffer.index);
    frame = cv::Mat(height_, width_, CV_8UC3, buffers_[buffer.index].start, bytesPerLine_);
    time = captureTime(buffer, std::chrono::steady_clock::now());
    return Next::frame;
  }
}
