#pragma once

#include <memory>
#include <string>
#include <vector>

#include "FaceDetector.h"
#include "ofxCvHaarFinder.h"

// Faces found by an OpenCV cascade (ofxCvHaarFinder: Haar or LBP features),
// with the finder's settings. All the areas of a frame are searched on one
// equalised picture, so that a face looks the same to the cascade whatever
// areas are searched. The first search that fails is tried again with OpenCV
// on one thread, where it stays: what fails for want of memory or threads
// (a memory limit) then still finds faces.
class HaarFaceDetector : public FaceDetector {
 public:
  // No cascade yet: every detection finds nothing until one is loaded.
  HaarFaceDetector() = default;
  // A cascade loaded and checked elsewhere (ofxCvLoadCheckedCascade), read
  // from `path`.
  HaarFaceDetector(std::unique_ptr<cv::CascadeClassifier> cascade, const std::string& path);

  // Loads the cascade by the data-folder rule (ofToDataPath: an absolute
  // path is taken as it is). False when it cannot be loaded, the finder
  // having said so on standard output; every detection then finds nothing.
  bool load(const std::string& cascadeName);

  const Detection& detect(const ofImage& frame, const std::vector<SearchArea>& areas) override;
  double searchCost(const std::vector<SearchArea>& areas, int frameWidth, int frameHeight) const override;

 private:
  ofxCvHaarFinder finder_;
  std::vector<ofxCvSearchArea> areas_;
  Detection found_;
  // A search failed once, and OpenCV was put on one thread for good.
  bool oneThread_ = false;
};
