/*
 * Lists the V4L2 capture nodes and reads one of them through ofV4l2Stream, with an eventfd that
 * lets another thread end a wait. open resolves a path, either given or by index, and starts the
 * stream. read drops the stream on any outcome but a frame. reopen starts it again with the
 * remembered path and size.
 */
#include "ofCameraSource.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

enum class NodeKind { capture, other, unknown };

// What a node is, with its card name when it answered.
NodeKind queryNode(const std::string& path, std::string& card) {
  card.clear();
  const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
  if (fd < 0) return NodeKind::unknown;
  v4l2_capability caps{};
  const bool queried = ioctl(fd, VIDIOC_QUERYCAP, &caps) == 0;
  ::close(fd);
  if (!queried) return NodeKind::unknown;
  const auto* name = reinterpret_cast<const char*>(caps.card);
  // card is a fixed array that need not end in NUL, so its length is bounded by its size.
  card.assign(name, strnlen(name, sizeof caps.card));
  // device_caps describes this node; capabilities the whole device.
  const uint32_t nodeCaps =
      (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
  return (nodeCaps & V4L2_CAP_VIDEO_CAPTURE) ? NodeKind::capture : NodeKind::other;
}

}  // namespace

std::vector<ofCaptureDevice> ofListCaptureDevices() {
  std::vector<int> numbers;
  if (DIR* dev = opendir("/dev")) {
    while (const dirent* entry = readdir(dev)) {
      int number = -1;
      char rest = 0;
      if (std::sscanf(entry->d_name, "video%d%c", &number, &rest) == 1 && number >= 0) {
        numbers.push_back(number);
      }
    }
    closedir(dev);
  }
  std::sort(numbers.begin(), numbers.end());
  std::vector<ofCaptureDevice> devices;
  for (const int n : numbers) {
    ofCaptureDevice device{"/dev/video" + std::to_string(n), {}};
    // A node we cannot ask may well be a camera: skipping it would shift
    // every later index onto another camera.
    if (queryNode(device.path, device.card) != NodeKind::other) devices.push_back(std::move(device));
  }
  return devices;
}

// eventfd returns -1 on failure; interrupt and ofV4l2Stream::next check for a negative descriptor
// and then do without the wake-up.
ofCameraSource::ofCameraSource(int deviceIndex)
    : deviceIndex_(deviceIndex), wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ofCameraSource::ofCameraSource(std::string devicePath)
    : devicePath_(std::move(devicePath)), wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ofCameraSource::~ofCameraSource() {
  stream_.reset();
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

ofFailure ofCameraSource::open(int width, int height) {
  std::string path = devicePath_;
  if (path.empty()) {
    const auto devices = ofListCaptureDevices();
    // The index is looked up in a fresh listing on each open, so it means the N-th capture node at
    // that moment.
    if (deviceIndex_ < 0 || deviceIndex_ >= static_cast<int>(devices.size())) {
      return ofFailure("no capture device " + std::to_string(deviceIndex_));
    }
    path = devices[deviceIndex_].path;
  }
  stream_ = ofV4l2Stream::start(path, width, height);
  if (!stream_) return ofFailure(path + " cannot be opened or does not stream");
  // path_, width_ and height_ are set only on success, so mayComeBack stays false and reopen
  // refuses until one open has worked.
  path_ = path;
  width_ = width;
  height_ = height;
  return ofFailure();
}

bool ofCameraSource::read(cv::Mat& frame, ofFrameTime& time) {
  if (!stream_) return false;
  // An interrupted wait, silence past kSilenceLimit or a device error all end the stream here.
  if (stream_->next(frame, time, wakeFd_, kSilenceLimit) == ofV4l2Stream::Next::frame) return true;
  // Closed at once: a camera plugged in again can then have its node back.
  stream_.reset();
  return false;
}

void ofCameraSource::interrupt() {
  const uint64_t one = 1;
  // Nothing here reads the counter back, so once written the eventfd stays readable and every
  // later wait returns at once as interrupted.
  if (wakeFd_ >= 0 && ::write(wakeFd_, &one, sizeof one) < 0) {
    // Already signalled often enough to be readable.
  }
}

bool ofCameraSource::reopen() {
  if (path_.empty()) return false;
  // The old stream's buffers and descriptor are released before the node is opened again.
  stream_.reset();
  stream_ = ofV4l2Stream::start(path_, width_, height_);
  return stream_ != nullptr;
}
