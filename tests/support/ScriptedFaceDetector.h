#pragma once

#include <utility>
#include <vector>

#include "FaceDetector.h"

namespace testsupport {

// What a test hands the tracker in place of the Haar cascade: every
// detection finds the faces the test set last. Detection runs only on a new
// camera frame, so a test sets the faces, then delivers a frame. It finds
// them wherever it is asked to look, and remembers where that was.
class ScriptedFaceDetector : public FaceDetector {
 public:
  // The faces every later detection finds, in this order.
  void show(std::vector<ofRectangle> faces) { shown_ = std::move(faces); }
  // How many detections have run.
  int detections() const { return detections_; }
  // The areas the last detection was asked to search.
  const std::vector<SearchArea>& lastAreas() const { return areas_; }

  const Detection& detect(const ofImage&, const std::vector<SearchArea>& areas) override {
    ++detections_;
    areas_ = areas;
    found_.faces = shown_;
    return found_;
  }

 private:
  std::vector<ofRectangle> shown_;
  Detection found_;
  std::vector<SearchArea> areas_;
  int detections_ = 0;
};

}  // namespace testsupport
