#include "HaarFaceDetector.h"

#include <cmath>

#include "FaceSearch.h"

namespace {

// The cascade groups the hits of neighbouring window sizes into one face: a
// search that stops at a face's own size sees only part of its group and
// places it a few pixels off. Sizes are searched this much beyond the limits
// and the faces outside them dropped afterwards.
constexpr float kSizeMargin = 1.25f;

// Whole pixels inside the rectangle: the corner rounded down, the far side up.
ofxCvSearchArea toFinderArea(const SearchArea& area) {
  const float left = std::floor(area.region.x);
  const float top = std::floor(area.region.y);
  ofxCvSearchArea out;
  out.x = static_cast<int>(left);
  out.y = static_cast<int>(top);
  out.width = static_cast<int>(std::ceil(area.region.x + area.region.width) - left);
  out.height = static_cast<int>(std::ceil(area.region.y + area.region.height) - top);
  out.minWidth = out.minHeight = static_cast<int>(std::floor(static_cast<float>(area.minSide) / kSizeMargin));
  out.maxWidth = out.maxHeight = static_cast<int>(std::ceil(static_cast<float>(area.maxSide) * kSizeMargin));
  return out;
}

bool withinSizes(const ofRectangle& face, const SearchArea& area) {
  const float side = face.width;
  return side >= static_cast<float>(area.minSide) && (area.maxSide == 0 || side <= static_cast<float>(area.maxSide));
}

}  // namespace

bool HaarFaceDetector::load(const std::string& cascadeName) { return finder_.loadClassifier(cascadeName); }

const std::vector<ofRectangle>& HaarFaceDetector::detect(const ofImage& frame, const std::vector<SearchArea>& areas) {
  areas_.clear();
  for (const SearchArea& area : areas) areas_.push_back(toFinderArea(area));
  faces_.clear();
  // The whole picture at every size: the finder's search, untouched.
  const bool everything = areas.size() == 1 && areas[0].minSide == 0 && areas[0].maxSide == 0;
  if (everything) {
    finder_.findHaarObjects(frame, areas_[0]);
    for (const ofxCvRegion& region : finder_.foundRegions) faces_.push_back(region.boundingBox);
    return faces_;
  }
  // One area at a time, for its sizes (the picture made gray and equalised
  // each time: a fraction of a millisecond).
  for (size_t i = 0; i < areas.size(); ++i) {
    finder_.findHaarObjects(frame, areas_[i]);
    for (const ofxCvRegion& region : finder_.foundRegions) {
      const ofRectangle& face = region.boundingBox;
      if (!withinSizes(face, areas[i])) continue;
      // Overlapping areas can see one face twice, at nearly the same box.
      bool seen = false;
      for (const ofRectangle& kept : faces_) seen = seen || FaceSearch::sameFace(kept, face);
      if (!seen) faces_.push_back(face);
    }
  }
  return faces_;
}
