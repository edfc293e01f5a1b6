#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "FaceRegion.h"
#include "ofRectangle.h"

// Faces followed by their landmarks from camera frame to camera frame, as
// plain values: where each one is, whether its last fit was judged a face,
// and when it is lost. The fitting and the judging are the caller's (the
// landmark fitter and the face check in the program, a script in tests).
//
// Each camera frame every track is fitted again, starting from the region
// its last fit put the face in (centre, side and roll: a face that turns in
// the picture is fitted as an upright one, whatever its roll). The whole
// picture is searched only every fullEvery-th frame, and on every frame
// while nothing is followed; a face that search finds, and that no track
// holds, becomes a track once its fit is judged a face. A track whose fit is
// not judged a face (or cannot be made) lostAfterFails frames in a row is
// lost. Only the tracks judged faces on the newest frame are faces to
// follow, count, make people of or send.
class FaceTracks {
 public:
  struct Settings {
    // Every how many camera frames the whole picture is searched for new
    // faces (and every frame while nothing is followed).
    int32_t fullEvery = 30;
    // A fit scoring this or more is a face (0 to 1).
    float faceScore = 0.5f;
    // A track is lost after this many frames in a row without a face.
    int32_t lostAfterFails = 3;
    // The most faces followed at once.
    int32_t maxTracks = 32;
    // A region smaller than this, in picture pixels, is lost at once: no
    // fit means anything there.
    float smallestSide = 12;
  };

  struct Track {
    int32_t id = 0;
    // Where the last fit put the face.
    FaceRegion region;
    // The last fit's score, and whether it was judged a face.
    float score = 0;
    bool isFace = false;
    // Frames in a row on which it was not.
    int32_t fails = 0;
  };

  // What a fit found: the region it put the face in and its score.
  struct Fitted {
    FaceRegion region;
    float score = 0;
  };
  // Fits the face in `from` on the current frame, for the track `id` (for a
  // face the search found, the id its track will have if the fit is a
  // face). Nothing when no fit can be made.
  using Fit = std::function<std::optional<Fitted>(const FaceRegion& from, int32_t id)>;

  // A face to follow on this frame: its detector box and its track's id.
  struct Face {
    ofRectangle box;
    int32_t id = 0;
  };

  explicit FaceTracks(const Settings& settings);

  // Whether the next camera frame is searched whole. Counts the frame: ask
  // once per frame, before next().
  bool searchNext();
  // One camera frame: every track fitted again, then each of `found` (the
  // search's faces; empty when none ran) that no track holds tried as a new
  // track. Tracks that are lost, or that came to hold the same face as an
  // older one, are dropped.
  void next(const std::vector<ofRectangle>& found, const Fit& fit);

  const std::vector<Track>& tracks() const { return tracks_; }
  // The tracks judged faces on the newest frame, oldest first.
  std::vector<Face> faces() const;

  const Settings settings;

 private:
  // Whether a track holds a face whose box has its centre at `centre`.
  bool holds(const Track& track, ofVec2f centre) const;

  std::vector<Track> tracks_;
  int32_t nextId_ = 1;
  int32_t framesSinceSearch_ = 0;
};
