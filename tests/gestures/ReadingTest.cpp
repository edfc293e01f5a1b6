// The pose and gestures read from 68 points, exactly, on real fitted points
// moved as a face moves in the picture: turned in the picture's plane,
// nearer or further, elsewhere, mirrored.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FaceReading.h"
#include "Landmarks.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
const double kPi = std::acos(-1.0);

// The person's left and right swapped, as a mirror shows them (iBUG 300-W
// layout): mirrorOf[i] is the point that i becomes.
constexpr int kMirrorOf[kLandmarkCount] = {
    16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,  // jaw
    26, 25, 24, 23, 22, 21, 20, 19, 18, 17,                    // eyebrows
    27, 28, 29, 30,                                            // nose bridge
    35, 34, 33, 32, 31,                                        // nose bottom
    45, 44, 43, 42, 47, 46,                                    // right eye -> left eye
    39, 38, 37, 36, 41, 40,                                    // left eye -> right eye
    54, 53, 52, 51, 50, 49, 48, 59, 58, 57, 56, 55,            // outer lips
    64, 63, 62, 61, 60, 67, 66, 65,                            // inner lips
};

using PointMap = std::function<ofVec2f(ofVec2f)>;

FaceLandmarks moved(const FaceLandmarks& points, const PointMap& map, bool mirrored) {
  FaceLandmarks result;
  for (std::size_t i = 0; i < kLandmarkCount; ++i) {
    result[mirrored ? kMirrorOf[i] : i] = map(points[i]);
  }
  return result;
}

// Turned by `angle` radians about the picture's centre: clockwise on the
// screen for angle > 0, since y points down.
PointMap turned(double angle) {
  return [angle](ofVec2f p) {
    const double x = p.x - kWidth / 2.0;
    const double y = p.y - kHeight / 2.0;
    return ofVec2f(static_cast<float>(kWidth / 2.0 + x * std::cos(angle) - y * std::sin(angle)),
                   static_cast<float>(kHeight / 2.0 + x * std::sin(angle) + y * std::cos(angle)));
  };
}

PointMap scaled(double factor) {
  return [factor](ofVec2f p) {
    return ofVec2f(static_cast<float>(kWidth / 2.0 + (p.x - kWidth / 2.0) * factor),
                   static_cast<float>(kHeight / 2.0 + (p.y - kHeight / 2.0) * factor));
  };
}

PointMap shifted(float dx, float dy) {
  return [dx, dy](ofVec2f p) { return ofVec2f(p.x + dx, p.y + dy); };
}

// About the picture's vertical centre line.
ofVec2f mirror(ofVec2f p) { return ofVec2f(static_cast<float>(kWidth) - p.x, p.y); }

// What the reading of the moved points must be, given the original's.
using Expectation = std::function<FaceReading(FaceReading)>;

FaceReading turnedReading(FaceReading r, double angle) {
  const ofVec2f centre((r.pose.position.x + 0.5f) * kWidth, (r.pose.position.y + 0.5f) * kHeight);
  const ofVec2f to = turned(angle)(centre);
  r.pose.position = ofVec2f(to.x / kWidth - 0.5f, to.y / kHeight - 0.5f);
  r.pose.roll = static_cast<float>(std::remainder(r.pose.roll + angle, 2 * kPi));
  return r;
}

FaceReading scaledReading(FaceReading r, double factor) {
  r.pose.position = ofVec2f(static_cast<float>(r.pose.position.x * factor),
                            static_cast<float>(r.pose.position.y * factor));
  r.pose.scale = static_cast<float>(r.pose.scale * factor);
  return r;
}

FaceReading mirroredReading(FaceReading r) {
  r.pose.position.x = -r.pose.position.x;
  r.pose.yaw = -r.pose.yaw;
  r.pose.roll = -r.pose.roll;
  std::swap(r.gestures.eyebrowLeft, r.gestures.eyebrowRight);
  std::swap(r.gestures.eyeLeft, r.gestures.eyeRight);
  return r;
}

struct Motion {
  std::string name;
  PointMap map;
  bool mirrored;
  Expectation expected;
};

std::vector<Motion> motions() {
  std::vector<Motion> all;
  for (const double degrees : {-90.0, -12.0, 3.0, 12.0, 45.0, 170.0}) {
    const double angle = degrees * kPi / 180;
    all.push_back({"turned " + std::to_string(degrees) + " degrees", turned(angle), false,
                   [angle](FaceReading r) { return turnedReading(r, angle); }});
  }
  for (const double factor : {0.25, 0.8, 1.5, 3.0}) {
    all.push_back({"scaled by " + std::to_string(factor), scaled(factor), false,
                   [factor](FaceReading r) { return scaledReading(r, factor); }});
  }
  all.push_back({"shifted by (37, -21)", shifted(37, -21), false, [](FaceReading r) {
                   r.pose.position.x += 37.0f / kWidth;
                   r.pose.position.y -= 21.0f / kHeight;
                   return r;
                 }});
  all.push_back({"mirrored", mirror, true, mirroredReading});
  const double angle = -25 * kPi / 180;
  all.push_back({"mirrored, turned -25 degrees and scaled by 0.6",
                 [angle](ofVec2f p) { return scaled(0.6)(turned(angle)(mirror(p))); }, true,
                 [angle](FaceReading r) { return scaledReading(turnedReading(mirroredReading(r), angle), 0.6); }});
  return all;
}

// Float precision: the moved points are rounded to floats at coordinates of
// up to a few hundred pixels, a step of up to 3e-5 pixels, while the small
// face's eyes are 11 pixels apart: readings in eye distances move by up to
// 3e-6 (measured: 2.3e-6 at most). Values lie within a few units.
constexpr float kTolerance = 1e-5f;

void expectReading(const FaceReading& actual, const FaceReading& expected) {
  const auto near = [](float a, float e, const char* what) {
    EXPECT_NEAR(a, e, kTolerance * std::max(1.0f, std::fabs(e))) << what;
  };
  near(actual.pose.position.x, expected.pose.position.x, "position x");
  near(actual.pose.position.y, expected.pose.position.y, "position y");
  near(actual.pose.scale, expected.pose.scale, "scale");
  near(actual.pose.pitch, expected.pose.pitch, "pitch");
  near(actual.pose.yaw, expected.pose.yaw, "yaw");
  EXPECT_NEAR(std::remainder(actual.pose.roll - expected.pose.roll, 2 * kPi), 0, kTolerance) << "roll";
  const FaceGestures& a = actual.gestures;
  const FaceGestures& e = expected.gestures;
  near(a.mouthWidth, e.mouthWidth, "mouth width");
  near(a.mouthHeight, e.mouthHeight, "mouth height");
  near(a.eyebrowLeft, e.eyebrowLeft, "eyebrow left");
  near(a.eyebrowRight, e.eyebrowRight, "eyebrow right");
  near(a.eyeLeft, e.eyeLeft, "eye left");
  near(a.eyeRight, e.eyeRight, "eye right");
  near(a.jaw, e.jaw, "jaw");
  near(a.nostrils, e.nostrils, "nostrils");
}

class ReadingOfMovedFace : public testing::TestWithParam<const char*> {};

TEST_P(ReadingOfMovedFace, FollowsTheMotionAndKeepsEveryGesture) {
  const FaceLandmarks points = gesturetest::fixtureLandmarks(GetParam());
  const std::optional<FaceReading> original = readFace(points, kWidth, kHeight);
  ASSERT_TRUE(original);
  for (const Motion& motion : motions()) {
    SCOPED_TRACE(motion.name);
    const std::optional<FaceReading> reading = readFace(moved(points, motion.map, motion.mirrored), kWidth, kHeight);
    ASSERT_TRUE(reading);
    expectReading(*reading, motion.expected(*original));
  }
}

// A large face looking into the camera, and a small one turned aside and up.
INSTANTIATE_TEST_SUITE_P(FittedFaces, ReadingOfMovedFace,
                         testing::Values("astronaut_landmarks.txt", "basketball_landmarks.txt"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           const std::string name = info.param;
                           return name.substr(0, name.find('_'));
                         });

}  // namespace
