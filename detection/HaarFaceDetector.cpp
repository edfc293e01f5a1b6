#include "HaarFaceDetector.h"

#include <cmath>
#include <opencv2/core/utility.hpp>
#include <opencv2/objdetect.hpp>
#include <utility>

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

HaarFaceDetector::HaarFaceDetector(std::unique_ptr<cv::CascadeClassifier> cascade, const std::string& path) {
  finder_.setClassifier(std::move(cascade), path);
}

bool HaarFaceDetector::load(const std::string& cascadeName) { return finder_.loadClassifier(cascadeName); }

const Detection& HaarFaceDetector::detect(const ofImage& frame, const std::vector<SearchArea>& areas) {
  found_.faces.clear();
  found_.failure = ofFailure();
  // The whole picture at every size (the default) is the finder's own
  // search, untouched: an area over the whole frame with no size limits.
  areas_.clear();
  for (const SearchArea& area : areas) areas_.push_back(toFinderArea(area));
  finder_.findHaarObjects(frame, areas_);
  found_.failure = finder_.lastFailure();
  if (found_.failure && !oneThread_) {
    // Most often OpenCV's threads that cannot be started (a memory limit):
    // the search runs on this thread alone from now on, and says so once.
    oneThread_ = true;
    cv::setNumThreads(1);
    finder_.findHaarObjects(frame, areas_);
    if (!finder_.lastFailure()) {
      found_.failure = ofFailure(found_.failure.why() + "; searching on one thread from now on");
    }
  }
  const std::vector<int>& from = finder_.getFoundAreaIndices();
  for (size_t i = 0; i < finder_.foundRegions.size(); ++i) {
    const ofRectangle& face = finder_.foundRegions[i].boundingBox;
    if (!withinSizes(face, areas[static_cast<size_t>(from[i])])) continue;
    // Overlapping areas can see one face twice, at nearly the same box.
    bool seen = false;
    for (const ofRectangle& kept : found_.faces) seen = seen || FaceSearch::sameFace(kept, face);
    if (!seen) found_.faces.push_back(face);
  }
  return found_;
}

double HaarFaceDetector::searchCost(const std::vector<SearchArea>& areas, int frameWidth, int frameHeight) const {
  std::vector<ofxCvSearchArea> finderAreas;
  finderAreas.reserve(areas.size());
  for (const SearchArea& area : areas) finderAreas.push_back(toFinderArea(area));
  return finder_.searchCost(frameWidth, frameHeight, finderAreas);
}
