// The tracker's draw hook under the kit's real window: faces are put into the
// finder's list by hand (or found by the real finder on a photograph), the
// hook runs as a display pass runs it, and the frame is read back.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <vector>

#include "GlTestWindow.h"
#include "Process.h"
#include "ScriptedFrameSource.h"
#include "testApp.h"

using testsupport::FrameScript;
using testsupport::GlTestWindow;
using testsupport::RgbImage;
using testsupport::ScriptedFrameSource;

namespace {

const RgbImage::Rgb grey{100, 100, 100}, green{100, 255, 100}, blue{100, 100, 255},
    black{0, 0, 0}, white{255, 255, 255};

void setFaces(testApp& app, const std::vector<ofRectangle>& boxes) {
  app.faceFinder.foundRegions.clear();
  for (const auto& box : boxes) {
    ofxCvRegion region;
    region.boundingBox = box;
    app.faceFinder.foundRegions.push_back(region);
  }
}

// A tracker whose camera shows a black picture (so outlines stand out) and
// whose report channel stays closed.
class Tracker : public ::testing::Test {
 protected:
  void SetUp() override {
    GlTestWindow::shared();  // the texture needs the GL context
    app_.grabber.setFrameSource(std::make_unique<ScriptedFrameSource>(script_));
    ASSERT_TRUE(app_.grabber.initGrabber(320, 240, true));
  }
  RgbImage draw() { return GlTestWindow::shared().render(app_); }

  std::shared_ptr<FrameScript> script_ = std::make_shared<FrameScript>();
  testApp app_;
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
  EXPECT_EQ(app_.targetPos, ofVec2f(160, 120));
  EXPECT_EQ(app_.smoothPos, ofVec2f(160, 120));
  EXPECT_EQ(app_.targetSize, 100.0f);
  EXPECT_EQ(app_.smoothSize, 100.0f);
  EXPECT_EQ(app_.lastFace, ofRectangle(0, 0, 0, 0));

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

TEST_F(Tracker, StabilityGateBoundaries) {
  const struct {
    const char* name;
    ofRectangle last, face;
    bool accepted;
  } cases[] = {
      {"centre shift (9, 0): d 81", {100, 60, 80, 80}, {109, 60, 80, 80}, true},
      {"centre shift (10, 0): d 100", {100, 60, 80, 80}, {110, 60, 80, 80}, false},
      {"centre shift (6, 8): d 100", {100, 60, 80, 80}, {106, 68, 80, 80}, false},
      {"80 grows to 86: d 90", {100, 60, 80, 80}, {100, 60, 86, 86}, true},
      {"80 grows to 87: d 122.5", {100, 60, 80, 80}, {100, 60, 87, 87}, false},
      {"first face after start: d 42400", {0, 0, 0, 0}, {100, 60, 80, 80}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testApp app;
    app.lastFace = c.last;
    setFaces(app, {c.face});
    const RgbImage frame = GlTestWindow::shared().render(app);
    const ofPoint centre = c.face.getCenter();
    if (c.accepted) {
      EXPECT_EQ(app.targetPos, ofVec2f(centre.x, centre.y));
      EXPECT_EQ(app.targetSize, c.face.width);
    } else {
      EXPECT_EQ(app.targetPos, ofVec2f(160, 120));
      EXPECT_EQ(app.targetSize, 100.0f);
    }
    EXPECT_EQ(contains(frame, green), c.accepted);
    EXPECT_EQ(app.lastFace, c.face) << "the face is remembered either way";
  }
}

TEST_F(Tracker, AFaceRefusedOnceIsAcceptedOnADrawWithoutANewFrame) {
  setFaces(app_, {{100, 60, 80, 80}});
  RgbImage frame = draw();
  EXPECT_FALSE(contains(frame, green));
  EXPECT_TRUE(contains(frame, grey));
  EXPECT_EQ(app_.targetPos, ofVec2f(160, 120));

  frame = draw();  // same list: the widest face equals lastFace, d = 0
  EXPECT_TRUE(contains(frame, green));
  EXPECT_EQ(app_.targetPos, ofVec2f(140, 100));
  EXPECT_EQ(app_.targetSize, 80.0f);
}

TEST_F(Tracker, TheWidestFaceWinsAndAmongEqualWidthsTheFirst) {
  // Equal widths far apart: lastFace sits on the first one, which is chosen.
  app_.lastFace = {10, 10, 50, 50};
  setFaces(app_, {{10, 10, 50, 50}, {200, 100, 50, 50}, {100, 100, 30, 30}});
  draw();
  EXPECT_EQ(app_.targetPos, ofVec2f(35, 35));
  EXPECT_EQ(app_.lastFace, ofRectangle(10, 10, 50, 50));

  // A strictly wider face later in the list is chosen, and jumps the gate.
  setFaces(app_, {{10, 10, 50, 50}, {200, 100, 51, 51}});
  draw();
  EXPECT_EQ(app_.targetPos, ofVec2f(35, 35));
  EXPECT_EQ(app_.lastFace, ofRectangle(200, 100, 51, 51));

  // A face of width 0 is never chosen: not even where the gate would take it
  // (it equals lastFace), and it does not become lastFace.
  testApp fresh;
  fresh.lastFace = {5, 5, 0, 0};
  setFaces(fresh, {{5, 5, 0, 0}});
  GlTestWindow::shared().render(fresh);
  EXPECT_EQ(fresh.targetPos, ofVec2f(160, 120));
  fresh.lastFace = {100, 60, 80, 80};
  GlTestWindow::shared().render(fresh);
  EXPECT_EQ(fresh.lastFace, ofRectangle(100, 60, 80, 80));
}

TEST_F(Tracker, ANewDetectionWithoutAFaceKeepsTheTargetAndLastFace) {
  app_.lastFace = {100, 60, 80, 80};
  setFaces(app_, {{100, 60, 80, 80}});
  draw();
  setFaces(app_, {});
  const RgbImage frame = draw();
  EXPECT_FALSE(contains(frame, grey));
  EXPECT_FALSE(contains(frame, green));
  EXPECT_EQ(app_.lastFace, ofRectangle(100, 60, 80, 80));
  EXPECT_EQ(app_.targetPos, ofVec2f(140, 100));
  // A face that shows up again near that place is accepted at once.
  setFaces(app_, {{102, 60, 80, 80}});
  draw();
  EXPECT_EQ(app_.targetPos, ofVec2f(142, 100));
}

TEST_F(Tracker, TheMarkerMovesAtMost25PixelsAnd10OfSizePerDraw) {
  const struct {
    const char* name;
    ofVec2f target;
    float targetSize;
    std::vector<ofVec2f> positions;
    std::vector<float> sizes;
  } cases[] = {
      {"100 pixels along x: there on the fourth draw",
       {260, 120}, 100,
       {{185, 120}, {210, 120}, {235, 120}, {260, 120}, {260, 120}},
       {100, 100, 100, 100, 100}},
      {"size 160 after 100: there on the sixth draw",
       {160, 120}, 160,
       {{160, 120}, {160, 120}, {160, 120}, {160, 120}, {160, 120}, {160, 120}, {160, 120}},
       {110, 120, 130, 140, 150, 160, 160}},
      {"size 95 after 100: there in one draw", {160, 120}, 95, {{160, 120}, {160, 120}}, {95, 95}},
      {"along the diagonal (30, 40): 25 then the rest",
       {190, 160}, 100, {{175, 140}, {190, 160}}, {100, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testApp app;
    app.targetPos = c.target;
    app.targetSize = c.targetSize;
    for (size_t i = 0; i < c.positions.size(); ++i) {
      GlTestWindow::shared().render(app);
      EXPECT_EQ(app.smoothPos, c.positions[i]) << "draw " << i + 1;
      EXPECT_EQ(app.smoothSize, c.sizes[i]) << "draw " << i + 1;
    }
  }
}

TEST_F(Tracker, OutlineColoursAndWidthsAndTheColourLeftWhite) {
  // Face A is accepted (green, 7 wide) over its grey outline; face B, to the
  // left and narrower, stays grey (1 wide). The marker is blue (3 wide).
  app_.lastFace = {100, 60, 80, 80};
  setFaces(app_, {{10, 150, 40, 40}, {100, 60, 80, 80}});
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
  cv::Mat frame(240, 320, CV_8UC3, cv::Scalar(0, 0, 200));  // BGR: red 200
  frame(cv::Rect(0, 0, 10, 10)).setTo(cv::Scalar(0, 200, 0));
  script_->push(frame);
  ASSERT_TRUE(testsupport::eventually(
      [&] {
        app_.grabber.grabFrame();
        return app_.grabber.isFrameNew();
      },
      std::chrono::seconds(60)));
  const RgbImage shot = draw();
  EXPECT_EQ(shot.at(5, 5), (RgbImage::Rgb{0, 200, 0}));
  EXPECT_EQ(shot.at(15, 15), (RgbImage::Rgb{0, 200, 0}));
  EXPECT_EQ(shot.at(25, 25), (RgbImage::Rgb{200, 0, 0}));
  EXPECT_EQ(shot.at(639, 479), (RgbImage::Rgb{200, 0, 0}));
}

TEST(TrackerOnAPhotograph, TheGreenOutlineSitsOnTheFaceAndTheMarkerWalksToIt) {
  GlTestWindow::shared();
  testApp app;
  // Run from the build folder: the classifier is found in data/.
  app.faceFinder.loadClassifier("haarcascade_frontalface_default.xml");
  ASSERT_TRUE(app.faceFinder.isClassifierLoaded());
  const auto script = std::make_shared<FrameScript>();
  app.grabber.setFrameSource(std::make_unique<ScriptedFrameSource>(script));
  ASSERT_TRUE(app.grabber.initGrabber(320, 240, true));
  const cv::Mat photo = cv::imread(FACETRACKER_FIXTURES_DIR "/astronaut.png");  // BGR
  ASSERT_FALSE(photo.empty());
  script->push(photo);
  ASSERT_TRUE(testsupport::eventually(
      [&] {
        app.update();
        return app.grabber.isFrameNew();
      },
      std::chrono::seconds(60)));
  // OpenCV finds the face at (100, 36), 122 wide.
  ASSERT_EQ(app.faceFinder.foundRegions.size(), 1u);
  const ofRectangle face(100, 36, 122, 122);
  EXPECT_EQ(app.faceFinder.foundRegions[0].boundingBox, face);

  RgbImage shot = GlTestWindow::shared().render(app);
  EXPECT_FALSE(contains(shot, green)) << "the first face after start is not accepted";
  for (int draw = 0; draw < 3; ++draw) {
    app.update();  // no new camera frame: the same list
    shot = GlTestWindow::shared().render(app);
  }
  // The marker has reached the face: centre (161, 97), side 122.
  EXPECT_EQ(app.smoothPos, ofVec2f(161, 97));
  EXPECT_EQ(app.smoothSize, 122.0f);
  // Across the face's left edge (window x 200): the 7-pixel green outline
  // with the 3-pixel blue marker drawn over its middle, the photograph on
  // either side.
  const std::vector<RgbImage::Rgb> expected{green, green, blue, blue, blue, green, green};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(shot.at(196 + i, 200), expected[i]) << 196 + i;
  EXPECT_NE(shot.at(195, 200), green);
  EXPECT_NE(shot.at(203, 200), green);
  script->end();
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

  TrackerOptions options;
  options.noWindow = true;
  testApp app(options);
  app.lastFace = {100, 60, 80, 80};
  setFaces(app, {{100, 60, 80, 80}});
  const RgbImage frame = window.render(app);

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
  testApp windowed;
  windowed.lastFace = {100, 60, 80, 80};
  setFaces(windowed, {{100, 60, 80, 80}});
  window.render(windowed);
  EXPECT_EQ(app.targetPos, ofVec2f(140, 100));
  EXPECT_EQ(app.smoothPos, windowed.smoothPos);
  EXPECT_FALSE(app.smoothPos == ofVec2f(160, 120)) << "the marker moved";
  EXPECT_EQ(app.smoothSize, windowed.smoothSize);
}

}  // namespace
