#pragma once

#include <string>
#include <vector>

#include "FaceDetector.h"
#include "ofxCvHaarFinder.h"

// Faces found by OpenCV's Haar cascade (ofxCvHaarFinder) over the whole
// frame, with the finder's settings.
class HaarFaceDetector : public FaceDetector {
 public:
  // Loads the cascade by the data-folder rule (ofToDataPath). False when it
  // cannot be loaded; cascadePath() then names where it was looked for, and
  // every detection finds nothing.
  bool load(const std::string& cascadeName);
  const std::string& cascadePath() const { return finder_.getClassifierPath(); }

  const std::vector<ofRectangle>& detect(const ofImage& frame) override;
  const std::string& lastError() const override { return finder_.lastError(); }

 private:
  ofxCvHaarFinder finder_;
  std::vector<ofRectangle> faces_;
};
