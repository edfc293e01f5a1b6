#pragma once

#include <opencv2/videoio.hpp>
#include <string>
#include <vector>

#include "ofFrameSource.h"

// The device nodes that can capture video (/dev/videoN whose V4L2
// capabilities include video capture), in numeric order. A single USB camera
// often adds a metadata node that cannot capture: it is left out.
std::vector<std::string> ofListCaptureDevices();

// A camera: the capture device at an index of ofListCaptureDevices(), read
// through OpenCV's V4L2 backend.
class ofCameraSource : public ofFrameSource {
 public:
  explicit ofCameraSource(int deviceIndex) : deviceIndex_(deviceIndex) {}

  bool open(int width, int height) override;
  bool read(cv::Mat& frame) override;

 private:
  const int deviceIndex_;
  cv::VideoCapture capture_;
};
