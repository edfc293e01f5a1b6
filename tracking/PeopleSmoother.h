#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "OneEuroFilters.h"
#include "PeopleTracker.h"

// The people's places and sizes smoothed with the 1€ filter, each person by
// filters of its own, timed by the camera frames' capture times: what the
// people report and TUIO send with smoothing on. A person who leaves is
// forgotten; one who comes starts from its own place.
class PeopleSmoother {
 public:
  // `settings` in units of the picture's width (`pictureWidth`, pixels).
  // Throws std::invalid_argument for settings OneEuroFilter refuses.
  PeopleSmoother(const OneEuroFilter::Settings& settings, float pictureWidth);

  // `people` with each centre and side smoothed, as sampled at `seconds`
  // (the same time again changes nothing). Valid until the next call.
  const std::vector<PeopleTracker::Person>& smooth(const std::vector<PeopleTracker::Person>& people, double seconds);

 private:
  const OneEuroFilter::Settings settings_;
  const float pictureWidth_;
  std::map<int32_t, OneEuroFilters> filters_;
  std::vector<PeopleTracker::Person> smoothed_;
  std::vector<double> values_;
};
