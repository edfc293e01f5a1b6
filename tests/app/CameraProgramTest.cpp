// The real facetracker on emulated USB cameras (tests/support/EmulatedCamera*),
// one case per camera set-up: the program runs under its own Xvfb with the
// emulation preloaded, the report is received on 127.0.0.1:12345 of the
// test's own network, the cameras' own log says which node delivered what,
// and every run ends with Escape.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <linux/videodev2.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "EmulatedCameras.h"
#include "EmulatedFrames.h"
#include "OscReport.h"
#include "Paths.h"
#include "RestingReport.h"
#include "Scenes.h"
#include "UdpReceiver.h"
#include "XProgram.h"
#include "ofNearestScale.h"

using namespace std::chrono_literals;
using testsupport::Bytes;
using testsupport::EmulatedCameraLog;
using testsupport::Report;
using testsupport::UdpReceiver;
using testsupport::XProgram;

namespace {

const Report resting{0.0f, 0.0f, 0.3125f};
const std::string twoErrorLines =
    "OF_ERROR: error allocating a video device\n"
    "OF_ERROR: please check your camera with AMCAP or other software\n";
const std::string stoppedWarning = "OF_WARNING: ofVideoGrabber: the camera stopped delivering frames\n";
const std::string returnedWarning = "OF_WARNING: ofVideoGrabber: the camera delivers frames again\n";

// The pictures the cameras show, written once for the whole test.
class Pictures {
 public:
  Pictures() : folder_(std::filesystem::temp_directory_path() / ("facetracker-cameras-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(folder_);
    const cv::Mat face = testsupport::fixture("astronaut.png");
    write("left", testsupport::shifted(face, -50));
    write("right", testsupport::shifted(face, 50));
    write("noface", testsupport::fixture("coffee_noface.png"));
  }
  ~Pictures() { std::filesystem::remove_all(folder_); }

  std::string operator()(const std::string& name) const { return (folder_ / (name + ".png")).string(); }

 private:
  void write(const std::string& name, const cv::Mat& picture) const { cv::imwrite((*this)(name), picture); }

  const std::filesystem::path folder_;
};

const Pictures& pictures() {
  static const Pictures shared;
  return shared;
}

// A picture as a camera of this format and size shows it, and as the
// program gets it: decoded by libv4l2 and scaled to 320 x 240 by the grabber.
struct CameraPicture {
  std::string name;
  uint32_t fourcc = V4L2_PIX_FMT_YUYV;
  uint32_t width = 320, height = 240;

  std::vector<uint8_t> rgb() const {
    const cv::Mat bgr = testsupport::throughCamera(cv::imread(pictures()(name)), fourcc, width, height);
    std::vector<uint8_t> out;
    ofFrameToRgb(bgr, 320, 240, out);
    return out;
  }

  // Where the report settles: on the face the real finder finds in it.
  Report settled() const {
    const std::vector<uint8_t> pixels = rgb();
    return testsupport::restingReportOn(pixels.data(), true, testsupport::cascadePath());
  }
};

struct CameraCase {
  std::string name;
  // EMULATED_V4L2 for the run, from the pictures' paths.
  std::function<std::string(const Pictures&)> cameras;
  std::string frameNode;                // the one node frames come from; empty: none at all
  std::vector<CameraPicture> restsOn;   // the report rests on each in turn; none: at rest in the centre
  bool unplugged = false;               // the camera goes away once the report rests
  std::string output;                   // the program's standard output, exactly
  // When not empty: the camera is plugged back in after it went away, and
  // from then on the report rests on each of these in turn.
  std::vector<CameraPicture> restsOnAfterReturn = {};
};

std::ostream& operator<<(std::ostream& out, const CameraCase& c) { return out << c.name; }

// The longest run of reports equal to `r` in reports[from..], and where it ends.
size_t restAt(const std::vector<Report>& reports, const Report& r, size_t from, size_t& end) {
  size_t longest = 0, run = 0;
  for (size_t i = from; i < reports.size(); ++i) {
    run = reports[i] == r ? run + 1 : 0;
    if (run > longest) {
      longest = run;
      end = i + 1;
    }
  }
  return longest;
}

// Whether the reports rest (10 draws in a row) on each of `rests`, in order.
bool restsInTurn(const std::vector<Report>& reports, const std::vector<Report>& rests) {
  size_t from = 0;
  for (const auto& r : rests) {
    size_t end = 0;
    if (restAt(reports, r, from, end) < 10) return false;
    from = end;
  }
  return true;
}

class CameraProgram : public ::testing::TestWithParam<CameraCase> {};

TEST_P(CameraProgram, TracksFromTheChosenCameraAndEndsWithStatusZeroOnEscape) {
  const CameraCase& c = GetParam();
  std::vector<Report> rests;
  for (const auto& picture : c.restsOn) rests.push_back(picture.settled());

  EmulatedCameraLog log;
  UdpReceiver listener(12345);
  XProgram tracker({testsupport::programPath("facetracker")}, testsupport::buildDir(),
                   {"EMULATED_V4L2=" + c.cameras(pictures()), log.environment(),
                    testsupport::emulatedCameraPreload()});
  std::vector<Bytes> datagrams;
  auto receiveUntil = [&](auto done) {
    datagrams = listener.receiveUntil([&](const std::vector<Bytes>& all) { return done(all); }, 60s);
  };

  if (rests.empty()) {
    receiveUntil([&](const std::vector<Bytes>& all) { return all.size() >= 90; });
    const auto reports = testsupport::reportsOf(datagrams);
    ASSERT_GE(reports.size(), 29u);
    for (const auto& r : reports) ASSERT_EQ(r, resting);
  } else {
    receiveUntil([&](const std::vector<Bytes>& all) {
      return all.size() % 3 == 0 && restsInTurn(testsupport::reportsOf(all), rests);
    });
    const auto reports = testsupport::reportsOf(datagrams);
    EXPECT_TRUE(restsInTurn(reports, rests)) << "expected rests at " << rests.size() << " places";
    for (size_t i = 1; i < reports.size(); ++i) {
      EXPECT_LE(std::fabs(reports[i].x - reports[i - 1].x), 0.078125 + 1e-6) << "draw " << i;
      EXPECT_LE(std::fabs(reports[i].size - reports[i - 1].size), 0.03125 + 1e-6) << "draw " << i;
    }
  }

  if (c.unplugged) {
    ASSERT_TRUE(tracker.waitForOutput(stoppedWarning, 60s)) << tracker.process().standardOutput();
    EXPECT_EQ(log.count("unplugged " + c.frameNode), 1);
    // The report holds where it rested, and the window keeps the last picture.
    const auto before = tracker.x().capture(tracker.window());
    receiveUntil([&](const std::vector<Bytes>& all) { return all.size() >= 60; });
    const auto reports = testsupport::reportsOf(datagrams);
    ASSERT_GE(reports.size(), 19u);
    for (const auto& r : reports) ASSERT_EQ(r, rests.back());
    const auto after = tracker.x().capture(tracker.window());
    EXPECT_EQ(before.pixels, after.pixels);
    const auto rgb = c.restsOn.back().rgb();
    int alike = 0, points = 0;
    for (int y = 4; y < 240; y += 16) {
      for (int x = 4; x < 320; x += 16, ++points) {
        const auto shown = after.at(2 * x, 2 * y);
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * 320 + x) * 3];
        alike += std::abs(shown.r - p[0]) + std::abs(shown.g - p[1]) + std::abs(shown.b - p[2]) < 30;
      }
    }
    EXPECT_GT(alike, points * 9 / 10) << "the last picture is shown";
  }

  if (!c.restsOnAfterReturn.empty()) {
    ASSERT_TRUE(tracker.waitForOutput(stoppedWarning + returnedWarning, 60s)) << tracker.process().standardOutput();
    EXPECT_EQ(log.count("unplugged " + c.frameNode), 1);
    EXPECT_EQ(log.count("replugged " + c.frameNode), 1);
    // Only reports made after the camera came back: it is followed again.
    std::vector<Report> after;
    for (const auto& picture : c.restsOnAfterReturn) after.push_back(picture.settled());
    receiveUntil([&](const std::vector<Bytes>& all) {
      return all.size() % 3 == 0 && restsInTurn(testsupport::reportsOf(all), after);
    });
    EXPECT_TRUE(restsInTurn(testsupport::reportsOf(datagrams), after));
  }

  tracker.pressKey("Escape");
  EXPECT_EQ(tracker.process().waitForExit(20s), 0);
  EXPECT_EQ(tracker.process().standardOutput(), c.output);

  const auto frames = log.frames();
  const auto lines = log.lines();
  if (c.frameNode.empty()) {
    EXPECT_TRUE(frames.empty()) << frames.size() << " frames, the first from " << frames.front().node;
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("streaming ", 0) == 0; }),
              0);
  } else {
    ASSERT_FALSE(frames.empty());
    for (const auto& f : frames) ASSERT_EQ(f.node, c.frameNode);
    // The capture thread was stopped and the camera closed before the
    // program ended: nothing was left reading.
    const auto lastFrame = std::find_if(lines.rbegin(), lines.rend(),
                                        [](const std::string& l) { return l.rfind("frame ", 0) == 0; });
    EXPECT_NE(std::find(lines.rbegin(), lastFrame, "closed " + c.frameNode), lastFrame);
  }
}

std::string capture(const std::string& fields) { return "capture " + fields; }

INSTANTIATE_TEST_SUITE_P(
    EmulatedCameras, CameraProgram,
    ::testing::Values(
        CameraCase{"TwoCamerasTheSecondIsUsed",
                   [](const Pictures& p) {
                     return capture("pictures=" + p("noface")) + ";" +
                            capture("pictures=" + p("left") + "*90," + p("right") + "*90");
                   },
                   "/dev/video1",
                   {{"left"}, {"right"}, {"left"}},
                   false,
                   ""},
        CameraCase{"AMetadataNodeBetweenIsSkipped",
                   [](const Pictures& p) { return capture("pictures=" + p("noface")) + "; metadata; " + capture("pictures=" + p("right")); },
                   "/dev/video2",
                   {{"right"}},
                   false,
                   ""},
        CameraCase{"MjpgOnly",
                   [](const Pictures& p) {
                     return capture("formats=MJPG pictures=" + p("noface")) + ";" +
                            capture("formats=MJPG pictures=" + p("left"));
                   },
                   "/dev/video1",
                   {{"left", V4L2_PIX_FMT_MJPEG}},
                   false,
                   ""},
        CameraCase{"Only640x480IsScaled",
                   [](const Pictures& p) {
                     return capture("sizes=640x480 pictures=" + p("noface")) + ";" +
                            capture("sizes=640x480 pictures=" + p("right"));
                   },
                   "/dev/video1",
                   {{"right", V4L2_PIX_FMT_YUYV, 640, 480}},
                   false,
                   ""},
        CameraCase{"TheSecondOfThreeCannotBeOpened",
                   [](const Pictures& p) {
                     return capture("pictures=" + p("left")) + "; capture busy=open; " + capture("pictures=" + p("right"));
                   },
                   "", {}, false, twoErrorLines},
        CameraCase{"TheSecondOfThreeStreamsElsewhere",
                   [](const Pictures& p) {
                     return capture("pictures=" + p("left")) + "; capture busy=stream; " + capture("pictures=" + p("right"));
                   },
                   "", {}, false, twoErrorLines},
        CameraCase{"OneCamera", [](const Pictures& p) { return capture("pictures=" + p("left")); }, "", {}, false,
                   twoErrorLines},
        CameraCase{"UnpluggedMidRun",
                   [](const Pictures& p) {
                     return capture("pictures=" + p("noface")) + ";" + capture("unplug=90 pictures=" + p("left"));
                   },
                   "/dev/video1",
                   {{"left"}},
                   true,
                   stoppedWarning},
        // A new stream starts with the first picture again; the report
        // rests on the second only with frames from after the return.
        CameraCase{"UnpluggedAndPluggedBackIn",
                   [](const Pictures& p) {
                     return capture("pictures=" + p("noface")) + ";" +
                            capture("unplug=60 replug=2000 pictures=" + p("left") + "*90," + p("right") + "*90");
                   },
                   "/dev/video1",
                   {{"left"}},
                   false,
                   stoppedWarning + returnedWarning,
                   {{"right"}}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
