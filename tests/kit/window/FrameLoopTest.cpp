// The kit's window and frame loop as a program meets them: the probe program
// runs on the real loop under Xvfb, is driven with xdotool and Xlib, and
// reports the hooks it received.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "XProgram.h"

using testsupport::RgbImage;
using testsupport::XProgram;
using testsupport::splitLines;

namespace {

std::string probePath() { return testsupport::executableDirectory() + "/frame_loop_probe"; }

long countOf(const std::vector<std::string>& lines, const std::string& line) {
  return std::count(lines.begin(), lines.end(), line);
}

long indexOf(const std::vector<std::string>& lines, const std::string& line) {
  const auto it = std::find(lines.begin(), lines.end(), line);
  return it == lines.end() ? -1 : it - lines.begin();
}

class FrameLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    probe_ = std::make_unique<XProgram>(std::vector<std::string>{probePath()});
    ASSERT_TRUE(probe_->waitForOutput("frame 30\n")) << probe_->process().standardOutput();
  }
  std::vector<std::string> log() { return splitLines(probe_->process().standardOutput()); }

  std::unique_ptr<XProgram> probe_;
};

TEST_F(FrameLoop, FirstDrawComesAfterSetupAndOneUpdate) {
  const auto lines = log();
  const long setup = indexOf(lines, "setup");
  const long update = indexOf(lines, "update");
  const long draw = indexOf(lines, "first draw mouse 0 0");
  ASSERT_GE(setup, 0);
  EXPECT_LT(setup, update);
  EXPECT_LT(update, draw);
}

TEST_F(FrameLoop, EscapeCallsKeyHookThenExitHookThenDestructorOnceAndExitsZero) {
  probe_->pressKey("Escape");
  ASSERT_EQ(probe_->process().waitForExit(std::chrono::seconds(60)), 0);
  const auto lines = log();
  EXPECT_EQ(countOf(lines, "keyPressed 27"), 1);
  EXPECT_EQ(countOf(lines, "exit"), 1);
  EXPECT_EQ(countOf(lines, "destructor"), 1);
  EXPECT_LT(indexOf(lines, "keyPressed 27"), indexOf(lines, "exit"));
  EXPECT_LT(indexOf(lines, "exit"), indexOf(lines, "destructor"));
  // The app (and any thread it owns) is gone before exit() destroys what
  // the program made while running.
  EXPECT_LT(indexOf(lines, "destructor"), indexOf(lines, "run-time static destroyed"));
  EXPECT_EQ(lines.back(), "run-time static destroyed");
  // The loop's own farewell is a verbose message, below the log threshold.
  EXPECT_EQ(probe_->process().standardOutput().find("OF_"), std::string::npos);
}

TEST_F(FrameLoop, CloseRequestFromTheWindowManagerEndsTheSameWay) {
  probe_->x().sendDeleteWindow(probe_->window());
  ASSERT_EQ(probe_->process().waitForExit(std::chrono::seconds(60)), 0);
  const auto lines = log();
  EXPECT_EQ(countOf(lines, "exit"), 1);
  EXPECT_EQ(countOf(lines, "destructor"), 1);
  EXPECT_LT(indexOf(lines, "exit"), indexOf(lines, "destructor"));
  EXPECT_LT(indexOf(lines, "destructor"), indexOf(lines, "run-time static destroyed"));
  EXPECT_EQ(countOf(lines, "keyPressed 27"), 0);
}

TEST_F(FrameLoop, SpecialKeysArriveAsCodePlus256AndNeverEnd) {
  // F1 is GLUT's special key 1, Left 100, and F11 11: 11 + 256 = 267.
  for (const char* key : {"F1", "Left", "F11"}) probe_->pressKey(key);
  ASSERT_TRUE(probe_->waitForOutput("keyReleased 267\n"));
  const auto lines = log();
  for (const char* line : {"keyPressed 257", "keyReleased 257", "keyPressed 356",
                           "keyPressed 267"}) {
    EXPECT_EQ(countOf(lines, line), 1) << line;
  }
  EXPECT_TRUE(probe_->process().isRunning());
  EXPECT_EQ(countOf(lines, "exit"), 0);
}

TEST_F(FrameLoop, OrdinaryKeysArriveAsCharacterCodes) {
  probe_->pressKey("a");
  ASSERT_TRUE(probe_->waitForOutput("keyReleased 97\n"));
  EXPECT_EQ(countOf(log(), "keyPressed 97"), 1);
  EXPECT_TRUE(probe_->process().isRunning());
}

TEST_F(FrameLoop, DrawingUsesWindowPixelsFromTheTopLeftAndKeepsItsPlaceWhenResized) {
  const auto checkPicture = [&](const RgbImage& frame) {
    const RgbImage::Rgb grey{200, 200, 200}, red{255, 0, 0}, green{0, 255, 0};
    // The red block covers x 10-109, y 20-69; the green one x 600-639, y 450-479.
    EXPECT_EQ(frame.at(10, 20), red);
    EXPECT_EQ(frame.at(109, 69), red);
    EXPECT_EQ(frame.at(9, 20), grey);
    EXPECT_EQ(frame.at(110, 20), grey);
    EXPECT_EQ(frame.at(10, 19), grey);
    EXPECT_EQ(frame.at(10, 70), grey);
    EXPECT_EQ(frame.at(600, 450), green);
    EXPECT_EQ(frame.at(639, 479), green);
    EXPECT_EQ(frame.at(599, 450), grey);
    EXPECT_EQ(frame.at(320, 240), grey);
  };
  checkPicture(probe_->x().capture(probe_->window()));

  probe_->x().resize(probe_->window(), 800, 600);
  ASSERT_TRUE(probe_->waitForOutput("windowResized 800 600\n"));
  RgbImage frame;
  // A pass or two may still show the old frame in the new window.
  testsupport::eventually(
      [&] {
        frame = probe_->x().capture(probe_->window());
        return frame.width == 800 && frame.at(799, 599) == RgbImage::Rgb{200, 200, 200} &&
               frame.at(640, 480) == RgbImage::Rgb{200, 200, 200};
      },
      std::chrono::seconds(60));
  ASSERT_EQ(frame.width, 800);
  ASSERT_EQ(frame.height, 600);
  checkPicture(frame);
  // The drawing is not stretched: beyond it, only background.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{640, 479}, {700, 300}, {639, 480},
                                                              {799, 599}, {0, 599}}) {
    EXPECT_EQ(frame.at(x, y), (RgbImage::Rgb{200, 200, 200})) << x << "," << y;
  }
}

TEST(FrameLoopInput, MouseEventsBeforeTheFirstFrameAreDroppedLaterOnesDelivered) {
  XProgram probe({probePath(), "--hold-in-setup"});
  // The probe's setup hook holds the loop until it is released: this click
  // is queued before any frame has been drawn.
  ASSERT_TRUE(probe.waitForOutput("holding\n"));
  probe.xdotool({"mousemove", "--window", std::to_string(probe.window()), "30", "40", "click", "1"});
  // A round trip: the server has taken the click in and sent it on.
  XSync(probe.x().get(), False);
  EXPECT_EQ(probe.process().standardOutput().find("first draw"), std::string::npos);
  probe.process().signal(SIGUSR1);
  ASSERT_TRUE(probe.waitForOutput("frame 30\n"));
  auto lines = splitLines(probe.process().standardOutput());
  EXPECT_EQ(countOf(lines, "hold timed out"), 0);
  EXPECT_EQ(countOf(lines, "first draw mouse 0 0"), 1);
  EXPECT_EQ(indexOf(lines, "mousePressed 30 40 0"), -1);

  probe.xdotool({"mousemove", "--window", std::to_string(probe.window()), "50", "60", "click", "1"});
  ASSERT_TRUE(probe.waitForOutput("mouseReleased\n"));
  lines = splitLines(probe.process().standardOutput());
  const long pressed = indexOf(lines, "mousePressed 50 60 0");
  ASSERT_GE(pressed, 0);
  EXPECT_EQ(lines[pressed + 1], "mouseReleased 50 60 0");
  EXPECT_EQ(lines[pressed + 2], "mouseReleased");
}

}  // namespace
