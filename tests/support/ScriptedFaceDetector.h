#pragma once

#include <string>
#include <utility>
#include <vector>

#include "FaceDetector.h"

namespace testsupport {

// What a test hands the tracker in place of the Haar cascade: every
// detection finds the faces the test set last. Detection runs only on a new
// camera frame, so a test sets the faces, then delivers a frame.
class ScriptedFaceDetector : public FaceDetector {
 public:
  // The faces every later detection finds, in this order.
  void show(std::vector<ofRectangle> faces) { shown_ = std::move(faces); }
  // How many detections have run.
  int detections() const { return detections_; }

  const std::vector<ofRectangle>& detect(const ofImage&) override {
    ++detections_;
    found_ = shown_;
    return found_;
  }
  const std::string& lastError() const override { return noError_; }

 private:
  std::vector<ofRectangle> shown_;
  std::vector<ofRectangle> found_;
  int detections_ = 0;
  const std::string noError_;
};

}  // namespace testsupport
