/*
 * Chooses where each new frame is searched for faces. It picks either the whole picture at the
 * configured sizes, or, between full searches, a square around each face already seen or followed,
 * at sizes near that face's own. next() counts the near searches since the last full one. It goes
 * back to a full search when that count reaches fullEvery, when nothing is followed, or when near
 * search is off.
 */
#include "FaceSearch.h"

#include <algorithm>
#include <cmath>

FaceSearch::FaceSearch(const Settings& settings, float pictureWidth, float pictureHeight)
    : settings_(settings), pictureWidth_(pictureWidth), pictureHeight_(pictureHeight) {}

SearchArea FaceSearch::whole() const {
  return {{0, 0, pictureWidth_, pictureHeight_}, settings_.minFace, settings_.maxFace};
}

bool FaceSearch::around(const ofRectangle& face, SearchArea& area) const {
  const float side = std::max(face.width, face.height);
  // Sizes run from two thirds to one and a half times the face's longer side: a 90-pixel face
  // gives 60 to 135, before clamping to minFace and, when set, maxFace.
  int32_t smallest = static_cast<int32_t>(std::floor(side * 2 / 3));
  int32_t largest = static_cast<int32_t>(std::ceil(side * 3 / 2));
  smallest = std::max(smallest, settings_.minFace);
  if (settings_.maxFace > 0) largest = std::min(largest, settings_.maxFace);
  // False when clamping leaves no size, e.g. a minFace of 80 above a largest of 75.
  if (largest < smallest || largest <= 0) return false;

  const float centreX = face.x + face.width / 2;
  const float centreY = face.y + face.height / 2;
  const float left = std::max(0.0f, centreX - side);
  const float top = std::max(0.0f, centreY - side);
  const float right = std::min(pictureWidth_, centreX + side);
  const float bottom = std::min(pictureHeight_, centreY + side);
  if (right <= left || bottom <= top) return false;
  area = {{left, top, right - left, bottom - top}, smallest, largest};
  return true;
}

std::vector<SearchArea> FaceSearch::next(const std::vector<ofRectangle>& seen, const std::vector<ofRectangle>& followed) {
  // With fullEvery 3 the frames go full, near (count 1), near (count 2), then 2 + 1 reaches 3 and
  // the next is full again.
  lastWasFull_ = !settings_.near || followed.empty() || nearSinceFull_ + 1 >= settings_.fullEvery;
  if (lastWasFull_) {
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
  for (const ofRectangle& face : faces) {
    SearchArea area;
    if (around(face, area)) areas.push_back(area);
  }
  return areas;
}

bool FaceSearch::sameFace(const ofRectangle& a, const ofRectangle& b) {
  const float overlapWidth = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const float overlapHeight = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  if (overlapWidth <= 0 || overlapHeight <= 0) return false;
  const float smaller = std::min(a.width * a.height, b.width * b.height);
  // Same face when their overlap covers more than half of the smaller rectangle's area.
  return overlapWidth * overlapHeight > smaller / 2;
}
