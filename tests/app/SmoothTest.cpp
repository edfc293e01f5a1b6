// --smooth without a window: the same camera frames (a real photograph with
// camera-like grain, 30 a second by their time stamps) through a tracker
// that smooths and one that does not, dlib fitting both.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LandmarkFitter.h"
#include "Paths.h"
#include "Process.h"
#include "Scenes.h"
#include "OscReport.h"
#include "ScriptedFrameSource.h"
#include "ScriptedTracker.h"
#include "UdpReceiver.h"

using namespace std::chrono_literals;
using testsupport::ScriptedTracker;
using testsupport::UdpReceiver;

namespace {

const ofRectangle kAstronaut(100, 36, 122, 122);

std::unique_ptr<const LandmarkFitter> loadFitter() {
  LandmarkFitter::Loaded loaded = LandmarkFitter::load(testsupport::landmarkModelPath());
  EXPECT_NE(loaded.fitter, nullptr) << loaded.failure.why();
  return std::move(loaded.fitter);
}

TrackerOptions options(bool smooth) {
  TrackerOptions o = ScriptedTracker::quietOptions();
  o.noWindow = true;
  o.gestures = true;
  o.smooth = smooth;
  return o;
}

// The picture with grain of standard deviation 3 grey levels, new each frame.
cv::Mat grainy(const cv::Mat& picture, cv::RNG& rng) {
  cv::Mat noise(picture.size(), CV_16SC3);
  rng.fill(noise, cv::RNG::NORMAL, 0, 3);
  cv::Mat out;
  picture.convertTo(out, CV_16SC3);
  out += noise;
  out.convertTo(out, CV_8UC3);
  return out;
}

struct Value {
  const char* name;
  std::function<float(const FittedFace&)> of;
};

const std::vector<Value> kValues = {
    {"position x", [](const FittedFace& f) { return f.reading.pose.position.x; }},
    {"scale", [](const FittedFace& f) { return f.reading.pose.scale; }},
    {"pitch", [](const FittedFace& f) { return f.reading.pose.pitch; }},
    {"yaw", [](const FittedFace& f) { return f.reading.pose.yaw; }},
    {"mouth width", [](const FittedFace& f) { return f.reading.gestures.mouthWidth; }},
    {"mouth height", [](const FittedFace& f) { return f.reading.gestures.mouthHeight; }},
    {"eyebrow left", [](const FittedFace& f) { return f.reading.gestures.eyebrowLeft; }},
    {"eye right", [](const FittedFace& f) { return f.reading.gestures.eyeRight; }},
    {"jaw", [](const FittedFace& f) { return f.reading.gestures.jaw; }},
    {"point 57 y", [](const FittedFace& f) { return f.landmarks[57].y; }},
};

// The standard deviation of the changes from frame to frame.
double deviation(const std::vector<double>& values) {
  std::vector<double> v;
  for (std::size_t i = 1; i < values.size(); ++i) v.push_back(values[i] - values[i - 1]);
  double mean = 0;
  for (const double x : v) mean += x;
  mean /= static_cast<double>(v.size());
  double sum = 0;
  for (const double x : v) sum += (x - mean) * (x - mean);
  return std::sqrt(sum / static_cast<double>(v.size()));
}

class Smooth : public testing::Test {
 protected:
  // One frame to both trackers, taken `frame` thirtieths of a second in.
  void frame(const cv::Mat& picture, int frame) {
    const ofFrameTime time = start + std::chrono::microseconds(33333) * frame;
    for (ScriptedTracker* t : {&raw, &smoothed}) {
      t->newFrame({shift(kAstronaut)}, picture, time);
      t->app().draw();
    }
  }
  std::function<ofRectangle(const ofRectangle&)> shift = [](const ofRectangle& r) { return r; };

  ScriptedTracker raw{options(false), loadFitter()};
  ScriptedTracker smoothed{options(true), loadFitter()};
  const cv::Mat astronaut = testsupport::fixture("astronaut.png");
  const ofFrameTime start = std::chrono::steady_clock::now();
  cv::RNG rng{3};
};

// A still face with grain: at the default settings every value's change from
// frame to frame has at most a quarter of the standard deviation it has
// unsmoothed.
TEST_F(Smooth, AStillFacesValuesMoveAQuarterOrLess) {
  std::vector<std::vector<double>> rawValues(kValues.size()), smoothValues(kValues.size());
  for (int i = 0; i < 60; ++i) {
    frame(grainy(astronaut, rng), i);
    if (i < 15) continue;  // the filter settling from the first frame
    ASSERT_TRUE(raw.app().fittedFace() && smoothed.app().fittedFace()) << "frame " << i;
    for (std::size_t v = 0; v < kValues.size(); ++v) {
      rawValues[v].push_back(kValues[v].of(*raw.app().fittedFace()));
      smoothValues[v].push_back(kValues[v].of(*smoothed.app().fittedFace()));
    }
  }
  for (std::size_t v = 0; v < kValues.size(); ++v) {
    const double r = deviation(rawValues[v]), s = deviation(smoothValues[v]);
    std::printf("%-14s raw %.5f smoothed %.5f (%.2f)\n", kValues[v].name, r, s, s / r);
    EXPECT_GT(r, 0) << kValues[v].name << ": the grain moves it";
    EXPECT_LE(s, r / 4) << kValues[v].name;
  }
}

// A face that jumps 24 pixels across the picture: the smoothed place is
// within a tenth of the jump of its new place within 4 frames; without
// smoothing the values are the fit's own, which the gesture tests pin.
TEST_F(Smooth, AJumpIsFollowedWithinFourFrames) {
  for (int i = 0; i < 20; ++i) frame(grainy(astronaut, rng), i);
  ASSERT_TRUE(smoothed.app().fittedFace());
  const float before = raw.app().fittedFace()->reading.pose.position.x;
  const cv::Mat moved = testsupport::shifted(astronaut, 24);
  shift = [](const ofRectangle& r) { return ofRectangle(r.x + 24, r.y, r.width, r.height); };
  for (int i = 20; i < 24; ++i) frame(grainy(moved, rng), i);
  ASSERT_TRUE(raw.app().fittedFace() && smoothed.app().fittedFace());
  const float after = raw.app().fittedFace()->reading.pose.position.x;
  EXPECT_NEAR(after - before, 24.0f / 320.0f, 0.01f);
  EXPECT_NEAR(smoothed.app().fittedFace()->reading.pose.position.x, after, 0.1f * (after - before));
}

// The tracker with the real cascade (the data folder's) and a scripted
// camera: frames pushed with their capture times.
class DetectingTracker {
 public:
  explicit DetectingTracker(const TrackerOptions& options)
      : app_(options, std::make_unique<testsupport::ScriptedFrameSource>(script_)) {
    app_.setup();
  }
  testApp& app() { return app_; }
  void newFrame(const cv::Mat& picture, ofFrameTime time) {
    script_->push(picture, time);
    EXPECT_TRUE(testsupport::eventually(
        [&] {
          app_.update();
          return app_.grabber().isFrameNew();
        },
        60s));
  }

 private:
  std::shared_ptr<testsupport::FrameScript> script_ = std::make_shared<testsupport::FrameScript>();
  testApp app_;
};

// TUIO's velocity of a person found by the cascade in the astronaut
// photograph with grain, 30 frames a second by their time stamps: still,
// and moving 1 pixel a frame (0.094 picture widths a second). Measured over
// 60 frames after 20 to settle; X read in each draw's cursor set.
struct Velocities {
  int counted = 0;
  int stillWithin = 0;   // |X| < 0.005
  int movingWithin = 0;  // within 15 % of the true speed
};

// `settings`: the smoothing's, if not the defaults.
Velocities tuioVelocities(bool smooth, int step, std::optional<OneEuroFilter::Settings> settings = std::nullopt) {
  UdpReceiver tuio;
  TrackerOptions o = ScriptedTracker::quietOptions();
  o.noWindow = true;
  o.smooth = smooth;
  if (settings) {
    o.smoothCutoff = settings->minCutoff;
    o.smoothSpeed = settings->beta;
  }
  o.tuioDestinations.push_back({"127.0.0.1", tuio.port(), "127.0.0.1"});
  DetectingTracker tracker(o);
  const cv::Mat astronaut = testsupport::fixture("astronaut.png");
  cv::RNG rng(11);
  const ofFrameTime start = std::chrono::steady_clock::now();
  const int frames = 80;
  for (int i = 0; i < frames; ++i) {
    tracker.newFrame(grainy(testsupport::shifted(astronaut, -step * i), rng), start + std::chrono::microseconds(33333) * i);
    tracker.app().draw();
  }
  const auto datagrams = tuio.receiveCount(2 * frames, 60s);
  EXPECT_EQ(datagrams.size(), 2u * frames);
  const double truth = step * 30.0 / 320.0;
  Velocities v;
  for (std::size_t d = 20; d < datagrams.size() / 2; ++d) {
    for (const testsupport::OscMessage& m : testsupport::messagesOf(datagrams[2 * d])) {
      if (m.address != "/tuio/2Dcur" || m.argument<std::string>(0) != std::string("set")) continue;
      const double x = -*m.argument<float>(4);  // moving left
      ++v.counted;
      if (std::abs(x) < 0.005) ++v.stillWithin;
      if (std::abs(x - truth) < 0.15 * truth) ++v.movingWithin;
    }
  }
  std::printf("%s, %s: |X| < 0.005 on %d, within 15 %% of %.3f on %d, of %d draws\n", step ? "moving" : "still",
              smooth ? "smoothed" : "not smoothed", v.stillWithin, truth, v.movingWithin, v.counted);
  return v;
}

// Unsmoothed, the cascade's boxes make X jump: a still face reads |X| under
// 0.005 on 11 draws of 60, a moving one within 15 % of its speed on 14. At
// the defaults (chosen for the landmarks' values) smoothing makes that 41
// and 25; with a lower cutoff and speed coefficient, as a patch that maps
// velocities would choose (0.1 Hz, 1), 60 and 51.
TEST(SmoothTuio, VelocitiesComeFromTheSmoothedPlaces) {
  const Velocities rawStill = tuioVelocities(false, 0);
  const Velocities rawMoving = tuioVelocities(false, 1);
  ASSERT_EQ(rawStill.counted, 60);
  ASSERT_EQ(rawMoving.counted, 60);
  const Velocities still = tuioVelocities(true, 0);
  const Velocities moving = tuioVelocities(true, 1);
  EXPECT_GE(still.stillWithin, 2 * rawStill.stillWithin);
  EXPECT_GT(moving.movingWithin, rawMoving.movingWithin);
  OneEuroFilter::Settings forVelocities;
  forVelocities.minCutoff = 0.1;
  forVelocities.beta = 1;
  EXPECT_GE(tuioVelocities(true, 0, forVelocities).stillWithin, 57) << "95 %";
  EXPECT_GE(tuioVelocities(true, 1, forVelocities).movingWithin, 48) << "80 %";
}

}  // namespace
