/*
 * step() pairs each person's last accepted face with the valid faces by gated minimum-cost
 * assignment. It then removes people unmatched for lostAfter draws and, on new frames only, starts
 * people from faces that pair with the previous frame's leftovers. Last, it moves every marker.
 * The open index list runs through these stages: each face taken is erased from it, so a face goes
 * to at most one person, and what remains becomes unconfirmed_ for the next frame.
 */
#include "PeopleTracker.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "Assignment.h"
#include "Following.h"

namespace {

// Distances count in 1/1024 pixel so that totals add up exactly; far beyond
// any picture they all count alike.
constexpr double kUnitsPerPixel = 1024;
constexpr double kFarthest = 1e9;

int64_t distanceUnits(double squared) {
  // The square root of the squared distance, capped at 1e9 pixels, is multiplied by 1024 and
  // rounded: 2.5 pixels cost 2560 units. The cap keeps the product well within int64.
  return std::llround(std::min(std::sqrt(squared), kFarthest) * kUnitsPerPixel);
}

}  // namespace

PeopleTracker::PeopleTracker(const Limits& limits)
    : limits(limits), gateSquared_(static_cast<double>(limits.gate) * limits.gate) {
  if (limits.lostAfter < 1) throw std::invalid_argument("PeopleTracker: lostAfter must be 1 or more");
  if (limits.maxPeople < 1) throw std::invalid_argument("PeopleTracker: maxPeople must be 1 or more");
}

PeopleTracker::Step PeopleTracker::step(const std::vector<ofRectangle>& faces, const bool newFrame) {
  Step result;
  std::vector<int> open;
  for (size_t i = 0; i < faces.size(); ++i) {
    // Only rectangles of positive width enter open, so the others can never be paired or start a
    // person.
    if (faces[i].width > 0) open.push_back(static_cast<int>(i));
  }

  std::vector<ofRectangle> previous;
  previous.reserve(people_.size());
  for (const Person& person : people_) previous.push_back(person.face);
  const std::vector<int> taken = pairWithinGate(previous, faces, open);
  for (size_t p = 0; p < people_.size(); ++p) {
    Person& person = people_[p];
    if (taken[p] < 0) {
      ++person.drawsSinceAccepted;
      continue;
    }
    const ofRectangle& face = faces[taken[p]];
    const ofPoint centre = face.getCenter();
    person.targetCentre = ofVec2f(centre.x, centre.y);
    person.targetSide = face.width;
    person.face = face;
    person.drawsSinceAccepted = 0;
    // Erasing the taken face keeps startPeople from giving it to a new person.
    open.erase(std::find(open.begin(), open.end(), taken[p]));
  }

  for (const Person& person : people_) {
    // The people are kept in the order they were added, which is ascending id, so left comes out
    // ascending.
    if (person.drawsSinceAccepted >= limits.lostAfter) result.left.push_back(person.id);
  }
  people_.erase(std::remove_if(people_.begin(), people_.end(),
                               [&](const Person& p) { return p.drawsSinceAccepted >= limits.lostAfter; }),
                people_.end());

  // Without a new frame, unconfirmed_ is left as it is, so a frame shown again cannot confirm its
  // own faces.
  if (newFrame) startPeople(faces, open, result);

  for (Person& person : people_) {
    stepMarker(person.centre, person.side, person.targetCentre, person.targetSide, limits.maxStep,
               limits.maxSizeStep);
  }
  return result;
}

void PeopleTracker::startPeople(const std::vector<ofRectangle>& faces, std::vector<int>& open, Step& step) {
  const std::vector<int> confirming = pairWithinGate(unconfirmed_, faces, open);
  std::vector<int> starts;  // indices into unconfirmed_
  for (size_t u = 0; u < confirming.size(); ++u) {
    if (confirming[u] >= 0) starts.push_back(static_cast<int>(u));
  }
  // The widest face first; among equal widths, the first in the list.
  std::sort(starts.begin(), starts.end(), [&](int a, int b) {
    const ofRectangle& fa = faces[confirming[a]];
    const ofRectangle& fb = faces[confirming[b]];
    if (fa.width != fb.width) return fa.width > fb.width;
    return confirming[a] < confirming[b];
  });

  for (const int u : starts) {
    // Once the limit is reached, the remaining confirmed faces stay in open and so become
    // candidates for the next frame.
    if (people_.size() >= static_cast<size_t>(limits.maxPeople)) break;
    const ofRectangle& first = unconfirmed_[u];
    const ofRectangle& face = faces[confirming[u]];
    Person person;
    person.id = nextId_++;
    const ofPoint from = first.getCenter();
    person.centre = ofVec2f(from.x, from.y);
    person.side = first.width;
    const ofPoint to = face.getCenter();
    person.targetCentre = ofVec2f(to.x, to.y);
    person.targetSide = face.width;
    person.face = face;
    people_.push_back(person);
    step.entered.push_back(person.id);
    open.erase(std::find(open.begin(), open.end(), confirming[u]));
  }

  // Candidates that found no pair are dropped: each gets only the next frame to be confirmed.
  unconfirmed_.clear();
  for (const int i : open) unconfirmed_.push_back(faces[i]);
}

std::vector<int> PeopleTracker::pairWithinGate(const std::vector<ofRectangle>& previous,
                                               const std::vector<ofRectangle>& faces,
                                               const std::vector<int>& open) const {
  const int rows = static_cast<int>(previous.size());
  const int columns = static_cast<int>(open.size());
  // Cells outside the gate keep kForbidden; the others hold their distance in units.
  std::vector<int64_t> cost(static_cast<size_t>(rows) * columns, kForbidden);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const double squared = gateDistanceSquared(previous[r], faces[open[c]]);
      if (squared < gateSquared_) cost[static_cast<size_t>(r) * columns + c] = distanceUnits(squared);
    }
  }
  std::vector<int> paired = assignRowsToColumns(rows, columns, cost);
  for (int& p : paired) {
    // The assignment returns positions within open; this maps them back to indices into faces.
    if (p >= 0) p = open[p];
  }
  return paired;
}
