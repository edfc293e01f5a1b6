/*
 * Drives a testApp one frame at a time through a scripted camera and detector. newFrame sets the
 * faces the detector will report, pushes the picture to the camera script, then calls update until
 * the grabber reports a new frame. The detector is created through newDetector, so a raw pointer
 * to it is kept while the app takes ownership.
 */
#include "ScriptedTracker.h"

#include <gtest/gtest.h>

#include <chrono>

#include "Process.h"

namespace testsupport {

namespace {

// Fills `keep` before the unique_ptr is moved into the app, so the pointer is in place once the
// app owns the detector.
std::unique_ptr<ScriptedFaceDetector> newDetector(ScriptedFaceDetector*& keep) {
  auto detector = std::make_unique<ScriptedFaceDetector>();
  keep = detector.get();
  return detector;
}

}  // namespace

TrackerOptions ScriptedTracker::quietOptions() {
  TrackerOptions options;
  options.destinations.clear();
  return options;
}

// script_ is declared before app_, so it exists when the frame source is built from it; detector_
// is filled in by newDetector while app_ is being constructed.
ScriptedTracker::ScriptedTracker(const TrackerOptions& options, std::unique_ptr<const LandmarkFitter> fitter)
    : app_(options, std::make_unique<ScriptedFrameSource>(script_), newDetector(detector_), std::move(fitter)) {
  app_.setup();
}

void ScriptedTracker::newFrame(const std::vector<ofRectangle>& faces, const cv::Mat& picture) {
  // The faces are set before the push, because detection runs once the grabber has stored the new
  // frame.
  detector_->show(faces);
  // Only this overload turns an empty picture into a black 320 x 240 frame.
  script_->push(picture.empty() ? cv::Mat(240, 320, CV_8UC3, cv::Scalar(0, 0, 0)) : picture);
  awaitFrame();
}

void ScriptedTracker::newFrame(const std::vector<ofRectangle>& faces, const cv::Mat& picture, ofFrameTime time) {
  detector_->show(faces);
  script_->push(picture, time);
  awaitFrame();
}

void ScriptedTracker::awaitFrame() {
  EXPECT_TRUE(eventually(
      [&] {
        app_.update();
        return app_.grabber().isFrameNew();
      },
      std::chrono::seconds(60)))
      << "the frame never reached the tracker";
}

}  // namespace testsupport
