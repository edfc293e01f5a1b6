// The emulated USB cameras (tests/support/EmulatedCameraPreload.cpp) as
// OpenCV's V4L2 backend and the kit's device listing meet them: the pictures
// come through in order, at the camera's pace and quality, and each fault
// shows as a real camera's would. Runs with the library preloaded (main
// restarts the test so); each case describes its cameras in the environment.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include <linux/videodev2.h>

#include "EmulatedCameras.h"
#include "EmulatedFrames.h"
#include "ofCameraSource.h"

using namespace std::chrono_literals;
using testsupport::EmulatedCameraLog;

namespace {

const std::string fixtures = FACETRACKER_FIXTURES_DIR;
const std::vector<std::string> photos = {fixtures + "/astronaut.png", fixtures + "/basketball.png",
                                         fixtures + "/messi.png"};

std::string join(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : ",") + item;
  return out;
}

// Plugs in the cameras of `settings`, logging to `log`.
void plugIn(const std::string& settings, const EmulatedCameraLog& log) {
  setenv("EMULATED_V4L2", settings.c_str(), 1);
  setenv("EMULATED_V4L2_LOG", log.path().c_str(), 1);
}

cv::Mat photoAt(size_t index, cv::Size size) {
  cv::Mat scaled;
  cv::resize(cv::imread(photos[index]), scaled, size, 0, 0, cv::INTER_AREA);
  return scaled;
}

cv::Mat luma(const cv::Mat& bgr) {
  cv::Mat gray;
  cv::cvtColor(bgr, gray, cv::COLOR_BGR2GRAY);
  return gray;
}

bool opensAsTheKitDoes(cv::VideoCapture& capture, const std::string& node) {
  if (!capture.open(node, cv::CAP_V4L2)) return false;
  capture.set(cv::CAP_PROP_FRAME_WIDTH, 320);
  capture.set(cv::CAP_PROP_FRAME_HEIGHT, 240);
  return true;
}

struct FormatCase {
  std::string format;
};

class Formats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(Formats, FramesAreThePicturesInOrderAtTheCamerasPaceAndQuality) {
  const std::string format = GetParam().format;
  EmulatedCameraLog log;
  plugIn("capture formats=" + format + " sizes=640x480,320x240 fps=30 pictures=" + join(photos), log);
  const auto opened = std::chrono::steady_clock::now();
  cv::VideoCapture capture;
  ASSERT_TRUE(opensAsTheKitDoes(capture, "/dev/video0"));
  std::vector<cv::Mat> frames;
  std::vector<double> stamps;
  for (int i = 0; i < 7; ++i) {
    cv::Mat frame;
    ASSERT_TRUE(capture.read(frame)) << "frame " << i;
    frames.push_back(frame.clone());
    stamps.push_back(capture.get(cv::CAP_PROP_POS_MSEC));
  }
  const auto elapsed = std::chrono::steady_clock::now() - opened;
  capture.release();

  // OpenCV drops the first frame after starting the stream (it is often
  // damaged on real cameras); then one dequeued buffer per frame read.
  auto delivered = log.frames();
  ASSERT_EQ(delivered.size(), frames.size() + 1);
  delivered.erase(delivered.begin());
  for (size_t i = 0; i < frames.size(); ++i) {
    const auto& d = delivered[i];
    EXPECT_EQ(d.node, "/dev/video0");
    if (i > 0) {
      EXPECT_GT(d.sequence, delivered[i - 1].sequence);
    }
    EXPECT_EQ(d.picture, d.sequence % photos.size()) << "the pictures in turn, looped";
    ASSERT_EQ(frames[i].size(), cv::Size(320, 240));
    const cv::Mat source = photoAt(d.picture, {320, 240});
    if (format == "YUYV") {
      // Only chroma is shared between pixel pairs: the luma is the picture's.
      cv::Mat difference;
      cv::absdiff(luma(frames[i]), luma(source), difference);
      double worst = 0;
      cv::minMaxLoc(difference, nullptr, &worst);
      EXPECT_LE(worst, 2.0) << "frame " << i;
    } else {
      EXPECT_GT(cv::PSNR(frames[i], source), 30.0) << "frame " << i;
    }
    // Exactly what a test can work out for a program's camera picture.
    const uint32_t fourcc = format == "YUYV" ? V4L2_PIX_FMT_YUYV : V4L2_PIX_FMT_MJPEG;
    const cv::Mat expected = testsupport::decodeAsOpenCvDoes(
        testsupport::encodeForCamera(testsupport::scaleForCamera(cv::imread(photos[d.picture]), 320, 240), fourcc),
        fourcc, 320, 240);
    EXPECT_EQ(cv::norm(frames[i], expected, cv::NORM_INF), 0.0) << "frame " << i;
    // The buffer's capture time reaches the reader, a frame period apart.
    if (i > 0) {
      EXPECT_NEAR(stamps[i] - stamps[i - 1], 1000.0 / 30 * (d.sequence - delivered[i - 1].sequence), 0.01);
    }
  }
  // No frame comes before its time: frame n is complete n + 1 periods after
  // the stream starts.
  EXPECT_GE(elapsed, std::chrono::microseconds(1'000'000 * (delivered.back().sequence + 1) / 30));
  EXPECT_EQ(log.count("streaming /dev/video0 " + format + " 320x240"), 1);
}

INSTANTIATE_TEST_SUITE_P(EmulatedCamera, Formats, ::testing::Values(FormatCase{"YUYV"}, FormatCase{"MJPG"}),
                         [](const auto& info) { return info.param.format; });

TEST(EmulatedCamera, ACameraWithoutTheAskedSizeDeliversTheNearestOffered) {
  EmulatedCameraLog log;
  plugIn("capture sizes=640x480 pictures=" + photos[0], log);
  cv::VideoCapture capture;
  ASSERT_TRUE(opensAsTheKitDoes(capture, "/dev/video0"));
  cv::Mat frame;
  ASSERT_TRUE(capture.read(frame));
  EXPECT_EQ(frame.size(), cv::Size(640, 480));
}

struct FaultCase {
  std::string name;
  std::string settings;
  std::string expectedLine;  // in the log, when not empty
};

class Faults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Faults, TheBackendCannotOpenTheNodeAndNoFrameIsRead) {
  EmulatedCameraLog log;
  plugIn(GetParam().settings, log);
  cv::VideoCapture capture;
  EXPECT_FALSE(opensAsTheKitDoes(capture, "/dev/video0"));
  cv::Mat frame;
  EXPECT_FALSE(capture.read(frame));
  EXPECT_TRUE(log.frames().empty());
  if (!GetParam().expectedLine.empty()) {
    EXPECT_EQ(log.count(GetParam().expectedLine), 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    EmulatedCamera, Faults,
    ::testing::Values(FaultCase{"BusyAtOpen", "capture busy=open", "refused /dev/video0 EBUSY"},
                      // Opens, but another program holds the stream.
                      FaultCase{"BusyAtStreaming", "capture busy=stream", "open /dev/video0"},
                      // A camera's metadata node opens but has no video format.
                      FaultCase{"MetadataNode", "metadata", "open /dev/video0"},
                      FaultCase{"NoNode", "", ""}),
    [](const auto& info) { return info.param.name; });

TEST(EmulatedCamera, AnUnpluggedCameraFailsTheNextReadAndLeavesDev) {
  EmulatedCameraLog log;
  // Five frames: OpenCV's dropped first one and four read.
  plugIn("capture unplug=5 pictures=" + photos[0], log);
  ASSERT_EQ(ofListCaptureDevices().size(), 1u);
  cv::VideoCapture capture;
  ASSERT_TRUE(opensAsTheKitDoes(capture, "/dev/video0"));
  cv::Mat frame;
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(capture.read(frame)) << "frame " << i;
  EXPECT_FALSE(capture.read(frame));
  EXPECT_EQ(log.count("unplugged /dev/video0"), 1);
  EXPECT_TRUE(ofListCaptureDevices().empty());
  capture.release();
  EXPECT_FALSE(capture.open("/dev/video0", cv::CAP_V4L2));
}

TEST(EmulatedCamera, SlowCallsStillDeliverThePictures) {
  EmulatedCameraLog log;
  plugIn("capture slow=50 pictures=" + photos[1], log);
  cv::VideoCapture capture;
  ASSERT_TRUE(opensAsTheKitDoes(capture, "/dev/video0"));
  cv::Mat frame;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(capture.read(frame));
    cv::Mat difference;
    cv::absdiff(luma(frame), luma(photoAt(1, {320, 240})), difference);
    EXPECT_LE(cv::mean(difference)[0], 1.0);
  }
}

// The kit's listing: index N is the N-th node that captures video, or that
// might (it did not answer), so that it never means another camera.
struct ListingCase {
  std::string name;
  std::string settings;
  std::vector<ofCaptureDevice> expected;
};

class Listing : public ::testing::TestWithParam<ListingCase> {};

TEST_P(Listing, CountsTheCaptureNodesAndKeepsThePlaceOfThoseThatDoNotAnswer) {
  EmulatedCameraLog log;
  plugIn(GetParam().settings, log);
  const auto devices = ofListCaptureDevices();
  ASSERT_EQ(devices.size(), GetParam().expected.size());
  for (size_t i = 0; i < devices.size(); ++i) {
    EXPECT_EQ(devices[i].path, GetParam().expected[i].path);
    EXPECT_EQ(devices[i].card, GetParam().expected[i].card);
  }
}

INSTANTIATE_TEST_SUITE_P(
    EmulatedCamera, Listing,
    ::testing::Values(
        ListingCase{"None", "", {}},
        ListingCase{"MetadataNodesLeftOut",
                    "capture; metadata; capture card=Second",
                    {{"/dev/video0", "Emulated Camera 0"}, {"/dev/video2", "Second"}}},
        ListingCase{"BusyNodeKeepsItsPlace",
                    "capture; capture busy=open; capture",
                    {{"/dev/video0", "Emulated Camera 0"}, {"/dev/video1", ""}, {"/dev/video2", "Emulated Camera 2"}}},
        ListingCase{"StreamingElsewhereStillAnswers", "capture busy=stream", {{"/dev/video0", "Emulated Camera 0"}}}),
    [](const auto& info) { return info.param.name; });

TEST(CameraSource, ANodeThatCannotBeOpenedFailsAndNoOtherCameraIsOpened) {
  EmulatedCameraLog log;
  plugIn("capture; capture busy=open; capture", log);
  ofCameraSource second(1);
  EXPECT_FALSE(second.open(320, 240));
  EXPECT_EQ(log.count("open /dev/video2"), 1) << "the listing's query only";
  EXPECT_TRUE(log.frames().empty());
}

TEST(CameraSource, ANodeByPathIsThatNode) {
  EmulatedCameraLog log;
  plugIn("capture pictures=" + photos[0] + "; capture pictures=" + photos[1], log);
  ofCameraSource camera(std::string("/dev/video1"));
  ASSERT_TRUE(camera.open(320, 240));
  cv::Mat frame;
  ASSERT_TRUE(camera.read(frame));
  const auto frames = log.frames();
  ASSERT_FALSE(frames.empty());
  for (const auto& f : frames) EXPECT_EQ(f.node, "/dev/video1");
  EXPECT_EQ(log.count("open /dev/video0"), 0);
}

}  // namespace

int main(int argc, char** argv) {
  testsupport::requireEmulatedCameras(argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
