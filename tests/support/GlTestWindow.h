#pragma once

#include <memory>

#include "XWindow.h"
#include "Xvfb.h"
#include "ofAppGlutWindow.h"

class ofBaseApp;

namespace testsupport {

// The kit's real 640 x 480 window on a private Xvfb, for tests that draw in
// this process. GLUT can be initialised once per process, so a test binary
// makes one of these and keeps it (see shared()).
class GlTestWindow {
 public:
  GlTestWindow();

  // The one window of this test process, made on first use.
  static GlTestWindow& shared();

  ofAppGlutWindow& window() { return window_; }

  // One display pass's drawing for `app` (viewport, clear, screen set-up,
  // draw hook), read back from the back buffer before any swap, top row first.
  RgbImage render(ofBaseApp& app);
  // The back buffer as it stands.
  RgbImage readBack();

 private:
  Xvfb xvfb_;
  ofAppGlutWindow window_;
};

}  // namespace testsupport
