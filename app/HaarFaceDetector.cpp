#include "HaarFaceDetector.h"

#include <cmath>

#include "FaceSearch.h"

namespace {

// Whole pixels inside the rectangle: the corner rounded down, the far side up.
ofxCvSearchArea toFinderArea(const SearchArea& area) {
  const float left = std::floor(area.region.x);
  const float top = std::floor(area.region.y);
  ofxCvSearchArea out;
  out.x = static_cast<int>(left);
  out.y = static_cast<int>(top);
  out.width = static_cast<int>(std::ceil(area.region.x + area.region.width) - left);
  out.height = static_cast<int>(std::ceil(area.region.y + area.region.height) - top);
  out.minWidth = out.minHeight = area.minSide;
  out.maxWidth = out.maxHeight = area.maxSide;
  return out;
}

}  // namespace

bool HaarFaceDetector::load(const std::string& cascadeName) { return finder_.loadClassifier(cascadeName); }

const std::vector<ofRectangle>& HaarFaceDetector::detect(const ofImage& frame, const std::vector<SearchArea>& areas) {
  areas_.clear();
  for (const SearchArea& area : areas) areas_.push_back(toFinderArea(area));
  finder_.findHaarObjects(frame, areas_);
  faces_.clear();
  for (const ofxCvRegion& region : finder_.foundRegions) {
    // Overlapping areas see the same face twice, at nearly the same box.
    bool seen = false;
    for (const ofRectangle& kept : faces_) seen = seen || FaceSearch::sameFace(kept, region.boundingBox);
    if (!seen) faces_.push_back(region.boundingBox);
  }
  return faces_;
}
