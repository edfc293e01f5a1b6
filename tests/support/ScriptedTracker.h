#pragma once

#include <memory>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "ScriptedFaceDetector.h"
#include "ScriptedFrameSource.h"
#include "TrackerOptions.h"
#include "testApp.h"

namespace testsupport {

// The tracker as the program builds it, set up, with its camera and its
// detector scripted by the test: each new camera frame finds the faces the
// test shows with it. A windowed tracker (options.noWindow false) needs a GL
// context before it is made (GlTestWindow::shared()).
class ScriptedTracker {
 public:
  // Options with no report destination, so that nothing is sent anywhere.
  static TrackerOptions quietOptions();

  // `fitter`: the landmark fitter for options.gestures, if any.
  explicit ScriptedTracker(const TrackerOptions& options = quietOptions(),
                           std::unique_ptr<const LandmarkFitter> fitter = nullptr);
  ScriptedTracker(const ScriptedTracker&) = delete;
  ScriptedTracker& operator=(const ScriptedTracker&) = delete;

  testApp& app() { return app_; }
  FrameScript& camera() { return *script_; }

  // A new camera frame (`picture`, BGR; black if empty) in which the
  // detector finds `faces`; runs the update hook until the app has taken
  // the frame over. Records a test failure if it never does.
  void newFrame(const std::vector<ofRectangle>& faces, const cv::Mat& picture = cv::Mat());
  // The same, the frame taken at `time` (as a camera's time stamp says).
  void newFrame(const std::vector<ofRectangle>& faces, const cv::Mat& picture, ofFrameTime time);

 private:
  void awaitFrame();

  std::shared_ptr<FrameScript> script_ = std::make_shared<FrameScript>();
  ScriptedFaceDetector* detector_;  // owned by app_
  testApp app_;
};

}  // namespace testsupport
