// The tracker with --track and no window: faces followed by their landmarks
// on real photographs (dlib's fit and check), the camera and the detector
// scripted. The detector finds a face only where a test says so: every
// frame after that is followed by the landmarks alone.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FaceCheck.h"
#include "LandmarkFitter.h"
#include "Paths.h"
#include "Scenes.h"
#include "ScriptedTracker.h"

using testsupport::ScriptedTracker;

namespace {

const double kPi = std::acos(-1.0);

// The cascade's boxes (tests/fixtures/README.md).
const ofRectangle kAstronaut(100, 36, 122, 122);
const ofRectangle kBasketball(58, 49, 32, 32);

std::unique_ptr<const LandmarkFitter> loadFitter() {
  LandmarkFitter::Loaded loaded = LandmarkFitter::load(testsupport::landmarkModelPath());
  EXPECT_NE(loaded.fitter, nullptr) << loaded.failure.why();
  return std::move(loaded.fitter);
}

TrackerOptions trackOptions(int32_t faces = 0) {
  TrackerOptions options = ScriptedTracker::quietOptions();
  options.noWindow = true;
  options.gestures = true;
  options.track = true;
  options.faces = faces;
  return options;
}

ofVec2f centreOf(const ofRectangle& box) { return ofVec2f(box.x + box.width / 2, box.y + box.height / 2); }

float distance(const ofVec2f& a, const ofVec2f& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Turned clockwise on the screen by `degrees` about `centre`, the border
// filled with the picture's edge.
cv::Mat turned(const cv::Mat& picture, const ofVec2f& centre, double degrees) {
  cv::Mat out;
  cv::warpAffine(picture, out, cv::getRotationMatrix2D(cv::Point2f(centre.x, centre.y), -degrees, 1.0),
                 picture.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  return out;
}

class Track : public testing::Test {
 protected:
  explicit Track(int32_t faces = 0) : tracker(trackOptions(faces), loadFitter()) {}

  // One camera frame in which the detector finds `found` (when the whole
  // picture is searched), then one draw.
  void frame(const cv::Mat& picture, const std::vector<ofRectangle>& found = {}) {
    tracker.newFrame(found, picture);
    tracker.app().draw();
  }
  const testApp& app() { return tracker.app(); }
  // The faces the tracker follows, counts and reports on this frame.
  const std::vector<ofRectangle>& reported() { return tracker.app().faces(); }

  ScriptedTracker tracker;
  const cv::Mat astronaut = testsupport::fixture("astronaut.png");
};

// A head turning in the picture by 5 degrees a frame, to 45 one way and to
// 45 the other, found by the detector upright only: followed on every frame,
// its roll read within 3 degrees of the turn (the fit's noise on this face
// is 0.3 degrees, 0.6 at most; tests/detection/FitterTest.cpp).
TEST_F(Track, AHeadTurningTo45DegreesEitherWayIsFollowedOnEveryFrameWithItsRoll) {
  frame(astronaut, {kAstronaut});
  tracker.app().draw();  // the marker accepts a face from its second draw
  ASSERT_EQ(reported().size(), 1u);
  ASSERT_TRUE(app().fittedFace());
  const double uprightRoll = app().fittedFace()->reading.pose.roll;
  std::vector<int> turns;
  for (int degrees = 5; degrees <= 45; degrees += 5) turns.push_back(degrees);
  for (int degrees = 40; degrees >= -45; degrees -= 5) turns.push_back(degrees);
  for (const int degrees : turns) {
    SCOPED_TRACE(std::to_string(degrees) + " degrees");
    frame(turned(astronaut, centreOf(kAstronaut), degrees));
    ASSERT_EQ(reported().size(), 1u);
    EXPECT_LT(distance(centreOf(reported()[0]), centreOf(kAstronaut)), 6.0f);
    ASSERT_TRUE(app().fittedFace());
    EXPECT_GE(app().fittedFace()->score, FaceCheck::kFaceScore);
    const double roll = std::remainder(app().fittedFace()->reading.pose.roll - uprightRoll, 2 * kPi) * 180 / kPi;
    EXPECT_NEAR(roll, degrees, 3.0);
    EXPECT_TRUE(app().tracker().isFound());
  }
  EXPECT_EQ(app().tracks()->tracks().size(), 1u);
  EXPECT_EQ(app().tracks()->tracks()[0].id, 1) << "the same face all along";
}

// A face replaced by a picture without one is no longer reported from that
// frame on, and its track is dropped on the third frame without a face.
TEST_F(Track, AFaceReplacedByAPictureWithoutOneIsNotReportedAndDroppedAfterThreeFrames) {
  frame(astronaut, {kAstronaut});
  frame(astronaut);
  ASSERT_EQ(reported().size(), 1u);
  const cv::Mat coffee = testsupport::fixture("coffee_noface.png");
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE("frame " + std::to_string(i) + " without the face");
    frame(coffee);
    EXPECT_TRUE(reported().empty());
    EXPECT_FALSE(app().fittedFace());
    EXPECT_EQ(app().tracks()->tracks().size(), i < 3 ? 1u : 0u);
  }
}

// What the cascade takes for a face where there is none: the wide box beside
// messi's head, boxes on the coffee picture, a chin and a mouth of the
// astronaut's head turned by 35 degrees (tests/detection/FaceCheckTest.cpp
// collects them). Shown on every frame, none is ever reported or followed.
TEST_F(Track, FalseFacesAreNeverReportedNorFollowed) {
  struct False {
    const char* what;
    cv::Mat picture;
    ofRectangle box;
  };
  const cv::Mat messi = testsupport::fixture("messi.png");
  const cv::Mat coffee = testsupport::fixture("coffee_noface.png");
  const cv::Mat turnedHead = turned(astronaut, centreOf(kAstronaut), -35);
  const cv::Mat turnedOtherWay = turned(astronaut, centreOf(kAstronaut), 35);
  for (const False& f : {False{"messi's wide box", messi, {160, 50, 66, 66}},
                         False{"coffee", coffee, {116, 172, 28, 28}}, False{"coffee, larger", coffee, {90, 60, 90, 90}},
                         False{"a chin", turnedHead, {140, 110, 73, 73}},
                         False{"a mouth", turnedOtherWay, {168, 101, 26, 26}}}) {
    SCOPED_TRACE(f.what);
    for (int i = 0; i < 5; ++i) {
      frame(f.picture, {f.box});
      EXPECT_TRUE(reported().empty());
      EXPECT_FALSE(app().fittedFace());
      EXPECT_FALSE(app().tracker().isFound());
    }
    EXPECT_TRUE(app().tracks()->tracks().empty());
  }
}

// A face moving across the picture, found by the detector only on its first
// frame: a large face (122 pixels) 10 pixels a frame, a small one (32
// pixels) 4, followed without a search, the box within a tenth of its side
// of the face's place.
TEST_F(Track, AMovingFaceIsFollowedWithoutASearch) {
  struct Moving {
    const char* photo;
    ofRectangle box;
    int step;
    int frames;
  };
  for (const Moving& m : {Moving{"astronaut.png", kAstronaut, 10, 8}, Moving{"basketball.png", kBasketball, 4, 10}}) {
    SCOPED_TRACE(m.photo);
    const cv::Mat photo = testsupport::fixture(m.photo);
    frame(photo, {m.box});
    ASSERT_EQ(reported().size(), 1u);
    const int32_t id = app().tracks()->faces()[0].id;
    for (int i = 1; i <= m.frames; ++i) {
      SCOPED_TRACE("frame " + std::to_string(i));
      // Left and down, as a face crossing the picture does.
      frame(testsupport::shifted(photo, -m.step * i, m.step * i / 2));
      ASSERT_EQ(reported().size(), 1u);
      const ofVec2f expected(centreOf(m.box).x - static_cast<float>(m.step * i),
                             centreOf(m.box).y + static_cast<float>(m.step * i / 2));
      EXPECT_LT(distance(centreOf(reported()[0]), expected), 0.1f * m.box.width);
      EXPECT_EQ(app().tracks()->faces()[0].id, id);
    }
    // Gone: the next photograph's face is a new track.
    for (int i = 0; i < 3; ++i) frame(testsupport::fixture("coffee_noface.png"));
    ASSERT_TRUE(app().tracks()->tracks().empty());
  }
}

class TrackPeople : public Track {
 protected:
  TrackPeople() : Track(4) {}
};

// With people, a person's fit is the one the single marker's gesture bundle
// reads for the same face alone: the same points, reading and score.
TEST_F(TrackPeople, APersonsFitIsTheSingleFacesFit) {
  frame(astronaut, {kAstronaut});
  for (int i = 0; i < 3; ++i) {
    frame(turned(astronaut, centreOf(kAstronaut), 10 * i));
    ASSERT_TRUE(app().fittedFace());
    ASSERT_EQ(app().personFits().size(), 1u);
    const FittedFace& person = app().personFits().begin()->second;
    const FittedFace& single = *app().fittedFace();
    for (std::size_t p = 0; p < kLandmarkCount; ++p) {
      EXPECT_EQ(person.landmarks[p], single.landmarks[p]) << p;
    }
    EXPECT_EQ(person.reading.pose.roll, single.reading.pose.roll);
    EXPECT_EQ(person.reading.gestures.jaw, single.reading.gestures.jaw);
    EXPECT_EQ(person.score, single.score);
  }
}

}  // namespace
