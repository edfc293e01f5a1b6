// The emulated USB cameras (tests/support/EmulatedCameraPreload.cpp) as the
// kit's camera source (libv4l2) and device listing meet them: the pictures
// come through in order, at the camera's pace and quality, each fault shows
// as a real camera's would, and a camera unplugged and plugged back in opens
// again. Runs with the library preloaded (main restarts the test so); each
// case describes its cameras in the environment.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <linux/videodev2.h>

#include "EmulatedCameraSettings.h"
#include "EmulatedCameras.h"
#include "EmulatedFrames.h"
#include "Paths.h"
#include "Process.h"
#include "ofCameraSource.h"
#include "ofVideoGrabber.h"

using namespace std::chrono_literals;
using testsupport::EmulatedCameraLog;

namespace {

const std::vector<std::string> photos = {testsupport::fixturePath("astronaut.png"),
                                         testsupport::fixturePath("basketball.png"),
                                         testsupport::fixturePath("messi.png")};

// Comma-separated with no leading comma. An empty list gives an empty string.
std::string join(const std::vector<std::string>& items) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : ",") + item;
  return out;
}

// Plugs in the cameras of `settings`, logging to `log`.
void plugIn(const std::string& settings, const EmulatedCameraLog& log) {
  // Overwrites any cameras an earlier test set up. This must happen before a camera is opened or
  // devices are listed.
  setenv("EMULATED_V4L2", settings.c_str(), 1);
  setenv("EMULATED_V4L2_LOG", log.path().c_str(), 1);
}

cv::Mat photoAt(size_t index, cv::Size size) {
  cv::Mat scaled;
  // A plain area resize of the photo, as a reference that does not go through the camera's
  // encoding.
  cv::resize(cv::imread(photos[index]), scaled, size, 0, 0, cv::INTER_AREA);
  return scaled;
}

// Exactly the picture a reader of `fourcc` at 320 x 240 gets for a photo.
cv::Mat expectedFrame(size_t photo, uint32_t fourcc) {
  // The camera path is expected to be reproduced exactly: callers compare with NORM_INF equal to
  // 0.
  return testsupport::throughCamera(cv::imread(photos[photo]), fourcc, 320, 240);
}

struct FormatCase {
  std::string format;
};

class Formats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(Formats, FramesAreThePicturesInOrderAtTheCamerasPaceAndQuality) {
  const std::string format = GetParam().format;
  // Any format other than YUYV is treated as MJPEG.
  const uint32_t fourcc = format == "YUYV" ? V4L2_PIX_FMT_YUYV : V4L2_PIX_FMT_MJPEG;
  EmulatedCameraLog log;
  // Two sizes are offered and 320 × 240 is asked for, so the log must show streaming at the
  // smaller size.
  plugIn("capture formats=" + format + " sizes=640x480,320x240 fps=30 pictures=" + join(photos), log);
  const auto opened = std::chrono::steady_clock::now();
  std::vector<cv::Mat> frames;
  {
    ofCameraSource camera(std::string("/dev/video0"));
    // `open` returns false on success. The fault tests expect true on failure.
    ASSERT_FALSE(camera.open(320, 240)) << "opens";
    for (int i = 0; i < 7; ++i) {
      cv::Mat frame;
      ofFrameTime time;
      ASSERT_TRUE(camera.read(frame, time)) << "frame " << i;
      frames.push_back(frame.clone());
    }
  }
  const auto elapsed = std::chrono::steady_clock::now() - opened;

  // One dequeued buffer per frame read: none dropped, none read ahead.
  const auto delivered = log.frames();
  ASSERT_EQ(delivered.size(), frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    const auto& d = delivered[i];
    EXPECT_EQ(d.node, "/dev/video0");
    if (i > 0) {
      // Sequence numbers must rise but may skip, so only strict growth is checked.
      EXPECT_GT(d.sequence, delivered[i - 1].sequence);
    }
    // With three photos, sequence 4 must show picture 4 % 3 = 1.
    EXPECT_EQ(d.picture, d.sequence % photos.size()) << "the pictures in turn, looped";
    ASSERT_EQ(frames[i].size(), cv::Size(320, 240));
    // The camera's encoding and libv4l2's decoding keep the picture.
    EXPECT_GT(cv::PSNR(frames[i], photoAt(d.picture, {320, 240})), 20.0) << "frame " << i;
    // Exactly what a test can work out for a program's camera picture.
    EXPECT_EQ(cv::norm(frames[i], expectedFrame(d.picture, fourcc), cv::NORM_INF), 0.0) << "frame " << i;
  }
  // No frame comes before its time: frame n is complete n + 1 periods after
  // the stream starts.
  EXPECT_GE(elapsed, std::chrono::microseconds(1'000'000 * (delivered.back().sequence + 1) / 30));
  // Exactly one stream, in the asked format at the asked size.
  EXPECT_EQ(log.count("streaming /dev/video0 " + format + " 320x240"), 1);
  EXPECT_EQ(log.count("closed /dev/video0"), 1);
}

INSTANTIATE_TEST_SUITE_P(EmulatedCamera, Formats, ::testing::Values(FormatCase{"YUYV"}, FormatCase{"MJPG"}),
                         [](const auto& info) { return info.param.format; });

// Only 640 × 480 is offered. No format is named, and the expected picture is built with YUYV.
TEST(EmulatedCamera, ACameraWithoutTheAskedSizeDeliversTheNearestOffered) {
  EmulatedCameraLog log;
  plugIn("capture sizes=640x480 pictures=" + photos[0], log);
  ofCameraSource camera(std::string("/dev/video0"));
  ASSERT_FALSE(camera.open(320, 240)) << "opens";
  cv::Mat frame;
  ofFrameTime time;
  ASSERT_TRUE(camera.read(frame, time));
  EXPECT_EQ(frame.size(), cv::Size(640, 480));
  EXPECT_EQ(cv::norm(frame, testsupport::throughCamera(cv::imread(photos[0]), V4L2_PIX_FMT_YUYV, 640, 480),
                     cv::NORM_INF),
            0.0);
}

struct FaultCase {
  std::string name;
  std::string settings;
  // An empty line means the case checks no log line, as for "NoNode".
  std::string expectedLine;  // in the log, when not empty
};

class Faults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Faults, TheSourceCannotOpenTheNodeAndNoFrameIsRead) {
  EmulatedCameraLog log;
  plugIn(GetParam().settings, log);
  ofCameraSource camera(std::string("/dev/video0"));
  // true from `open` means it failed.
  EXPECT_TRUE(camera.open(320, 240)) << "fails to open";
  cv::Mat frame;
  ofFrameTime time;
  EXPECT_FALSE(camera.read(frame, time));
  EXPECT_FALSE(camera.mayComeBack()) << "it never had a camera to wait for";
  EXPECT_TRUE(log.frames().empty());
  if (!GetParam().expectedLine.empty()) {
    EXPECT_EQ(log.count(GetParam().expectedLine), 1);
  }
  // Whatever opened was closed again.
  EXPECT_EQ(log.count("open /dev/video0"), log.count("closed /dev/video0"));
}

// The cases are: refused at open; opens but the stream is taken; a node with no video format; and
// no camera at all.
INSTANTIATE_TEST_SUITE_P(
    EmulatedCamera, Faults,
    ::testing::Values(FaultCase{"BusyAtOpen", "capture busy=open", "refused /dev/video0 EBUSY"},
                      // Opens, but another program holds the stream.
                      FaultCase{"BusyAtStreaming", "capture busy=stream", "open /dev/video0"},
                      // A camera's metadata node opens but has no video format.
                      FaultCase{"MetadataNode", "metadata", "open /dev/video0"},
                      FaultCase{"NoNode", "", ""}),
    [](const auto& info) { return info.param.name; });

TEST(EmulatedCamera, AnUnpluggedCameraFailsTheNextReadClosesAndLeavesDev) {
  EmulatedCameraLog log;
  // unplug=5: the first five reads succeed and the sixth fails.
  plugIn("capture unplug=5 pictures=" + photos[0], log);
  ASSERT_EQ(ofListCaptureDevices().size(), 1u);
  ofCameraSource camera(std::string("/dev/video0"));
  ASSERT_FALSE(camera.open(320, 240)) << "opens";
  cv::Mat frame;
  ofFrameTime time;
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(camera.read(frame, time)) << "frame " << i;
  EXPECT_FALSE(camera.read(frame, time));
  EXPECT_EQ(log.count("unplugged /dev/video0"), 1);
  EXPECT_EQ(log.count("closed /dev/video0"), log.count("open /dev/video0")) << "the dead file is closed at once";
  EXPECT_TRUE(ofListCaptureDevices().empty());
  // Having streamed, the source may come back. With no replug setting, `reopen` fails and reads
  // stay failed.
  EXPECT_TRUE(camera.mayComeBack());
  EXPECT_FALSE(camera.reopen());
  EXPECT_FALSE(camera.read(frame, time));
}

TEST(EmulatedCamera, ACameraPluggedBackInOpensAgainAndDeliversFromTheStart) {
  EmulatedCameraLog log;
  // After three frames the camera goes away and is plugged back in later. The test retries
  // `reopen` for up to 60 s.
  plugIn("capture unplug=3 replug=300 pictures=" + join(photos), log);
  ofCameraSource camera(std::string("/dev/video0"));
  ASSERT_FALSE(camera.open(320, 240)) << "opens";
  cv::Mat frame;
  ofFrameTime time;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(camera.read(frame, time)) << "frame " << i;
  EXPECT_FALSE(camera.read(frame, time));
  ASSERT_TRUE(testsupport::eventually([&] { return camera.reopen(); }, 60s));
  EXPECT_EQ(ofListCaptureDevices().size(), 1u);
  ASSERT_TRUE(camera.read(frame, time));
  // The new stream starts from photo 0 again.
  EXPECT_EQ(cv::norm(frame, expectedFrame(0, V4L2_PIX_FMT_YUYV), cv::NORM_INF), 0.0) << "a new stream's first picture";

  const auto lines = log.lines();
  // `at` gives the index of the first matching line, or lines.size() when the line is absent, so a
  // missing line sorts last.
  const auto at = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) - lines.begin(); };
  EXPECT_LT(at("unplugged /dev/video0"), at("closed /dev/video0"));
  EXPECT_LT(at("closed /dev/video0"), at("replugged /dev/video0"));
  // One stream before the unplug and one after. The four frames are three plus one.
  EXPECT_EQ(log.count("streaming /dev/video0 YUYV 320x240"), 2);
  EXPECT_EQ(log.frames().size(), 4u);
}

TEST(EmulatedCamera, SlowCallsStillDeliverThePictures) {
  EmulatedCameraLog log;
  // With slow=50 set, each frame must still equal the expected picture exactly.
  plugIn("capture slow=50 pictures=" + photos[1], log);
  ofCameraSource camera(std::string("/dev/video0"));
  ASSERT_FALSE(camera.open(320, 240)) << "opens";
  cv::Mat frame;
  ofFrameTime time;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(camera.read(frame, time));
    EXPECT_EQ(cv::norm(frame, expectedFrame(1, V4L2_PIX_FMT_YUYV), cv::NORM_INF), 0.0);
  }
}

// The kit's listing: index N is the N-th node that captures video, or that
// might (it did not answer), so that it never means another camera.
struct ListingCase {
  std::string name;
  std::string settings;
  // Pairs of node path and card name, in listing order.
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

// A metadata node is left out but still takes its node number (video2). A node busy at open keeps
// its place with an empty card name. A node streaming elsewhere still reports its card.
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
  // Index 1 is the busy node, since the listing keeps its place.
  ofCameraSource second(1);
  EXPECT_TRUE(second.open(320, 240)) << "fails to open";
  // video2 is opened once, by the listing's query, and never by the source in place of the busy
  // node.
  EXPECT_EQ(log.count("open /dev/video2"), 1) << "the listing's query only";
  EXPECT_TRUE(log.frames().empty());
}

TEST(CameraSource, ANodeByPathIsThatNode) {
  EmulatedCameraLog log;
  plugIn("capture pictures=" + photos[0] + "; capture pictures=" + photos[1], log);
  ofCameraSource camera(std::string("/dev/video1"));
  ASSERT_FALSE(camera.open(320, 240)) << "opens";
  cv::Mat frame;
  ofFrameTime time;
  ASSERT_TRUE(camera.read(frame, time));
  const auto frames = log.frames();
  ASSERT_FALSE(frames.empty());
  for (const auto& f : frames) EXPECT_EQ(f.node, "/dev/video1");
  // Opening by path must not touch video0 at all.
  EXPECT_EQ(log.count("open /dev/video0"), 0);
}

TEST(CameraSource, AnIndexIsResolvedOnceAndItsNodeReopened) {
  EmulatedCameraLog log;
  // The middle camera unplugs after two frames and comes back later.
  plugIn("capture; capture unplug=2 replug=500; capture", log);
  ofCameraSource second(1);
  ASSERT_FALSE(second.open(320, 240)) << "opens";
  // The index is turned into a node path at open.
  EXPECT_EQ(second.path(), "/dev/video1");
  cv::Mat frame;
  ofFrameTime time;
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(second.read(frame, time));
  EXPECT_FALSE(second.read(frame, time));
  // Index 1 would now be /dev/video2: it is not opened in its place.
  EXPECT_FALSE(second.reopen());
  ASSERT_TRUE(testsupport::eventually([&] { return second.reopen(); }, 60s));
  EXPECT_EQ(second.path(), "/dev/video1");
  ASSERT_TRUE(second.read(frame, time));
  for (const auto& f : log.frames()) EXPECT_EQ(f.node, "/dev/video1");
  EXPECT_EQ(log.count("streaming /dev/video2 YUYV 320x240"), 0);
}

TEST(CameraSource, ALinkChosenIsTheLinkReopened) {
  EmulatedCameraLog log;
  plugIn("capture; capture card=Desk_Camera unplug=2 replug=300", log);
  const std::string link = "/dev/v4l/by-id/usb-Desk_Camera-video-index0";
  ofCameraSource camera(link);
  ASSERT_FALSE(camera.open(320, 240)) << "opens";
  cv::Mat frame;
  ofFrameTime time;
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(camera.read(frame, time));
  EXPECT_FALSE(camera.read(frame, time));
  EXPECT_EQ(camera.path(), link);
  ASSERT_TRUE(testsupport::eventually([&] { return camera.reopen(); }, 60s));
  ASSERT_TRUE(camera.read(frame, time));
  // The link is followed on each open, so both streams are on video1 and `path` still reports the
  // link.
  EXPECT_EQ(log.count("streaming /dev/video1 YUYV 320x240"), 2);
  for (const auto& f : log.frames()) EXPECT_EQ(f.node, "/dev/video1");
}

// A frame's capture time as the log has it, to the microsecond of the
// buffer's time stamp.
ofFrameTime loggedTime(const testsupport::EmulatedFrame& frame) {
  // The nanoseconds are cut down to microseconds: 1234567 ns gives 1234 µs.
  return ofFrameTime(std::chrono::microseconds(frame.captureNs / 1000));
}

TEST(CameraSource, EachFrameCarriesItsCaptureTimeInOrder) {
  EmulatedCameraLog log;
  plugIn("capture fps=30 pictures=" + join(photos), log);
  ofCameraSource camera(std::string("/dev/video0"));
  ASSERT_FALSE(camera.open(320, 240)) << "opens";
  std::vector<ofFrameTime> times;
  for (int i = 0; i < 6; ++i) {
    cv::Mat frame;
    ofFrameTime time;
    ASSERT_TRUE(camera.read(frame, time)) << "frame " << i;
    // A frame's time is never later than the moment its read returned.
    EXPECT_LE(time, std::chrono::steady_clock::now()) << "captured before it is read";
    times.push_back(time);
  }
  const auto delivered = log.frames();
  ASSERT_EQ(delivered.size(), times.size());
  for (size_t i = 0; i < times.size(); ++i) {
    EXPECT_EQ(times[i], loggedTime(delivered[i])) << "frame " << i;
    if (i > 0) {
      EXPECT_GT(times[i], times[i - 1]) << "frame " << i;
    }
  }
}

TEST(CameraSource, ADriverWithoutMonotonicTimeStampsGivesTheTimeOfTheRead) {
  EmulatedCameraLog log;
  // timestamps=unknown: the source has to fall back to the time of the read, so each time must
  // fall between before and after.
  plugIn("capture timestamps=unknown pictures=" + photos[0], log);
  ofCameraSource camera(std::string("/dev/video0"));
  ASSERT_FALSE(camera.open(320, 240)) << "opens";
  for (int i = 0; i < 3; ++i) {
    cv::Mat frame;
    ofFrameTime time;
    const auto before = std::chrono::steady_clock::now();
    ASSERT_TRUE(camera.read(frame, time)) << "frame " << i;
    EXPECT_GE(time, before) << "frame " << i;
    EXPECT_LE(time, std::chrono::steady_clock::now()) << "frame " << i;
  }
}

TEST(CameraSource, TheGrabberTellsTheCaptureTimeOfTheFrameItHandedOver) {
  EmulatedCameraLog log;
  // "stamp" marks each picture with its sequence number, which `stampedSequence` reads back. The
  // grabber may skip frames, so frames are matched by sequence, not by position.
  plugIn("capture fps=30 stamp pictures=" + photos[0], log);
  ofVideoGrabber grabber;
  grabber.setDeviceID(0);
  ASSERT_TRUE(grabber.initGrabber(320, 240));
  // A default ofFrameTime means no frame, both before the first one and after close.
  EXPECT_EQ(grabber.getFrameTime(), ofFrameTime()) << "before the first frame";
  // Each frame grabbed: its sequence number, read from the picture, and its time.
  std::vector<std::pair<long, ofFrameTime>> grabbed;
  // Each loop waits for a new frame, retrying grabs for up to 60 s.
  while (grabbed.size() < 5) {
    ASSERT_TRUE(testsupport::eventually(
        [&] {
          grabber.grabFrame();
          return grabber.isFrameNew();
        },
        60s));
    grabbed.emplace_back(testsupport::stampedSequence(grabber.getPixels(), 320, 240), grabber.getFrameTime());
  }
  grabber.close();
  EXPECT_EQ(grabber.getFrameTime(), ofFrameTime()) << "closed";
  const auto delivered = log.frames();
  for (size_t i = 0; i < grabbed.size(); ++i) {
    const auto [sequence, time] = grabbed[i];
    const auto frame = std::find_if(delivered.begin(), delivered.end(),
                                    [&](const auto& f) { return static_cast<long>(f.sequence) == sequence; });
    ASSERT_NE(frame, delivered.end()) << "frame " << sequence << " was delivered";
    EXPECT_EQ(time, loggedTime(*frame)) << "frame " << sequence;
    if (i > 0) {
      EXPECT_GT(time, grabbed[i - 1].second) << "frame " << sequence;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Called before InitGoogleTest, so it still sees argv before gtest removes its own flags from
  // it.
  testsupport::requireEmulatedCameras(argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
