#include <gtest/gtest.h>

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <cstdlib>
#include <vector>

#include "Xvfb.h"
#include "ofGraphics.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// Mesa's GL driver keeps a few allocations for good when GLUT closes its
// display, and is unloaded with them; the leak checker is told to look away
// from what is allocated on this thread while GL is in use.
struct IgnoreGlDriverLeaks {
#if defined(__SANITIZE_ADDRESS__)
  IgnoreGlDriverLeaks() { __lsan_disable(); }
  ~IgnoreGlDriverLeaks() { __lsan_enable(); }
#endif
};

constexpr int kWidth = 200;
constexpr int kHeight = 150;

struct Rgb {
  int r, g, b;
};

// The back buffer, top row first.
class Frame {
 public:
  Frame() : pixels_(kWidth * kHeight * 3) {
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels_.data());
  }
  Rgb at(int x, int y) const {
    const uint8_t* p = &pixels_[((kHeight - 1 - y) * kWidth + x) * 3];
    return {p[0], p[1], p[2]};
  }

 private:
  std::vector<uint8_t> pixels_;
};

::testing::AssertionResult near(const Rgb& expected, const Rgb& actual) {
  if (std::abs(expected.r - actual.r) <= 2 && std::abs(expected.g - actual.g) <= 2 &&
      std::abs(expected.b - actual.b) <= 2) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "expected (" << expected.r << ", " << expected.g << ", "
                                       << expected.b << "), got (" << actual.r << ", "
                                       << actual.g << ", " << actual.b << ")";
}

// The boxes are outlined, shifted by (x, y), in magenta at alpha 100 over
// what was there; the drawing style and the matrix are left as they were.
TEST(ofDrawRegions, OutlinesTheBoxes) {
  testsupport::Xvfb xvfb(640, 480);
  xvfb.exportDisplay();
  [[maybe_unused]] const IgnoreGlDriverLeaks ignoreGlDriverLeaks;
  int argc = 1;
  char program[] = "draw_regions_test";
  char* argv[] = {program, nullptr};
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE);
  glutInitWindowSize(kWidth, kHeight);
  const int window = glutCreateWindow("");

  // Window pixels, origin top-left, y down, as the kit sets up a frame.
  glViewport(0, 0, kWidth, kHeight);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, kWidth, kHeight, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);

  // Half-pixel shifts put the outlines on pixel centres.
  ofDrawRegions({{20, 30, 50, 40}, {100, 60, 30, 30}}, 10.5f, 5.5f);
  const Frame frame;

  // Magenta (255, 0, 200) at alpha 100/255 over black.
  const Rgb outline = {100, 0, 78};
  const Rgb background = {0, 0, 0};
  EXPECT_TRUE(near(outline, frame.at(30, 55)));   // first box: left edge
  EXPECT_TRUE(near(outline, frame.at(80, 55)));   // right
  EXPECT_TRUE(near(outline, frame.at(55, 35)));   // top
  EXPECT_TRUE(near(outline, frame.at(55, 75)));   // bottom
  EXPECT_TRUE(near(outline, frame.at(110, 80)));  // second box: left edge
  EXPECT_TRUE(near(outline, frame.at(140, 80)));  // right
  EXPECT_TRUE(near(background, frame.at(55, 55)));   // outlines only
  EXPECT_TRUE(near(background, frame.at(20, 55)));   // not at the unshifted place
  EXPECT_TRUE(near(background, frame.at(125, 80)));

  EXPECT_TRUE(ofGetFill());
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  GLfloat color[4];
  glGetFloatv(GL_CURRENT_COLOR, color);
  EXPECT_EQ(1.0f, color[0]);
  EXPECT_EQ(1.0f, color[1]);
  EXPECT_EQ(1.0f, color[2]);
  EXPECT_EQ(1.0f, color[3]);
  GLfloat modelView[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
  EXPECT_EQ(0.0f, modelView[12]);  // translation undone
  EXPECT_EQ(0.0f, modelView[13]);

  glutDestroyWindow(window);
  // Closes GLUT's display connection while the server is still there.
  glutExit();
}

}  // namespace
