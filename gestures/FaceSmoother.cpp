/*
 * Flattens a fitted face into one vector of doubles (each landmark's x then y, followed by the
 * pose and gestures in eachValue's order), filters it in one call with the frame's time, and
 * writes the results back in the same order. The per-value scales built at construction must
 * follow that same layout, entry by entry.
 */
#include "FaceSmoother.h"

namespace {

// The pose's six values and the eight gestures after the points' 136.
constexpr std::size_t kPointValues = 2 * kLandmarkCount;
constexpr std::size_t kReadingValues = 6 + 8;

// The first 136 entries (the points) get the picture's width, the last 14 get 1, so a 640-wide
// picture gives 136 entries of 640 and then 14 of 1.
std::vector<double> scales(float pictureWidth) {
  std::vector<double> s(kPointValues, pictureWidth);
  s.resize(kPointValues + kReadingValues, 1.0);
  return s;
}

// The reading's values in a fixed order, as pointers to read or write.
template <typename Reading, typename Visit>
void eachValue(Reading& r, Visit visit) {
  auto& p = r.pose;
  auto& g = r.gestures;
  for (auto* v : {&p.position.x, &p.position.y, &p.scale, &p.pitch, &p.yaw, &p.roll, &g.mouthWidth, &g.mouthHeight,
                  &g.eyebrowLeft, &g.eyebrowRight, &g.eyeLeft, &g.eyeRight, &g.jaw, &g.nostrils}) {
    visit(*v);
  }
}

}  // namespace

FaceSmoother::FaceSmoother(const OneEuroFilter::Settings& settings, float pictureWidth)
    : filters_(settings, scales(pictureWidth)) {
  // Reserved once, so the clear and refill done every frame does not allocate.
  values_.reserve(kPointValues + kReadingValues);
}

FittedFace FaceSmoother::smooth(const FittedFace& face, double seconds) {
  values_.clear();
  for (const ofVec2f& p : face.landmarks) {
    values_.push_back(p.x);
    values_.push_back(p.y);
  }
  FittedFace smoothed = face;
  // Reading and writing both go through eachValue, so the index i below meets each pose or gesture
  // value at the position it was pushed from.
  eachValue(smoothed.reading, [&](const float& v) { values_.push_back(v); });
  const std::vector<double>& out = filters_.filter(values_, seconds);
  std::size_t i = 0;
  for (ofVec2f& p : smoothed.landmarks) {
    p.x = static_cast<float>(out[i++]);
    p.y = static_cast<float>(out[i++]);
  }
  eachValue(smoothed.reading, [&](float& v) { v = static_cast<float>(out[i++]); });
  return smoothed;
}
