#include "FaceSearch.h"

#include <algorithm>
#include <cmath>

namespace {
// How far around a face's centre its area reaches, in face sides: the face
// and the windows of the cascade's whole group of hits on it, wherever the
// face has moved to since (at most the gate per frame).
constexpr float kReach = 1.5f;

// The areas are searched only while they cost less than this part of the
// whole picture, in the detector's estimate. Measured with the Haar cascade
// on scenes of 1 to 30 faces of 30 to 122 pixels: a window near a face costs
// about 1.4 times the average window of a whole search, and the estimate
// then follows CPU time within about 20 %; so areas estimated at 0.57 of
// the whole picture cost at most about 4/5 of it.
constexpr double kWorthSearchingNear = 0.57;

bool sameRegion(const ofRectangle& a, const ofRectangle& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

}  // namespace

FaceSearch::FaceSearch(const Settings& settings, float pictureWidth, float pictureHeight)
    : settings_(settings), pictureWidth_(pictureWidth), pictureHeight_(pictureHeight) {}

SearchArea FaceSearch::whole() const {
  return {{0, 0, pictureWidth_, pictureHeight_}, settings_.minFace, settings_.maxFace};
}

bool FaceSearch::around(const ofRectangle& face, SearchArea& area) const {
  const float side = std::max(face.width, face.height);
  int32_t smallest = static_cast<int32_t>(std::floor(side * 2 / 3));
  int32_t largest = static_cast<int32_t>(std::ceil(side * 3 / 2));
  smallest = std::max(smallest, settings_.minFace);
  if (settings_.maxFace > 0) largest = std::min(largest, settings_.maxFace);
  if (largest < smallest || largest <= 0) return false;

  const float centreX = face.x + face.width / 2;
  const float centreY = face.y + face.height / 2;
  const float reach = side * kReach;
  const float left = std::max(0.0f, centreX - reach);
  const float top = std::max(0.0f, centreY - reach);
  const float right = std::min(pictureWidth_, centreX + reach);
  const float bottom = std::min(pictureHeight_, centreY + reach);
  if (right <= left || bottom <= top) return false;
  area = {{left, top, right - left, bottom - top}, smallest, largest};
  // Over most of the picture an area saves little: the whole picture at the
  // sizes near the face's is searched faster.
  if (area.region.width * area.region.height > pictureWidth_ * pictureHeight_ / 4) {
    area.region = {0, 0, pictureWidth_, pictureHeight_};
  }
  return true;
}

std::vector<SearchArea> FaceSearch::next(const std::vector<ofRectangle>& seen, const std::vector<ofRectangle>& followed,
                                         const Cost& cost) {
  const bool full = !settings_.near || followed.empty() || nearSinceFull_ + 1 >= settings_.fullEvery;
  if (full) {
    nearSinceFull_ = 0;
    return {whole()};
  }
  ++nearSinceFull_;
  // The same face, seen in the previous frame and followed, is searched once.
  std::vector<ofRectangle> faces;
  for (const std::vector<ofRectangle>* list : {&followed, &seen}) {
    for (const ofRectangle& face : *list) {
      const bool repeated =
          std::any_of(faces.begin(), faces.end(), [&](const ofRectangle& kept) { return sameFace(kept, face); });
      if (!repeated) faces.push_back(face);
    }
  }
  std::vector<SearchArea> areas;
  const SearchArea everything = whole();
  for (const ofRectangle& face : faces) {
    SearchArea area;
    if (!around(face, area)) continue;
    // Areas that became the whole picture are one search, at all their sizes.
    const auto wholeToo = std::find_if(areas.begin(), areas.end(), [&](const SearchArea& a) {
      return sameRegion(a.region, everything.region) && sameRegion(area.region, everything.region);
    });
    if (wholeToo == areas.end()) {
      areas.push_back(area);
      continue;
    }
    wholeToo->minSide = std::min(wholeToo->minSide, area.minSide);
    // A largest side of 0 has no limit.
    wholeToo->maxSide = wholeToo->maxSide == 0 || area.maxSide == 0 ? 0 : std::max(wholeToo->maxSide, area.maxSide);
  }
  // A detector that cannot tell costs 0 for both.
  const double wholeCost = cost ? cost({everything}) : 0;
  if (wholeCost > 0 && cost(areas) >= kWorthSearchingNear * wholeCost) {
    nearSinceFull_ = 0;
    return {everything};
  }
  return areas;
}

bool FaceSearch::sameFace(const ofRectangle& a, const ofRectangle& b) {
  // The rule by which OpenCV's cascade groups its own hits (groupRectangles,
  // eps 0.2): every side within a fifth of the smaller size.
  const float delta = 0.2f * (std::min(a.width, b.width) + std::min(a.height, b.height)) * 0.5f;
  return std::abs(a.x - b.x) <= delta && std::abs(a.y - b.y) <= delta &&
         std::abs(a.x + a.width - b.x - b.width) <= delta && std::abs(a.y + a.height - b.y - b.height) <= delta;
}
