#pragma once

#include "FittedFace.h"
#include "OneEuroFilters.h"

// One face's values smoothed from camera frame to camera frame with the 1€
// filter (OneEuroFilters): the 68 points, the pose and the gestures, each by
// its own filter, timed by the frames' capture times. The score is not
// smoothed: it judges each fit on its own.
//
// The settings are in units of each value's scale: the picture's width for
// the points (camera pixels), 1 for the pose (picture fractions, the scale,
// radians) and the gestures (eye distances).
class FaceSmoother {
 public:
  // Throws std::invalid_argument for settings OneEuroFilter refuses.
  FaceSmoother(const OneEuroFilter::Settings& settings, float pictureWidth);

  // The face with its points, pose and gestures smoothed, as sampled at
  // `seconds` (a frame's time; the same time again changes nothing, an
  // earlier one starts over).
  FittedFace smooth(const FittedFace& face, double seconds);
  // Forgets the face: the next one passes through as it is.
  void reset() { filters_.reset(); }

 private:
  OneEuroFilters filters_;
  std::vector<double> values_;
};
