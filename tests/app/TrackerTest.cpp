// The tracker's draw hook under the kit's real window: the faces come from a
// scripted detector with each camera frame (or from the real finder on a
// photograph), the hook runs as a display pass runs it, and the frame is
// read back. Which face is chosen, the gate and the marker's steps are
// FaceTracker's and are checked without any window (FaceTrackerTest).
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <memory>
#include <vector>

#include "GlTestWindow.h"
#include "LandmarkFitter.h"
#include "Paths.h"
#include "Process.h"
#include "ScriptedFrameSource.h"
#include "Scenes.h"
#include "ScriptedTracker.h"
#include "testApp.h"

using testsupport::FrameScript;
using testsupport::GlTestWindow;
using testsupport::RgbImage;
using testsupport::ScriptedFrameSource;
using testsupport::ScriptedTracker;

namespace {

const RgbImage::Rgb grey{100, 100, 100}, green{100, 255, 100}, blue{100, 100, 255},
    black{0, 0, 0}, white{255, 255, 255}, yellow{255, 210, 0};

// A windowed tracker whose camera shows black pictures (so outlines stand
// out) and whose report goes nowhere.
class Tracker : public ::testing::Test {
 protected:
  RgbImage draw() { return window_.render(scripted_.app()); }
  const FaceTracker& tracker() { return scripted_.app().tracker(); }

  // First: the tracker's picture texture needs the GL context.
  GlTestWindow& window_ = GlTestWindow::shared();
  ScriptedTracker scripted_;
};

// The run of `colour` pixels crossing (x, y) downward from its first one.
int verticalRun(const RgbImage& frame, int x, int y, RgbImage::Rgb colour) {
  while (y > 0 && frame.at(x, y - 1) == colour) --y;
  int run = 0;
  while (y + run < frame.height && frame.at(x, y + run) == colour) ++run;
  return run;
}

bool contains(const RgbImage& frame, RgbImage::Rgb colour) {
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x)
      if (frame.at(x, y) == colour) return true;
  return false;
}

TEST_F(Tracker, StartsWithTheMarkerAtTheCentreAndNoFaceOutlines) {
  EXPECT_EQ(tracker().targetPos, ofVec2f(160, 120));
  EXPECT_EQ(tracker().smoothPos, ofVec2f(160, 120));
  EXPECT_EQ(tracker().targetSize, 100.0f);
  EXPECT_EQ(tracker().smoothSize, 100.0f);
  EXPECT_EQ(tracker().lastFace, ofRectangle(0, 0, 0, 0));

  const RgbImage frame = draw();
  // The marker: a square of side 100 about (160, 120), so (220, 140) to
  // (420, 340) in the window, three pixels wide.
  EXPECT_EQ(frame.at(320, 140), blue);
  EXPECT_EQ(frame.at(320, 340), blue);
  EXPECT_EQ(frame.at(220, 240), blue);
  EXPECT_EQ(frame.at(420, 240), blue);
  EXPECT_EQ(verticalRun(frame, 320, 140, blue), 3);
  EXPECT_EQ(frame.at(320, 240), black);
  EXPECT_FALSE(contains(frame, grey));
  EXPECT_FALSE(contains(frame, green));
}

TEST_F(Tracker, AFaceRefusedOnceIsAcceptedOnADrawWithoutANewFrame) {
  scripted_.newFrame({{100, 60, 80, 80}});
  RgbImage frame = draw();
  EXPECT_FALSE(contains(frame, green)) << "the first face after start is refused";
  EXPECT_TRUE(contains(frame, grey));
  EXPECT_EQ(tracker().targetPos, ofVec2f(160, 120));

  frame = draw();  // same list: the widest face equals lastFace, d = 0
  EXPECT_TRUE(contains(frame, green));
  EXPECT_EQ(tracker().targetPos, ofVec2f(140, 100));
  EXPECT_EQ(tracker().targetSize, 80.0f);
}

TEST_F(Tracker, ANewFrameWithoutAFaceClearsTheOutlinesButKeepsTheTarget) {
  scripted_.newFrame({{100, 60, 80, 80}});
  draw();
  draw();
  scripted_.newFrame({});
  const RgbImage frame = draw();
  EXPECT_FALSE(contains(frame, grey));
  EXPECT_FALSE(contains(frame, green));
  EXPECT_EQ(tracker().lastFace, ofRectangle(100, 60, 80, 80));
  EXPECT_EQ(tracker().targetPos, ofVec2f(140, 100));
  // A face that shows up again near that place is accepted at once.
  scripted_.newFrame({{102, 60, 80, 80}});
  EXPECT_TRUE(contains(draw(), green));
  EXPECT_EQ(tracker().targetPos, ofVec2f(142, 100));
}

TEST_F(Tracker, OutlineColoursAndWidthsAndTheColourLeftWhite) {
  // Face A is accepted (green, 7 wide) over its grey outline on the second
  // draw; face B, to the left and narrower, stays grey (1 wide). The marker
  // is blue (3 wide).
  scripted_.newFrame({{10, 150, 40, 40}, {100, 60, 80, 80}});
  draw();
  const RgbImage frame = draw();

  // B's top edge at window y 300, from x 20 to 100.
  EXPECT_EQ(verticalRun(frame, 60, 300, grey) + verticalRun(frame, 60, 299, grey), 1);
  // A's top edge at window y 120, from x 200 to 360: seven pixels of green.
  const int y = frame.at(280, 120) == green ? 120 : 119;
  EXPECT_EQ(verticalRun(frame, 280, y, green), 7);
  EXPECT_EQ(frame.at(280, 132), black) << "an outline, not a filled box";

  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_EQ(std::vector<float>(colour, colour + 4), (std::vector<float>{1, 1, 1, 1}));
}

TEST_F(Tracker, ThePictureIsDrawnAtTwiceItsSizeInWhite) {
  cv::Mat picture(240, 320, CV_8UC3, cv::Scalar(0, 0, 200));  // BGR: red 200
  picture(cv::Rect(0, 0, 10, 10)).setTo(cv::Scalar(0, 200, 0));
  scripted_.newFrame({}, picture);
  const RgbImage shot = draw();
  EXPECT_EQ(shot.at(5, 5), (RgbImage::Rgb{0, 200, 0}));
  EXPECT_EQ(shot.at(15, 15), (RgbImage::Rgb{0, 200, 0}));
  EXPECT_EQ(shot.at(25, 25), (RgbImage::Rgb{200, 0, 0}));
  EXPECT_EQ(shot.at(639, 479), (RgbImage::Rgb{200, 0, 0}));
}

TEST(TrackerOnAPhotograph, TheGreenOutlineSitsOnTheFaceAndTheMarkerWalksToIt) {
  GlTestWindow::shared();
  const auto script = std::make_shared<FrameScript>();
  TrackerOptions options;
  options.destinations.clear();
  // Run from the build folder: the program's own detector finds the cascade in data/.
  testApp app(options, std::make_unique<ScriptedFrameSource>(script));
  app.setup();
  const cv::Mat photo = testsupport::fixture("astronaut.png");  // BGR
  ASSERT_FALSE(photo.empty());
  script->push(photo);
  ASSERT_TRUE(testsupport::eventually(
      [&] {
        app.update();
        return app.grabber().isFrameNew();
      },
      std::chrono::seconds(60)));
  // OpenCV finds the face at (100, 36), 122 wide.
  const ofRectangle face(100, 36, 122, 122);
  EXPECT_EQ(app.faces(), std::vector<ofRectangle>{face});

  RgbImage shot = GlTestWindow::shared().render(app);
  EXPECT_FALSE(contains(shot, green)) << "the first face after start is not accepted";
  for (int draw = 0; draw < 3; ++draw) {
    app.update();  // no new camera frame: the same list
    shot = GlTestWindow::shared().render(app);
  }
  // The marker has reached the face: centre (161, 97), side 122.
  EXPECT_EQ(app.tracker().smoothPos, ofVec2f(161, 97));
  EXPECT_EQ(app.tracker().smoothSize, 122.0f);
  // Across the face's left edge (window x 200): the 7-pixel green outline
  // with the 3-pixel blue marker drawn over its middle, the photograph on
  // either side.
  const std::vector<RgbImage::Rgb> expected{green, green, blue, blue, blue, green, green};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(shot.at(196 + i, 200), expected[i]) << 196 + i;
  EXPECT_NE(shot.at(195, 200), green);
  EXPECT_NE(shot.at(203, 200), green);
}

TEST(TrackerOnAPhotograph, WithGesturesTheLandmarksAreDrawnOverTheFollowedFace) {
  GlTestWindow& window = GlTestWindow::shared();
  TrackerOptions options = ScriptedTracker::quietOptions();
  options.gestures = true;
  LandmarkFitter::Loaded loaded = LandmarkFitter::load(testsupport::landmarkModelPath());
  ASSERT_NE(loaded.fitter, nullptr) << loaded.failure.why();
  ScriptedTracker scripted(options, std::move(loaded.fitter));
  scripted.newFrame({{100, 36, 122, 122}}, testsupport::fixture("astronaut.png"));
  const RgbImage before = window.render(scripted.app());
  EXPECT_FALSE(contains(before, yellow)) << "no points before the face is accepted";
  const RgbImage shot = window.render(scripted.app());
  ASSERT_TRUE(scripted.app().fittedFace());
  // Each point a square of 3 window pixels about twice its position, drawn
  // last: over the outline and the marker.
  for (const ofVec2f& p : scripted.app().fittedFace()->landmarks) {
    const int x = static_cast<int>(2 * p.x) - 1, y = static_cast<int>(2 * p.y) - 1;
    EXPECT_EQ(shot.at(x, y), yellow) << p.x << ", " << p.y;
    EXPECT_NE(shot.at(x + 3, y), yellow) << p.x << ", " << p.y << ": a dot, not a blot";
  }
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_EQ(std::vector<float>(colour, colour + 4), (std::vector<float>{1, 1, 1, 1})) << "the colour left white";
}

TEST(TrackerWithoutAWindow, TheDrawHookTracksAndReportsButCallsNoGl) {
  // Under a real context, so that any GL call would leave a trace: in the
  // pixels, the matrix, the colour or the line width.
  GlTestWindow& window = GlTestWindow::shared();
  ofBaseApp drawsNothing;
  const RgbImage empty = window.render(drawsNothing);
  std::vector<GLfloat> matrix(16);
  glGetFloatv(GL_MODELVIEW_MATRIX, matrix.data());
  glColor4f(1, 0, 0, 1);
  glLineWidth(5);

  TrackerOptions options = ScriptedTracker::quietOptions();
  options.noWindow = true;
  ScriptedTracker windowless(options);
  windowless.newFrame({{100, 60, 80, 80}});
  window.render(windowless.app());
  const RgbImage frame = window.render(windowless.app());

  EXPECT_TRUE(frame.pixels == empty.pixels) << "nothing drawn";
  std::vector<GLfloat> after(16);
  glGetFloatv(GL_MODELVIEW_MATRIX, after.data());
  EXPECT_EQ(after, matrix) << "no scale";
  GLfloat colour[4], lineWidth = 0;
  glGetFloatv(GL_CURRENT_COLOR, colour);
  glGetFloatv(GL_LINE_WIDTH, &lineWidth);
  EXPECT_EQ(std::vector<float>(colour, colour + 4), (std::vector<float>{1, 0, 0, 1}));
  EXPECT_EQ(lineWidth, 5.0f);

  // The tracking itself is that of the window mode (whose draw also leaves
  // the colour white, as the other cases expect to find it).
  ScriptedTracker windowed;
  windowed.newFrame({{100, 60, 80, 80}});
  window.render(windowed.app());
  window.render(windowed.app());
  const FaceTracker& without = windowless.app().tracker();
  EXPECT_EQ(without.targetPos, ofVec2f(140, 100));
  EXPECT_EQ(without.smoothPos, windowed.app().tracker().smoothPos);
  EXPECT_FALSE(without.smoothPos == ofVec2f(160, 120)) << "the marker moved";
  EXPECT_EQ(without.smoothSize, windowed.app().tracker().smoothSize);
}

}  // namespace
