#pragma once

#include <opencv2/videoio.hpp>
#include <string>
#include <vector>

#include "ofFrameSource.h"

// A video device node as the listing found it.
struct ofCaptureDevice {
  std::string path;  // "/dev/videoN"
  std::string card;  // the driver's card name (VIDIOC_QUERYCAP); empty when
                     // the node could not be opened or queried
};

// The device nodes that can capture video (/dev/videoN whose V4L2
// capabilities include video capture), in numeric order. A single USB camera
// often adds a metadata node that cannot capture: it is left out. A node that
// exists but cannot be opened or queried (busy, no permission) keeps its
// place, so that index N always means the N-th capture node and never
// silently another camera.
std::vector<ofCaptureDevice> ofListCaptureDevices();

// A camera read through OpenCV's V4L2 backend: either the capture device at
// an index of ofListCaptureDevices() (resolved at open), or a node by path.
class ofCameraSource : public ofFrameSource {
 public:
  explicit ofCameraSource(int deviceIndex) : deviceIndex_(deviceIndex) {}
  explicit ofCameraSource(std::string devicePath) : devicePath_(std::move(devicePath)) {}

  bool open(int width, int height) override;
  bool read(cv::Mat& frame) override;

 private:
  const int deviceIndex_ = -1;
  const std::string devicePath_;  // empty: use deviceIndex_
  cv::VideoCapture capture_;
};
