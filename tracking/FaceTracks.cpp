#include "FaceTracks.h"

#include <algorithm>
#include <cmath>

FaceTracks::FaceTracks(const Settings& s) : settings(s) {}

bool FaceTracks::searchNext() {
  const bool search = tracks_.empty() || framesSinceSearch_ + 1 >= settings.fullEvery;
  framesSinceSearch_ = search ? 0 : framesSinceSearch_ + 1;
  return search;
}

bool FaceTracks::holds(const Track& track, ofVec2f centre) const {
  // Within half the track's side of its centre: the same face.
  const float dx = centre.x - track.region.centre.x;
  const float dy = centre.y - track.region.centre.y;
  return std::hypot(dx, dy) < track.region.side / 2;
}

void FaceTracks::next(const std::vector<ofRectangle>& found, const Fit& fit) {
  for (Track& track : tracks_) {
    const std::optional<Fitted> fitted = fit(track.region, track.id);
    if (fitted) {
      track.region = fitted->region;
      track.score = fitted->score;
    }
    track.isFace = fitted && fitted->score >= settings.faceScore;
    track.fails = track.isFace ? 0 : track.fails + 1;
  }
  // Lost: too many fails, too small to mean anything, or holding the face of
  // an older track (two fits that met on one face).
  std::vector<Track> kept;
  for (const Track& track : tracks_) {
    const bool lost = track.fails >= settings.lostAfterFails || !(track.region.side >= settings.smallestSide);
    const bool twice = std::any_of(kept.begin(), kept.end(), [&](const Track& older) { return holds(older, track.region.centre); });
    if (!lost && !twice) kept.push_back(track);
  }
  tracks_.swap(kept);

  for (const ofRectangle& box : found) {
    if (tracks_.size() >= static_cast<size_t>(settings.maxTracks)) break;
    const FaceRegion from = FaceRegion::fromBox(box);
    if (std::any_of(tracks_.begin(), tracks_.end(), [&](const Track& t) { return holds(t, from.centre); })) continue;
    // The id it would have, so that the caller can keep what its fit found.
    const std::optional<Fitted> fitted = fit(from, nextId_);
    if (!fitted || fitted->score < settings.faceScore) continue;
    Track track;
    track.id = nextId_++;
    track.region = fitted->region;
    track.score = fitted->score;
    track.isFace = true;
    tracks_.push_back(track);
  }
}

std::vector<FaceTracks::Face> FaceTracks::faces() const {
  std::vector<Face> faces;
  for (const Track& track : tracks_) {
    if (track.isFace) faces.push_back({track.region.box(), track.id});
  }
  return faces;
}
