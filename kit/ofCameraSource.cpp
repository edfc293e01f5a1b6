/*
 * Finds the V4L2 nodes under /dev that can capture video and opens one of them through OpenCV.
 * ofListCaptureDevices scans and filters the nodes. ofCameraSource::open looks its index up in a
 * fresh listing on each call, then asks for the size.
 */
#include "ofCameraSource.h"

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

bool canCapture(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
  // A node that cannot be opened or queried counts as unable to capture.
  if (fd < 0) return false;
  v4l2_capability caps{};
  const bool queried = ioctl(fd, VIDIOC_QUERYCAP, &caps) == 0;
  ::close(fd);
  if (!queried) return false;
  // device_caps describes this node; capabilities the whole device.
  const uint32_t nodeCaps =
      (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
  return (nodeCaps & V4L2_CAP_VIDEO_CAPTURE) != 0;
}

}  // namespace

std::vector<std::string> ofListCaptureDevices() {
  std::vector<int> numbers;
  if (DIR* dev = opendir("/dev")) {
    while (const dirent* entry = readdir(dev)) {
      int number = -1;
      char rest = 0;
      // A return of exactly 1 means nothing follows the number: "video10" gives 10, while a name
      // with trailing characters also fills rest and returns 2.
      if (std::sscanf(entry->d_name, "video%d%c", &number, &rest) == 1 && number >= 0) {
        numbers.push_back(number);
      }
    }
    closedir(dev);
  }
  // readdir's order is arbitrary; sorting numerically puts video2 before video10.
  std::sort(numbers.begin(), numbers.end());
  std::vector<std::string> devices;
  for (const int n : numbers) {
    const std::string path = "/dev/video" + std::to_string(n);
    if (canCapture(path)) devices.push_back(path);
  }
  return devices;
}

bool ofCameraSource::open(int width, int height) {
  const auto devices = ofListCaptureDevices();
  if (deviceIndex_ < 0 || deviceIndex_ >= static_cast<int>(devices.size())) return false;
  // Naming the backend skips OpenCV's probing of the others, which is slow
  // and noisy on a machine without them.
  if (!capture_.open(devices[deviceIndex_], cv::CAP_V4L2)) return false;
  capture_.set(cv::CAP_PROP_FRAME_WIDTH, width);
  capture_.set(cv::CAP_PROP_FRAME_HEIGHT, height);
  return true;
}

bool ofCameraSource::read(cv::Mat& frame) { return capture_.read(frame) && !frame.empty(); }
