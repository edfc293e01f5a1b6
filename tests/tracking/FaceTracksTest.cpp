// Faces followed by their landmarks, as plain values, with a scripted fit:
// when the picture is searched, when a face the search found becomes a
// track, how a track follows its face, and when it is lost.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "FaceTracks.h"

namespace {

FaceTracks::Settings settings(int32_t fullEvery = 5, int32_t lostAfterFails = 3) {
  FaceTracks::Settings s;
  s.fullEvery = fullEvery;
  s.lostAfterFails = lostAfterFails;
  return s;
}

// A scene of faces the script knows: each fit from anywhere near a face
// finds that face where it is now, with its score; a fit elsewhere finds
// nothing. Records what was fitted.
struct Scene {
  struct Face {
    FaceRegion region;
    float score;
  };
  std::vector<Face> faces;
  std::vector<std::pair<FaceRegion, int32_t>> fits;

  FaceTracks::Fit fit() {
    return [this](const FaceRegion& from, int32_t id) -> std::optional<FaceTracks::Fitted> {
      fits.emplace_back(from, id);
      for (const Face& f : faces) {
        if (std::hypot(from.centre.x - f.region.centre.x, from.centre.y - f.region.centre.y) < f.region.side) {
          return FaceTracks::Fitted{f.region, f.score};
        }
      }
      return std::nullopt;
    };
  }
};

FaceRegion region(float x, float y, float side, float roll = 0) { return {ofVec2f(x, y), side, roll}; }

std::vector<int32_t> ids(const FaceTracks& tracks) {
  std::vector<int32_t> out;
  for (const FaceTracks::Face& f : tracks.faces()) out.push_back(f.id);
  return out;
}

TEST(FaceTracks, ThePictureIsSearchedWhileNothingIsFollowedAndThenEveryFullEveryFrames) {
  FaceTracks tracks(settings(3));
  Scene scene;
  EXPECT_TRUE(tracks.searchNext());
  tracks.next({}, scene.fit());
  EXPECT_TRUE(tracks.searchNext()) << "still nothing followed";
  scene.faces = {{region(100, 80, 40), 0.9f}};
  tracks.next({region(100, 80, 40).box()}, scene.fit());
  ASSERT_EQ(ids(tracks), std::vector<int32_t>{1});
  std::vector<bool> searched;
  for (int frame = 0; frame < 6; ++frame) {
    searched.push_back(tracks.searchNext());
    tracks.next({}, scene.fit());
  }
  // Every third frame, counting from the search that found the face.
  EXPECT_EQ(searched, (std::vector<bool>{false, false, true, false, false, true}));
}

TEST(FaceTracks, AFoundFaceBecomesATrackOnlyWhenItsFitIsAFace) {
  FaceTracks tracks(settings());
  Scene scene;
  scene.faces = {{region(60, 60, 40), 0.95f}, {region(200, 100, 50), 0.2f}, {region(260, 200, 30), 0.5f}};
  tracks.next({region(60, 60, 40).box(), region(200, 100, 50).box(), region(260, 200, 30).box()}, scene.fit());
  // Ids as they are given: 1 to the first face, 2 tried and refused, so the
  // third, a face at exactly the score that counts, gets 2.
  EXPECT_EQ(ids(tracks), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(tracks.tracks()[1].region.centre, ofVec2f(260, 200));
  ASSERT_EQ(scene.fits.size(), 3u);
  EXPECT_EQ(scene.fits[1].second, 2) << "the id its track would have";
}

TEST(FaceTracks, ATrackIsFittedFromWhereItsLastFitPutTheFaceAndFollowsItThroughAnyRoll) {
  FaceTracks tracks(settings(1000));
  Scene scene;
  scene.faces = {{region(100, 100, 60), 0.9f}};
  tracks.next({region(100, 100, 60).box()}, scene.fit());
  // The face moves 8 pixels and turns 10 degrees a frame, to 90 degrees.
  for (int frame = 1; frame <= 9; ++frame) {
    const FaceRegion previous = scene.faces[0].region;
    scene.faces[0].region = region(100 + 8.0f * frame, 100, 60, 0.1745f * frame);
    scene.fits.clear();
    EXPECT_FALSE(tracks.searchNext()) << frame;
    tracks.next({}, scene.fit());
    ASSERT_EQ(scene.fits.size(), 1u);
    EXPECT_EQ(scene.fits[0].first.centre, previous.centre) << "from the last fit's region";
    EXPECT_EQ(scene.fits[0].first.roll, previous.roll);
    ASSERT_EQ(ids(tracks), std::vector<int32_t>{1}) << frame;
  }
  EXPECT_FLOAT_EQ(tracks.tracks()[0].region.roll, 0.1745f * 9);
  EXPECT_EQ(tracks.faces()[0].box, region(172, 100, 60).box()) << "an upright detector box";
}

TEST(FaceTracks, ATrackIsLostAfterLostAfterFailsFramesInARowWithoutAFace) {
  const struct {
    const char* name;
    std::vector<float> scores;  // the fit's score, frame by frame after the first; -1: no fit
    int framesFollowed;         // of them, before it is lost
    std::vector<bool> isFace;   // reported on each of those frames
  } cases[] = {
      {"fails three times", {0.9f, 0.1f, 0.1f, 0.1f, 0.9f}, 3, {true, false, false}},
      {"a pass between resets the count", {0.1f, 0.1f, 0.9f, 0.1f, 0.1f, 0.9f}, 6, {false, false, true, false, false, true}},
      {"no fit counts as a fail", {-1, -1, -1}, 2, {false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FaceTracks tracks(settings(1000, 3));
    Scene scene;
    scene.faces = {{region(100, 100, 60), 0.9f}};
    tracks.next({region(100, 100, 60).box()}, scene.fit());
    int followed = 0;
    std::vector<bool> reported;
    for (const float score : c.scores) {
      if (score < 0) {
        scene.faces.clear();
      } else {
        scene.faces = {{region(100, 100, 60), score}};
      }
      tracks.searchNext();
      tracks.next({}, scene.fit());
      if (tracks.tracks().empty()) break;
      ++followed;
      reported.push_back(tracks.tracks()[0].isFace);
    }
    EXPECT_EQ(followed, c.framesFollowed);
    EXPECT_EQ(reported, c.isFace);
  }
}

TEST(FaceTracks, WhatATrackHoldsIsNotTakenAgainAndTwoTracksOnOneFaceBecomeOne) {
  FaceTracks tracks(settings());
  Scene scene;
  scene.faces = {{region(100, 100, 60), 0.9f}, {region(220, 100, 60), 0.9f}};
  tracks.next({region(100, 100, 60).box(), region(220, 100, 60).box()}, scene.fit());
  ASSERT_EQ(ids(tracks), (std::vector<int32_t>{1, 2}));
  // The search finds the first face again, a few pixels off: not fitted as
  // a new face.
  scene.fits.clear();
  tracks.next({region(104, 97, 58).box()}, scene.fit());
  EXPECT_EQ(scene.fits.size(), 2u) << "only the two tracks";
  EXPECT_EQ(ids(tracks), (std::vector<int32_t>{1, 2}));
  // The second face walks into the first, 40 pixels a frame: its track
  // follows it until both hold one face.
  for (const float x : {180.0f, 140.0f}) {
    scene.faces = {{region(100, 100, 60), 0.9f}, {region(x, 100, 60), 0.9f}};
    tracks.next({}, scene.fit());
    EXPECT_EQ(ids(tracks), (std::vector<int32_t>{1, 2})) << x;
  }
  scene.faces = {{region(100, 100, 60), 0.9f}, {region(105, 100, 60), 0.9f}};
  tracks.next({}, scene.fit());
  EXPECT_EQ(ids(tracks), std::vector<int32_t>{1}) << "the older kept";
}

TEST(FaceTracks, NoMoreThanMaxTracksAndNothingTooSmall) {
  FaceTracks::Settings s = settings();
  s.maxTracks = 2;
  FaceTracks tracks(s);
  Scene scene;
  std::vector<ofRectangle> found;
  for (int i = 0; i < 4; ++i) {
    scene.faces.push_back({region(40 + 70.0f * i, 100, 30), 0.9f});
    found.push_back(region(40 + 70.0f * i, 100, 30).box());
  }
  tracks.next(found, scene.fit());
  EXPECT_EQ(ids(tracks), (std::vector<int32_t>{1, 2}));

  FaceTracks small(settings());
  Scene tiny;
  tiny.faces = {{region(100, 100, 40), 0.9f}};
  small.next({region(100, 100, 40).box()}, tiny.fit());
  ASSERT_EQ(ids(small), std::vector<int32_t>{1});
  tiny.faces = {{region(100, 100, 8), 0.9f}};
  small.next({}, tiny.fit());
  EXPECT_TRUE(small.tracks().empty()) << "a face of 8 pixels is lost";
}

}  // namespace
