// A camera picture as the tracker draws it: an RGB texture at twice its size,
// tinted by the current colour, and the area filled with that colour when
// there is no picture.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <cstdint>
#include <utility>
#include <vector>

#include "GlTestWindow.h"
#include "ofBaseApp.h"
#include "ofGraphics.h"
#include "ofTexture.h"

using testsupport::RgbImage;

namespace {

// A 320 x 240 RGB picture, top row first: left half red, right half blue,
// top-left quarter green to show which way up it is.
std::vector<uint8_t> quarters() {
  std::vector<uint8_t> rgb(320 * 240 * 3);
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 320; ++x) {
      uint8_t* p = &rgb[(y * 320 + x) * 3];
      const bool green = x < 160 && y < 120;
      const bool blue = x >= 160;
      p[0] = !green && !blue ? 255 : 0;
      p[1] = green ? 255 : 0;
      p[2] = blue ? 255 : 0;
    }
  }
  return rgb;
}

// Draws the texture at (0, 0), scaled by 2 as the tracker does, in a colour.
class PictureDrawing : public ofBaseApp {
 public:
  PictureDrawing(const ofTexture& picture, int r, int g, int b) : picture_(picture), r_(r), g_(g), b_(b) {}
  void draw() override {
    glScalef(2, 2, 1);
    ofSetColor(r_, g_, b_);
    picture_.draw(0, 0, 320, 240);
    ofSetColor(255, 255, 255);
  }

 private:
  const ofTexture& picture_;
  int r_, g_, b_;
};

TEST(Texture, ThePictureFillsTheWindowTheRightWayUpTintedByTheCurrentColour) {
  auto& window = testsupport::GlTestWindow::shared();
  ofTexture picture;
  picture.allocate(320, 240);
  picture.loadData(quarters().data(), 320, 240);

  PictureDrawing white(picture, 255, 255, 255);
  RgbImage shot = window.render(white);
  EXPECT_EQ(shot.at(100, 100), (RgbImage::Rgb{0, 255, 0}));
  EXPECT_EQ(shot.at(100, 400), (RgbImage::Rgb{255, 0, 0}));
  EXPECT_EQ(shot.at(500, 100), (RgbImage::Rgb{0, 0, 255}));
  EXPECT_EQ(shot.at(639, 479), (RgbImage::Rgb{0, 0, 255}));

  PictureDrawing tinted(picture, 255, 0, 255);
  shot = window.render(tinted);
  EXPECT_EQ(shot.at(100, 100), (RgbImage::Rgb{0, 0, 0}));
  EXPECT_EQ(shot.at(100, 400), (RgbImage::Rgb{255, 0, 0}));
}

TEST(Texture, WithoutAPictureItsAreaIsFilledWithTheCurrentColour) {
  auto& window = testsupport::GlTestWindow::shared();
  const ofTexture none;
  PictureDrawing app(none, 255, 255, 255);
  const RgbImage shot = window.render(app);
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {320, 240}, {639, 479}}) {
    EXPECT_EQ(shot.at(x, y), (RgbImage::Rgb{255, 255, 255})) << x << "," << y;
  }
}

}  // namespace
