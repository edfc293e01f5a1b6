// Each camera frame is made gray once: the detector's areas and the landmark
// fitter all read that one picture. The test counts the gray conversions the
// program's own code asks OpenCV for, by standing in for cv::cvtColor in this
// executable (calls from the libraries linked into it come here first) and
// handing each call on to OpenCV's.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <opencv2/core/version.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "HaarFaceDetector.h"
#include "LandmarkFitter.h"
#include "Paths.h"
#include "Process.h"
#include "ScriptedFrameSource.h"
#include "testApp.h"

using namespace std::chrono_literals;

namespace {

std::atomic<int> grayConversions{0};

bool toGray(int code) {
  return code == cv::COLOR_RGB2GRAY || code == cv::COLOR_BGR2GRAY || code == cv::COLOR_RGBA2GRAY ||
         code == cv::COLOR_BGRA2GRAY;
}

}  // namespace

// OpenCV 4.11 gave cvtColor a fifth parameter; the stand-in has the
// signature of the OpenCV it is built with.
#if CV_VERSION_MAJOR > 4 || (CV_VERSION_MAJOR == 4 && CV_VERSION_MINOR >= 11)
void cv::cvtColor(cv::InputArray src, cv::OutputArray dst, int code, int dstCn, cv::AlgorithmHint hint) {
  using Real = void (*)(cv::InputArray, cv::OutputArray, int, int, cv::AlgorithmHint);
  static const auto real = reinterpret_cast<Real>(
      dlsym(RTLD_NEXT, "_ZN2cv8cvtColorERKNS_11_InputArrayERKNS_12_OutputArrayEiiNS_13AlgorithmHintE"));
  if (toGray(code)) ++grayConversions;
  real(src, dst, code, dstCn, hint);
}
#else
void cv::cvtColor(cv::InputArray src, cv::OutputArray dst, int code, int dstCn) {
  using Real = void (*)(cv::InputArray, cv::OutputArray, int, int);
  static const auto real =
      reinterpret_cast<Real>(dlsym(RTLD_NEXT, "_ZN2cv8cvtColorERKNS_11_InputArrayERKNS_12_OutputArrayEii"));
  if (toGray(code)) ++grayConversions;
  real(src, dst, code, dstCn);
}
#endif

namespace {

// The real cascade, remembering whether the last search was the full one
// (the whole picture at every size) and what kind of picture it was given.
class WatchedDetector : public FaceDetector {
 public:
  WatchedDetector() { EXPECT_TRUE(haar_.load(testsupport::cascadePath())); }
  const Detection& detect(const ofImage& frame, const std::vector<SearchArea>& areas) override {
    lastWasFull = areas.size() == 1 && areas[0].region == ofRectangle(0, 0, 320, 240) && areas[0].minSide == 0 &&
                  areas[0].maxSide == 0;
    lastFrameType = frame.getType();
    return haar_.detect(frame, areas);
  }
  double searchCost(const std::vector<SearchArea>& areas, int width, int height) const override {
    return haar_.searchCost(areas, width, height);
  }
  bool lastWasFull = false;
  int lastFrameType = -1;

 private:
  HaarFaceDetector haar_;
};

TEST(GrayFrame, OneGrayConversionPerCameraFrameWithTheNearSearchAndGestures) {
  LandmarkFitter::Loaded model = LandmarkFitter::load(testsupport::landmarkModelPath());
  ASSERT_NE(model.fitter, nullptr) << model.failure.why();
  const cv::Mat photo = cv::imread(testsupport::fixturePath("astronaut.png"), cv::IMREAD_COLOR);
  ASSERT_FALSE(photo.empty());

  TrackerOptions options;
  options.destinations.clear();
  options.noWindow = true;
  options.search.near = true;
  options.search.fullEvery = 1000;
  options.gestures = true;
  const auto script = std::make_shared<testsupport::FrameScript>();
  auto detector = std::make_unique<WatchedDetector>();
  WatchedDetector& watched = *detector;
  testApp app(options, std::make_unique<testsupport::ScriptedFrameSource>(script), std::move(detector),
              std::move(model.fitter));
  app.setup();

  for (int frame = 0; frame < 8; ++frame) {
    SCOPED_TRACE(testing::Message() << "frame " << frame);
    script->push(photo);
    // Only this thread's conversions from here: the capture thread has
    // already turned the frame into RGB when the update takes it.
    ASSERT_TRUE(testsupport::eventually(
        [&] {
          grayConversions = 0;
          app.update();
          return app.grabber().isFrameNew();
        },
        60s));
    app.draw();
    EXPECT_EQ(watched.lastFrameType, OF_IMAGE_GRAYSCALE);
    if (frame < 3) continue;  // found, accepted, then followed
    EXPECT_FALSE(watched.lastWasFull) << "searched near the followed face";
    EXPECT_TRUE(app.fittedFace().has_value()) << "the landmarks fitted";
    EXPECT_EQ(grayConversions.load(), 1);
  }
}

}  // namespace
