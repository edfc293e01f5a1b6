#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "ofFrameSource.h"
#include "ofV4l2Stream.h"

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

// A camera read through libv4l2: either the capture device at an index of
// ofListCaptureDevices() (resolved at the first open), or a node by path.
// Once open, it stays with that device: after the camera stopped delivering
// (unplugged), reopen() opens the same node again, or the same link when it
// was chosen by one (/dev/v4l/by-id/... follows the camera to a new node).
class ofCameraSource : public ofFrameSource {
 public:
  // A camera that sends nothing for this long counts as stopped.
  static constexpr std::chrono::seconds kSilenceLimit{5};

  explicit ofCameraSource(int deviceIndex);
  explicit ofCameraSource(std::string devicePath);
  ~ofCameraSource() override;
  ofCameraSource(const ofCameraSource&) = delete;
  ofCameraSource& operator=(const ofCameraSource&) = delete;

  ofFailure open(int width, int height) override;
  // The frame lives in the stream's buffer until the next read; its time is
  // the driver's capture time stamp (ofV4l2Stream::next).
  bool read(cv::Mat& frame, ofFrameTime& time) override;
  void interrupt() override;
  bool mayComeBack() const override { return !path_.empty(); }
  bool reopen() override;

  // The node (or link) being read; empty until the first successful open.
  const std::string& path() const { return path_; }

 private:
  const int deviceIndex_ = -1;
  const std::string devicePath_;  // empty: use deviceIndex_
  std::string path_;
  int width_ = 0;
  int height_ = 0;
  std::unique_ptr<ofV4l2Stream> stream_;  // null while the camera is away
  const int wakeFd_;                      // an eventfd: interrupt() wakes a read
};
