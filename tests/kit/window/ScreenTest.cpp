// The screen set-up of every display pass, read back with glReadPixels from
// the kit's real window under Xvfb.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "GlTestWindow.h"
#include "ofBaseApp.h"
#include "ofGraphics.h"

using testsupport::GlTestWindow;
using testsupport::RgbImage;

namespace {

const RgbImage::Rgb grey{200, 200, 200};

// A line on a pixel boundary may light the row or column on either side.
bool litNear(const RgbImage& frame, int x, int y, RgbImage::Rgb colour) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (frame.at(x + dx, y + dy) == colour) return true;
  return false;
}

// Draws what the test asks for through the kit's 2D drawing.
class DrawingApp : public ofBaseApp {
 public:
  explicit DrawingApp(std::function<void()> drawing) : drawing_(std::move(drawing)) {}
  void draw() override { drawing_(); }

 private:
  std::function<void()> drawing_;
};

TEST(Screen, ClearsToGreyAndMapsOneUnitToOnePixelFromTheTopLeft) {
  DrawingApp app([] {
    ofFill();
    ofSetColor(255, 0, 0);
    ofRect(0, 0, 1, 1);  // the very first pixel
    ofSetColor(0, 0, 255);
    ofRect(300, 100, 20, 10);
    ofSetColor(255, 255, 255);
  });
  const RgbImage frame = GlTestWindow::shared().render(app);
  ASSERT_EQ(frame.width, 640);
  ASSERT_EQ(frame.height, 480);
  EXPECT_EQ(frame.at(0, 0), (RgbImage::Rgb{255, 0, 0}));
  EXPECT_EQ(frame.at(1, 0), grey);
  EXPECT_EQ(frame.at(0, 1), grey);
  const RgbImage::Rgb blue{0, 0, 255};
  EXPECT_EQ(frame.at(300, 100), blue);
  EXPECT_EQ(frame.at(319, 109), blue);
  EXPECT_EQ(frame.at(320, 109), grey);
  EXPECT_EQ(frame.at(319, 110), grey);
  EXPECT_EQ(frame.at(639, 479), grey);
}

TEST(Screen, OutlinesAreClosedLinesThroughTheFourCorners) {
  DrawingApp app([] {
    ofNoFill();
    glLineWidth(1);
    ofSetColor(0, 255, 0);
    ofRect(100, 50, 40, 20);
    ofSetColor(255, 255, 255);
  });
  const RgbImage frame = GlTestWindow::shared().render(app);
  const RgbImage::Rgb green{0, 255, 0};
  // Each edge is lit somewhere along its length; the inside stays clear.
  EXPECT_TRUE(litNear(frame, 120, 50, green));  // top
  EXPECT_TRUE(litNear(frame, 120, 70, green));  // bottom
  EXPECT_TRUE(litNear(frame, 100, 60, green));  // left
  EXPECT_TRUE(litNear(frame, 140, 60, green));  // right
  EXPECT_EQ(frame.at(120, 60), grey);
  EXPECT_EQ(frame.at(120, 47), grey);
  EXPECT_EQ(frame.at(97, 60), grey);
}

TEST(Screen, ATransformOfOneFrameDoesNotCarryIntoTheNext) {
  DrawingApp scaled([] {
    glScalef(2, 2, 1);
    ofFill();
    ofSetColor(255, 0, 0);
    ofRect(10, 10, 10, 10);
    ofSetColor(255, 255, 255);
  });
  RgbImage frame = GlTestWindow::shared().render(scaled);
  EXPECT_EQ(frame.at(20, 20), (RgbImage::Rgb{255, 0, 0}));
  EXPECT_EQ(frame.at(39, 39), (RgbImage::Rgb{255, 0, 0}));
  EXPECT_EQ(frame.at(40, 40), grey);
  frame = GlTestWindow::shared().render(scaled);
  EXPECT_EQ(frame.at(39, 39), (RgbImage::Rgb{255, 0, 0}));
  EXPECT_EQ(frame.at(41, 41), grey);
}

TEST(Screen, BitmapTextIsWrittenInTheDrawingColourFromItsBaselineAtItsOwnSize) {
  // Under the tracker's doubling, "88" at (100, 200) starts at window pixel
  // (200, 400): two glyphs of at most 8 x 13 pixels, unscaled, side by side
  // on that baseline (a glyph may reach a few rows below it).
  DrawingApp app([] {
    glScalef(2, 2, 1);
    ofSetColor(255, 0, 0);
    ofDrawBitmapString("88", 100, 200);
    ofSetColor(255, 255, 255);
  });
  const RgbImage frame = GlTestWindow::shared().render(app);
  const RgbImage::Rgb red{255, 0, 0};
  int inFirst = 0, inSecond = 0, outside = 0;
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      if (frame.at(x, y) != red) continue;
      if (y < 387 || y > 403 || x < 200 || x >= 216) {
        ++outside;
      } else {
        ++(x < 208 ? inFirst : inSecond);
      }
    }
  }
  EXPECT_EQ(outside, 0);
  EXPECT_GT(inFirst, 10);
  EXPECT_EQ(inFirst, inSecond) << "the same glyph twice, 8 pixels apart";
}

}  // namespace
