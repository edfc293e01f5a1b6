#pragma once

#include <string>
#include <vector>

#include "FaceDetector.h"
#include "ofxCvHaarFinder.h"

// Faces found by an OpenCV cascade (ofxCvHaarFinder: Haar or LBP features),
// with the finder's settings. Every area is searched on the same equalised
// frame, so that a face looks the same to the cascade whatever areas are
// searched.
class HaarFaceDetector : public FaceDetector {
 public:
  // Loads the cascade by the data-folder rule (ofToDataPath: an absolute
  // path is taken as it is). False when it cannot be loaded; cascadePath()
  // then names where it was looked for, and every detection finds nothing.
  bool load(const std::string& cascadeName);
  const std::string& cascadePath() const { return finder_.getClassifierPath(); }

  const std::vector<ofRectangle>& detect(const ofImage& frame, const std::vector<SearchArea>& areas) override;
  const std::string& lastError() const override { return finder_.lastError(); }

 private:
  ofxCvHaarFinder finder_;
  std::vector<ofxCvSearchArea> areas_;
  std::vector<ofRectangle> faces_;
};
