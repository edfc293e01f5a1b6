// The real programs as users run them: facetracker on a machine without a
// camera and facetracker-replay on a recording, each under its own Xvfb, with
// the face report received on 127.0.0.1:12345 of a network of the test's own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <regex>
#include <sstream>
#include <sys/stat.h>

#include "OscReport.h"
#include "Paths.h"
#include "PrivateNetwork.h"
#include "RestingReport.h"
#include "Scenes.h"
#include "UdpReceiver.h"
#include "XProgram.h"

using namespace std::chrono_literals;
using namespace std::string_literals;
using testsupport::RgbImage;
using testsupport::UdpReceiver;
using testsupport::XProgram;
using testsupport::Bytes;
using testsupport::Report;
using testsupport::reportsOf;

namespace {

const std::string buildDir = testsupport::buildDir();
const RgbImage::Rgb white{255, 255, 255}, blue{100, 100, 255};

XProgram startTracker(std::vector<std::string> argv = {testsupport::programPath("facetracker")}) {
  return XProgram(argv, buildDir);
}

// The three datagrams of a report with the marker at rest in the centre
// with side 100: "/face/x" 0.0, "/face/y" 0.0, "/face/size" 0.3125, each a
// bundle (time tag 1) of one message behind its size.
const Bytes restingX = "#bundle\0" "\0\0\0\0\0\0\0\1" "\0\0\0\x10" "/face/x\0" ",f\0\0" "\0\0\0\0"s;
const Bytes restingY = "#bundle\0" "\0\0\0\0\0\0\0\1" "\0\0\0\x10" "/face/y\0" ",f\0\0" "\0\0\0\0"s;
const Bytes restingSize = "#bundle\0" "\0\0\0\0\0\0\0\1" "\0\0\0\x14" "/face/size\0\0" ",f\0\0" "\x3e\xa0\0\0"s;

void endWithEscape(XProgram& program) {
  program.pressKey("Escape");
  EXPECT_EQ(program.process().waitForExit(60s), 0);
}

TEST(Program, WithoutACameraShowsWhiteWithTheMarkerAndSaysSoOnce) {
  XProgram tracker = startTracker();
  RgbImage shot;
  // The first frames may not be drawn yet.
  testsupport::eventually(
      [&] {
        shot = tracker.x().capture(tracker.window());
        return shot.width == 640 && shot.at(10, 10) == white;
      },
      60s);
  ASSERT_EQ(shot.width, 640);
  // White everywhere but for the blue square from (220, 140) to (420, 340),
  // three pixels wide.
  int blueCount = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const auto c = shot.at(x, y);
      const bool onSquare = (x >= 218 && x <= 422 && (std::abs(y - 140) <= 2 || std::abs(y - 340) <= 2)) ||
                            (y >= 138 && y <= 342 && (std::abs(x - 220) <= 2 || std::abs(x - 420) <= 2));
      if (c == blue) {
        ++blueCount;
        EXPECT_TRUE(onSquare) << x << "," << y;
      } else {
        ASSERT_EQ(c, white) << x << "," << y;
      }
    }
  }
  EXPECT_GE(blueCount, 4 * 200 * 3 - 16);
  EXPECT_EQ(shot.at(320, 140), blue);
  EXPECT_EQ(shot.at(220, 240), blue);

  endWithEscape(tracker);
  EXPECT_EQ(tracker.process().standardOutput(),
            "OF_ERROR: error allocating a video device\n"
            "OF_ERROR: please check your camera with AMCAP or other software\n");
}

TEST(Program, ReportsTheRestingMarkerThreeDatagramsPerFrameInOrder) {
  UdpReceiver listener(12345);
  XProgram tracker = startTracker();
  std::vector<Bytes> datagrams =
      listener.receiveUntil([](const std::vector<Bytes>& all) { return all.size() >= 90; }, 60s);
  ASSERT_GE(datagrams.size(), 90u) << "30 reports";
  endWithEscape(tracker);
  // It has ended: what it sent is queued here, or the last of it still on
  // its way. The report of its last draw went out whole: take what is
  // queued and wait for the rest of a report begun.
  for (auto& d : listener.receiveQueued()) datagrams.push_back(std::move(d));
  if (const size_t begun = datagrams.size() % 3) {
    for (auto& d : listener.receiveCount(3 - begun, 60s)) datagrams.push_back(std::move(d));
  }

  EXPECT_EQ(datagrams.size() % 3, 0u) << "a whole report per draw";
  for (size_t i = 0; i < datagrams.size(); ++i) {
    const Bytes& expected = i % 3 == 0 ? restingX : i % 3 == 1 ? restingY : restingSize;
    ASSERT_EQ(testsupport::hex(datagrams[i]), testsupport::hex(expected)) << "datagram " << i;
  }
}

TEST(Program, AnIndependentOscDecoderReadsTheReport) {
  testsupport::Process dump({"oscdump", "-L", "12345"});
  XProgram tracker = startTracker();
  ASSERT_TRUE(testsupport::eventually(
      [&] { return dump.standardOutput().find("/face/size f 0.312500") != std::string::npos; }, 60s))
      << dump.standardError();
  endWithEscape(tracker);
  // oscdump puts the bundle's time tag in front of each message it unwraps.
  std::istringstream lines(dump.standardOutput());
  const std::regex timeTag("^[0-9a-f]{8}\\.[0-9a-f]{8} ");
  std::vector<std::string> decoded;
  for (std::string line; std::getline(lines, line);) decoded.push_back(std::regex_replace(line, timeTag, ""));
  const auto first = std::find(decoded.begin(), decoded.end(), "/face/x f 0.000000") - decoded.begin();
  ASSERT_LT(first + 2, static_cast<long>(decoded.size()));
  for (size_t i = first; i + 2 < decoded.size(); i += 3) {
    EXPECT_EQ(decoded[i], "/face/x f 0.000000");
    EXPECT_EQ(decoded[i + 1], "/face/y f 0.000000");
    EXPECT_EQ(decoded[i + 2], "/face/size f 0.312500");
  }
}

TEST(Program, WithoutANetworkItSaysSoOnceAndRunsOnWithoutSending) {
  // With the loopback of the test's own network down, the report channel
  // cannot connect; the X server is still reached through its local socket.
  const testsupport::LoopbackDown noNetwork;
  if (!noNetwork.isDown()) GTEST_SKIP() << "needs a network of the test's own";
  XProgram tracker = startTracker();
  ASSERT_TRUE(tracker.waitForOutput("OF_ERROR: cannot send"));
  // Still drawing: the marker shows and the program answers Escape.
  ASSERT_TRUE(testsupport::eventually(
      [&] { return tracker.x().capture(tracker.window()).at(320, 140) == blue; }, 60s));
  endWithEscape(tracker);
  EXPECT_EQ(tracker.process().standardOutput(),
            "OF_ERROR: error allocating a video device\n"
            "OF_ERROR: please check your camera with AMCAP or other software\n"
            "OF_ERROR: cannot send the face report to localhost:12345: unable to connect udp socket\n");
}

// The next `count` datagrams to arrive, those queued already dropped first.
std::vector<Bytes> nextDatagrams(UdpReceiver& listener, size_t count) {
  listener.receiveQueued();
  return listener.receiveCount(count, 60s);
}

// The window system draws no window that nobody can see, and with it used to
// skip the draw hook, where the report is sent: covered by another window,
// unmapped, and shown again, the tracker goes on sending whole reports, and
// draws again once it is seen.
TEST(Program, ACoveredOrHiddenWindowKeepsSendingTheReport) {
  UdpReceiver listener(12345);
  XProgram tracker = startTracker();
  const auto reportsWhile = [&](const char* state) {
    SCOPED_TRACE(state);
    const auto datagrams = nextDatagrams(listener, 90);
    EXPECT_GE(datagrams.size(), 90u) << "30 reports";
    for (const Report& r : reportsOf(datagrams)) EXPECT_EQ(r, (Report{0, 0, 0.3125f}));
  };
  const auto drawsAgain = [&] {
    return testsupport::eventually([&] { return tracker.x().capture(tracker.window()).at(320, 140) == blue; }, 60s);
  };
  reportsWhile("shown");

  const Window cover = tracker.x().cover(0, 0, 700, 520);
  reportsWhile("covered by another window");
  tracker.x().destroy(cover);
  EXPECT_TRUE(drawsAgain()) << "uncovered";

  ASSERT_EQ(tracker.xdotool({"windowunmap", "--sync", std::to_string(tracker.window())}), 0);
  reportsWhile("unmapped");
  ASSERT_EQ(tracker.xdotool({"windowmap", "--sync", std::to_string(tracker.window())}), 0);
  EXPECT_TRUE(drawsAgain()) << "mapped again";

  endWithEscape(tracker);
}

TEST(Replay, AFileItCannotReadIsOneLineAndAFailureBeforeAnyWindow) {
  char folderTemplate[] = "/tmp/facetracker-unreadable-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(folderTemplate));
  const std::string fifo = std::string(folderTemplate) + "/recording.avi";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string file, line;
  } cases[] = {
      {"/nonexistent/video.avi", ""},
      {"/nonexistent/frame_%03d.png", ""},
      {testsupport::sourceDir() + "/README.md", ""},
      // Nothing to play from: a reader would wait on a FIFO for good.
      {fifo, ": not a regular file"},
      {"/dev/null", ": not a regular file"},
      {folderTemplate, ": not a regular file"},
  };
  for (const auto& c : cases) {
    // No DISPLAY: a window would add a line of its own.
    testsupport::Process replay({testsupport::programPath("facetracker-replay"), c.file},
                                {{"DISPLAY="}, buildDir});
    EXPECT_EQ(replay.waitForExit(60s), 1) << c.file;
    EXPECT_EQ(replay.standardError(), "facetracker-replay: cannot read frames from " + c.file + c.line + "\n");
    EXPECT_EQ(replay.standardOutput(), "");
  }
  std::filesystem::remove_all(folderTemplate);
  testsupport::Process usage({testsupport::programPath("facetracker-replay")});
  EXPECT_EQ(usage.waitForExit(60s), 2);
  EXPECT_NE(usage.standardError().find("usage: facetracker-replay FILE"), std::string::npos);
}

// A recording in which a real face moves: the astronaut photograph, still
// for 240 frames (8 s), then shifted right 3 pixels a frame for 20 frames,
// then still again for 1800 frames (a minute) at 60 pixels to the right. The
// still parts are long so that a tracker that draws slowly on a busy machine
// still draws them often enough; a test waits only as long as it needs to.
// Returns the first and last frames (BGR).
std::pair<cv::Mat, cv::Mat> writeMovingFace(testsupport::ImageSequence& recording) {
  const cv::Mat photo = testsupport::fixture("astronaut.png");
  recording.add(photo, 240);
  cv::Mat frame;
  for (int shift = 3; shift <= 60; shift += 3) {
    frame = testsupport::shifted(photo, shift);
    recording.add(frame, shift < 60 ? 1 : 1800);
  }
  return {photo, frame};
}

TEST(Replay, TheReportFollowsAMovingFaceAtBoundedSpeedAndSettlesOnIt) {
  testsupport::ImageSequence recording("moving-face");
  const auto [first, last] = writeMovingFace(recording);
  // Where the finder puts the face before and after the move.
  const Report start = testsupport::restingReportOn(first), settled = testsupport::restingReportOn(last);
  ASSERT_FALSE(HasFailure());
  ASSERT_NE(start.x, settled.x);

  // However fast it draws: the marker's centre reaches the face's first place
  // (a draw after the face is accepted; the size takes a few more), and later
  // the marker rests on the face's last place and size for 30 draws in a row.
  UdpReceiver listener(12345);
  XProgram replay = startTracker({testsupport::programPath("facetracker-replay"), recording.pattern()});
  size_t seen = 0, rest = 0;
  bool wasAtStart = false;
  const auto datagrams = listener.receiveUntil(
      [&](const std::vector<Bytes>& all) {
        if (all.size() % 3 != 0) return false;
        for (const Report& r : reportsOf({all.begin() + seen, all.end()})) {
          wasAtStart = wasAtStart || (r.x == start.x && r.y == start.y);
          rest = wasAtStart && r == settled ? rest + 1 : 0;
        }
        seen = all.size();
        return rest >= 30;
      },
      120s);
  endWithEscape(replay);

  EXPECT_TRUE(wasAtStart) << "expected to pass " << start.x << " " << start.y;
  EXPECT_GE(rest, 30u) << "expected to settle at " << settled.x << " " << settled.y << " "
                       << settled.size;
  // Never faster than 25 pixels and 10 pixels of size a draw.
  const auto reports = reportsOf(datagrams);
  for (size_t i = 1; i < reports.size(); ++i) {
    EXPECT_LE(std::fabs(reports[i].x - reports[i - 1].x), 25.0 / 320 + 1e-6) << "draw " << i;
    EXPECT_LE(std::fabs(reports[i].y - reports[i - 1].y), 25.0 / 240 + 1e-6) << "draw " << i;
    EXPECT_LE(std::fabs(reports[i].size - reports[i - 1].size), 10.0 / 320 + 1e-6) << "draw " << i;
  }
}

}  // namespace
