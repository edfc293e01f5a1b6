// The grabber with frames from a script in place of a camera: the hand-over
// between its capture thread and grabFrame, scaling and channel order, and
// what it does when there is no camera or the camera goes away.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <opencv2/core.hpp>

#include "Process.h"
#include "ScriptedFrameSource.h"
#include "ofNearestScale.h"
#include "ofVideoGrabber.h"

using testsupport::FrameScript;
using testsupport::ScriptedFrameSource;

namespace {

cv::Mat solidBgr(int width, int height, uint8_t b, uint8_t g, uint8_t r) {
  return cv::Mat(height, width, CV_8UC3, cv::Scalar(b, g, r));
}

// Each source pixel carries its own column (blue low byte, red high byte)
// and row (green, modulo 256), so a scaled picture tells where each pixel came from.
cv::Mat coordinateFrame(int width, int height) {
  cv::Mat frame(height, width, CV_8UC3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) frame.at<cv::Vec3b>(y, x) = cv::Vec3b(x % 256, y, x / 256);
  return frame;
}

// The source (column, row) of output pixel (x, y) of an RGB buffer of a
// coordinate frame.
std::pair<int, int> sourceOf(const uint8_t* rgb, int x, int y) {
  const uint8_t* p = rgb + (static_cast<size_t>(y) * 320 + x) * 3;
  return {p[0] * 256 + p[2], p[1]};
}

int threadCount() {
  int count = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.';
    closedir(tasks);
  }
  return count;
}

struct ScriptedGrabber {
  std::shared_ptr<FrameScript> script = std::make_shared<FrameScript>();
  ofVideoGrabber grabber;

  ScriptedGrabber() {
    grabber.setFrameSource(std::make_unique<ScriptedFrameSource>(script));
    EXPECT_TRUE(grabber.initGrabber(320, 240));
  }
  // Delivers one frame and grabs until it is taken over.
  void deliver(const cv::Mat& bgr) {
    script->push(bgr);
    grabUntilNew();
  }
  // The same, for a frame taken at `time`.
  void deliver(const cv::Mat& bgr, ofFrameTime time) {
    script->push(bgr, time);
    grabUntilNew();
  }
  void grabUntilNew() {
    ASSERT_TRUE(testsupport::eventually(
        [&] {
          grabber.grabFrame();
          return grabber.isFrameNew();
        },
        std::chrono::seconds(60)));
  }
};

TEST(NearestScale, FollowsTheTruncatedColumnAndRowRule) {
  // Hand-computed for a 400 x 300 device: 400 / 320 = 300 / 240 = 1.25, so
  // outputs 0..8 take source 0, 1, 2, 3, 5, 6, 7, 8, 10, output 239 takes
  // 298 and output 319 takes 398.
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(ofFrameToRgb(coordinateFrame(400, 300), 320, 240, rgb));
  ASSERT_EQ(rgb.size(), 320u * 240 * 3);
  const int expected[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3},     {4, 5},     {5, 6},
                             {6, 7}, {7, 8}, {8, 10}, {239, 298}, {319, 398}};
  for (const auto& [out, in] : expected) {
    EXPECT_EQ(sourceOf(rgb.data(), out, 0).first, in) << "column " << out;
    if (out < 240) {
      // Green holds the row modulo 256.
      EXPECT_EQ(sourceOf(rgb.data(), 0, out).second, in % 256) << "row " << out;
    }
  }
}

TEST(NearestScale, SmallerFramesRepeatPixelsAndSameSizeFramesOnlySwapChannels) {
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(ofFrameToRgb(coordinateFrame(160, 120), 320, 240, rgb));
  for (const int i : {0, 1, 2, 3, 238, 239}) {
    EXPECT_EQ(sourceOf(rgb.data(), i, i), std::make_pair(i / 2, i / 2)) << i;
  }

  ASSERT_TRUE(ofFrameToRgb(solidBgr(320, 240, 10, 20, 30), 320, 240, rgb));
  EXPECT_EQ(rgb[0], 30);
  EXPECT_EQ(rgb[1], 20);
  EXPECT_EQ(rgb[2], 10);
  EXPECT_EQ(rgb[rgb.size() - 3], 30);

  EXPECT_FALSE(ofFrameToRgb(cv::Mat(), 320, 240, rgb));
  EXPECT_FALSE(ofFrameToRgb(cv::Mat(240, 320, CV_16UC3), 320, 240, rgb));
}

TEST(VideoGrabber, HandsOverOnlyTheNewestFrameOncePerArrival) {
  ScriptedGrabber scripted;
  ofVideoGrabber& grabber = scripted.grabber;
  grabber.grabFrame();
  EXPECT_FALSE(grabber.isFrameNew());

  // Five frames arrive between two grabs: only the last one is seen.
  for (uint8_t n = 1; n <= 5; ++n) scripted.script->push(solidBgr(320, 240, n, n, n));
  ASSERT_TRUE(scripted.script->waitForReads(6));  // the sixth read waits for more
  grabber.grabFrame();
  ASSERT_TRUE(grabber.isFrameNew());
  EXPECT_EQ(grabber.getPixels()[0], 5);
  EXPECT_EQ(grabber.getPixels()[320 * 240 * 3 - 1], 5);

  grabber.grabFrame();
  EXPECT_FALSE(grabber.isFrameNew());
  EXPECT_EQ(grabber.getPixels()[0], 5) << "the buffer changes only with a new frame";
  EXPECT_EQ(grabber.getWidth(), 320);
  EXPECT_EQ(grabber.getHeight(), 240);
}

TEST(VideoGrabber, TellsWhenTheFrameItHandedOverWasTaken) {
  ScriptedGrabber scripted;
  ofVideoGrabber& grabber = scripted.grabber;
  EXPECT_EQ(grabber.getFrameTime(), ofFrameTime()) << "no frame yet";
  const ofFrameTime start(std::chrono::seconds(1000));
  using std::chrono::milliseconds;

  scripted.deliver(solidBgr(320, 240, 1, 1, 1), start);
  EXPECT_EQ(grabber.getFrameTime(), start);
  grabber.grabFrame();
  ASSERT_FALSE(grabber.isFrameNew());
  EXPECT_EQ(grabber.getFrameTime(), start) << "the same frame, the same time";

  // Three frames between two grabs: the time of the one handed over.
  for (uint8_t n = 2; n <= 4; ++n) scripted.script->push(solidBgr(320, 240, n, n, n), start + milliseconds(30 * n));
  ASSERT_TRUE(scripted.script->waitForReads(5));
  grabber.grabFrame();
  ASSERT_TRUE(grabber.isFrameNew());
  EXPECT_EQ(grabber.getPixels()[0], 4);
  EXPECT_EQ(grabber.getFrameTime(), start + milliseconds(120));

  // A source that cannot tell: when the frame was read.
  const ofFrameTime before = std::chrono::steady_clock::now();
  scripted.deliver(solidBgr(320, 240, 5, 5, 5));
  EXPECT_GE(grabber.getFrameTime(), before);
  EXPECT_LE(grabber.getFrameTime(), std::chrono::steady_clock::now());

  grabber.close();
  EXPECT_EQ(grabber.getFrameTime(), ofFrameTime()) << "closed";
}

TEST(VideoGrabber, GrabNeverWaitsForTheCamera) {
  ScriptedGrabber scripted;
  // The capture thread now sits in a read that nothing will answer: a grab
  // that waited for the camera would never return. The grabs run in a child
  // process, so that such a grab fails the test instead of hanging it.
  ASSERT_TRUE(scripted.script->waitForReads(1));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int newFrames = 0;
    for (int i = 0; i < 100; ++i) {
      scripted.grabber.grabFrame();
      newFrames += scripted.grabber.isFrameNew();
    }
    _exit(newFrames == 0 ? 0 : 1);
  }
  int status = 0;
  const bool ended = testsupport::eventually(
      [&] { return waitpid(child, &status, WNOHANG) == child; }, std::chrono::seconds(60));
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "a grab waited for the camera";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a grab without a frame saw a new one";
}

TEST(VideoGrabber, AnotherFrameSizeIsScaledToTheOpenedSize) {
  ScriptedGrabber scripted;
  scripted.deliver(coordinateFrame(640, 480));
  // Every other source column and row.
  const uint8_t* pixels = scripted.grabber.getPixels();
  EXPECT_EQ(sourceOf(pixels, 100, 50), std::make_pair(200, 100));
  EXPECT_EQ(sourceOf(pixels, 319, 100), std::make_pair(638, 200));
}

TEST(VideoGrabber, ACameraThatStopsIsToldOnceAndGivesNoMoreFrames) {
  ScriptedGrabber scripted;
  scripted.deliver(solidBgr(320, 240, 1, 2, 3));
  EXPECT_FALSE(scripted.grabber.hasStoppedDelivering());
  // The capture thread is one of these (OpenCV may keep workers of its own).
  const int threadsWhileCapturing = threadCount();

  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  scripted.script->end();
  // The capture thread ends instead of polling a dead device.
  const bool threadEnded =
      testsupport::eventually([&] { return threadCount() == threadsWhileCapturing - 1; }, std::chrono::seconds(60));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the caller says what matters";
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(threadEnded);
  EXPECT_TRUE(scripted.grabber.hasStoppedDelivering());
  EXPECT_EQ(scripted.script->reads(), 2);
  for (int i = 0; i < 10; ++i) {
    scripted.grabber.grabFrame();
    EXPECT_FALSE(scripted.grabber.isFrameNew());
  }
  EXPECT_EQ(scripted.grabber.getPixels()[0], 3) << "the last picture stays";
}

// The kinds of the notices the grabber has for its caller now.
std::vector<ofFrameNotice::Kind> kindsOf(const std::vector<ofFrameNotice>& notices) {
  std::vector<ofFrameNotice::Kind> kinds;
  for (const ofFrameNotice& notice : notices) kinds.push_back(notice.kind);
  return kinds;
}

using Kinds = std::vector<ofFrameNotice::Kind>;

TEST(VideoGrabber, ACameraThatComesBackIsReopenedAtAModestPaceAndDeliversAgain) {
  const auto script = std::make_shared<FrameScript>();
  script->comesBack = true;
  // Short, so that the test does not wait real seconds between tries.
  const std::chrono::milliseconds interval(50);
  ofVideoGrabber grabber(interval);
  grabber.setFrameSource(std::make_unique<ScriptedFrameSource>(script));
  ASSERT_TRUE(grabber.initGrabber(320, 240));
  const auto deliver = [&](uint8_t value) {
    script->push(solidBgr(320, 240, value, value, value));
    return testsupport::eventually(
        [&] {
          grabber.grabFrame();
          return grabber.isFrameNew();
        },
        std::chrono::seconds(60));
  };
  ASSERT_TRUE(deliver(1));

  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  script->end();
  ASSERT_TRUE(script->waitForReopens(3));
  EXPECT_TRUE(grabber.hasStoppedDelivering());
  EXPECT_EQ(kindsOf(grabber.takeNotices()), Kinds{ofFrameNotice::Kind::stopped}) << "one stop, however many tries";
  EXPECT_TRUE(grabber.takeNotices().empty()) << "each told once";
  const auto tries = script->reopenTimes();
  for (size_t i = 1; i < tries.size(); ++i) {
    EXPECT_GE(tries[i] - tries[i - 1], interval) << "try " << i;
  }
  grabber.grabFrame();
  EXPECT_FALSE(grabber.isFrameNew());
  EXPECT_EQ(grabber.getPixels()[0], 1) << "the last picture stays";

  script->plugBackIn();
  ASSERT_TRUE(deliver(2));
  EXPECT_EQ(grabber.getPixels()[0], 2);
  EXPECT_FALSE(grabber.hasStoppedDelivering());
  EXPECT_EQ(kindsOf(grabber.takeNotices()), Kinds{ofFrameNotice::Kind::deliversAgain});

  // A second unplug is a second stop.
  script->end();
  Kinds later;
  ASSERT_TRUE(testsupport::eventually(
      [&] {
        for (const ofFrameNotice::Kind kind : kindsOf(grabber.takeNotices())) later.push_back(kind);
        return !later.empty();
      },
      std::chrono::seconds(60)));
  EXPECT_EQ(later, Kinds{ofFrameNotice::Kind::stopped});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the caller says what matters";
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // Closing ends the waiting between tries.
  grabber.close();
  EXPECT_FALSE(grabber.isInitialized());
}

TEST(VideoGrabber, NoCameraFailsToOpenQuietlyAndNeverGivesAFrame) {
  const auto script = std::make_shared<FrameScript>();
  script->openSucceeds = false;
  ofVideoGrabber grabber;
  grabber.setFrameSource(std::make_unique<ScriptedFrameSource>(script));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(grabber.initGrabber(320, 240));
  grabber.grabFrame();
  grabber.grabFrame();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the caller says what matters";
  EXPECT_FALSE(grabber.isInitialized());
  EXPECT_FALSE(grabber.hasStoppedDelivering()) << "it never started";
  EXPECT_FALSE(grabber.isFrameNew());
  EXPECT_EQ(grabber.getPixels(), nullptr);
  EXPECT_EQ(grabber.getWidth(), 320);
  EXPECT_EQ(script->reads(), 0);
}

TEST(VideoGrabber, ACaptureDeviceIndexBeyondTheMachinesDevicesFailsToOpen) {
  ofVideoGrabber grabber;
  grabber.setDeviceID(1000);
  EXPECT_FALSE(grabber.initGrabber(320, 240));
  EXPECT_FALSE(grabber.isInitialized());
}

}  // namespace
