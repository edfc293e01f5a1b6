/*
 * Keeps one three-value OneEuroFilters per person id. smooth() first drops the filters of ids
 * absent from the current list, so an absent id's history is lost. It then copies the people and
 * overwrites each copy's centre and side with the filtered values.
 */
#include "PeopleSmoother.h"

#include <algorithm>
#include <iterator>

PeopleSmoother::PeopleSmoother(const OneEuroFilter::Settings& settings, float pictureWidth)
    : settings_(settings), pictureWidth_(pictureWidth) {
  OneEuroFilter check(settings);  // refused here, not at the first person
  (void)check;
}

const std::vector<PeopleTracker::Person>& PeopleSmoother::smooth(const std::vector<PeopleTracker::Person>& people,
                                                                 double seconds) {
  // Those who left are forgotten.
  for (auto it = filters_.begin(); it != filters_.end();) {
    const bool here = std::any_of(people.begin(), people.end(), [&](const auto& p) { return p.id == it->first; });
    it = here ? std::next(it) : filters_.erase(it);
  }
  smoothed_ = people;
  for (PeopleTracker::Person& person : smoothed_) {
    auto filters = filters_.find(person.id);
    if (filters == filters_.end()) {
      // All three values use the picture width as their scale, so beta reads per picture width per
      // second for x, y and side alike.
      filters = filters_.emplace(person.id, OneEuroFilters(settings_, {pictureWidth_, pictureWidth_, pictureWidth_}))
                    .first;
    }
    values_ = {person.centre.x, person.centre.y, person.side};
    const std::vector<double>& out = filters->second.filter(values_, seconds);
    person.centre = ofVec2f(static_cast<float>(out[0]), static_cast<float>(out[1]));
    person.side = static_cast<float>(out[2]);
  }
  return smoothed_;
}
