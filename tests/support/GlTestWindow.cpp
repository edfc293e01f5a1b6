/*
 * Draws an app into the shared GLUT window on a private Xvfb and reads the back buffer back as an
 * RGB image, top row first.
 */
#include "GlTestWindow.h"

#include <GL/gl.h>

#include <algorithm>

#include "ofAppRunner.h"
#include "ofBaseApp.h"

namespace testsupport {

GlTestWindow::GlTestWindow() {
  // The display is exported before ofSetupOpenGL, which opens the window.
  xvfb_.exportDisplay();
  ofSetupOpenGL(&window_, 640, 480, OF_WINDOW);
}

GlTestWindow& GlTestWindow::shared() {
  // Never destroyed: GLUT keeps the window until the process ends.
  static GlTestWindow* const instance = new GlTestWindow();
  return *instance;
}

RgbImage GlTestWindow::render(ofBaseApp& app) {
  window_.drawFrame(app);
  return readBack();
}

RgbImage GlTestWindow::readBack() {
  // glFinish waits until all drawing is done before the pixels are read.
  glFinish();
  RgbImage image;
  image.width = window_.getWidth();
  image.height = window_.getHeight();
  std::vector<uint8_t> bottomUp(static_cast<size_t>(image.width) * image.height * 3);
  // Alignment 1 keeps rows packed at width x 3 bytes, even when that is not a multiple of 4.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, image.width, image.height, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
  image.pixels.resize(bottomUp.size());
  const size_t row = static_cast<size_t>(image.width) * 3;
  // glReadPixels returns the bottom row first, so rows are copied in reverse: source row height -
  // 1 becomes row 0.
  for (int y = 0; y < image.height; ++y) {
    std::copy_n(&bottomUp[(image.height - 1 - y) * row], row, &image.pixels[y * row]);
  }
  return image;
}

}  // namespace testsupport
