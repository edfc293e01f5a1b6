#include "HaarFaceDetector.h"

bool HaarFaceDetector::load(const std::string& cascadeName) { return finder_.loadClassifier(cascadeName); }

const std::vector<ofRectangle>& HaarFaceDetector::detect(const ofImage& frame) {
  finder_.findHaarObjects(frame, 0, 0);
  faces_.clear();
  for (const ofxCvRegion& region : finder_.foundRegions) faces_.push_back(region.boundingBox);
  return faces_;
}
