// The tracker with --gestures and no window: which camera frames have their
// followed face fitted, what the draw keeps between frames, and the gesture
// bundle sent after the face report to every destination.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FaceReading.h"
#include "LandmarkFitter.h"
#include "Paths.h"
#include "Landmarks.h"
#include "OscReport.h"
#include "Scenes.h"
#include "ScriptedTracker.h"
#include "UdpReceiver.h"

using namespace std::chrono_literals;
using testsupport::ScriptedTracker;
using testsupport::UdpReceiver;

namespace {

// What the finder reports on astronaut.png (tests/fixtures/README.md).
const ofRectangle kFace(100, 36, 122, 122);

std::unique_ptr<const LandmarkFitter> loadFitter() {
  LandmarkFitter::Loaded loaded = LandmarkFitter::load(testsupport::landmarkModelPath());
  EXPECT_NE(loaded.fitter, nullptr) << loaded.failure.why();
  return std::move(loaded.fitter);
}

TrackerOptions gestureOptions(const std::vector<uint16_t>& ports) {
  TrackerOptions options = ScriptedTracker::quietOptions();
  options.noWindow = true;
  options.gestures = true;
  for (const uint16_t port : ports) options.destinations.push_back({"127.0.0.1", port, "127.0.0.1"});
  return options;
}

class GestureTracker : public testing::Test {
 protected:
  void draw() { tracker.app().draw(); }
  const std::optional<FittedFace>& fitted() { return tracker.app().fittedFace(); }

  UdpReceiver first;
  UdpReceiver second;
  std::unique_ptr<const LandmarkFitter> loaded = loadFitter();
  const LandmarkFitter& fitter = *loaded;  // the tracker's, for the test to fit with too
  ScriptedTracker tracker{gestureOptions({first.port(), second.port()}), std::move(loaded)};
  const cv::Mat astronaut = testsupport::fixture("astronaut.png");
};

TEST_F(GestureTracker, TheFollowedFaceIsFittedOnTheGreyCameraFrameInsideItsBox) {
  tracker.newFrame({kFace}, astronaut);
  draw();
  EXPECT_FALSE(fitted()) << "the first face after start is not accepted";
  draw();  // the same frame, its face accepted now
  ASSERT_TRUE(fitted());
  // The camera's picture as the program takes it (RGB), made gray.
  cv::Mat rgb, gray;
  cv::cvtColor(astronaut, rgb, cv::COLOR_BGR2RGB);
  cv::cvtColor(rgb, gray, cv::COLOR_RGB2GRAY);
  const std::optional<LandmarkFitter::Fit> fit = fitter.fit(gray, kFace);
  ASSERT_TRUE(fit);
  EXPECT_TRUE(fitted()->landmarks == fit->landmarks) << "the fit of the gray frame in the face's box";
  const std::optional<FaceReading> reading = readFace(fit->landmarks, 320, 240);
  ASSERT_TRUE(reading);
  EXPECT_EQ(fitted()->reading.pose.scale, reading->pose.scale);
  EXPECT_EQ(fitted()->reading.gestures.mouthWidth, reading->gestures.mouthWidth);
}

TEST_F(GestureTracker, TheFitDescribesTheNewestFrameOnly) {
  tracker.newFrame({kFace}, astronaut);
  draw();
  draw();
  ASSERT_TRUE(fitted());
  draw();
  EXPECT_TRUE(fitted()) << "kept while no new frame comes";

  tracker.newFrame({}, astronaut);
  draw();
  EXPECT_FALSE(fitted()) << "a new frame without a face";

  tracker.newFrame({kFace}, astronaut);
  draw();
  EXPECT_TRUE(fitted()) << "the face back where it was is accepted at once";

  // The face jumps beyond the gate: not accepted, not fitted, on this frame.
  tracker.newFrame({ofRectangle(10, 10, 122, 122)}, testsupport::shifted(astronaut, -90, -26));
  draw();
  EXPECT_FALSE(fitted());
}

TEST_F(GestureTracker, EveryDestinationGetsTheBundleAfterTheFaceReport) {
  tracker.newFrame({kFace}, astronaut);
  draw();  // not accepted: /found 0
  draw();  // fitted: /found 1 and the rest
  for (UdpReceiver* receiver : {&first, &second}) {
    const auto datagrams = receiver->receiveUntil([](const auto& all) { return all.size() >= 8; }, 60s);
    ASSERT_EQ(datagrams.size(), 8u);
    const char* const order[] = {"/face/x", "/face/y", "/face/size", "/found"};
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(testsupport::addressOf(datagrams[i]), order[i % 4]) << i;
    // "/found" int32 0 alone: a bundle of one 12-byte message (36 bytes).
    EXPECT_EQ(datagrams[3].size(), 36u);
    EXPECT_EQ(testsupport::int32Of(datagrams[3]), 0);
    // /found 1, /score, then the pose and the gestures: 11 more messages.
    const std::vector<testsupport::OscMessage> fitted = testsupport::messagesOf(datagrams[7]);
    ASSERT_EQ(fitted.size(), 13u);
    EXPECT_EQ(fitted[0].typeTags(), "i");
    EXPECT_EQ(fitted[0].argument<int32_t>(0), 1) << "/found 1";
  }
}

}  // namespace
