#pragma once

#include <array>
#include <cstdint>

#include "ofAppBaseWindow.h"
#include "ofFrameLimiter.h"

// The window and frame loop over GLUT (freeglut). There is one per process:
// GLUT calls back into static functions, which reach the instance made the
// process's window by setupOpenGL.
//
// A frame is an idle pass (limiter, update hook, redraw request) followed by
// a display pass (first-pass resize, viewport, clear, screen set-up, draw
// hook, swap, frame count). While nobody can see the window (unmapped,
// minimised, covered) the window system holds the display pass back; the
// idle pass then draws the frame itself, unshown, so that the draw hook
// keeps its rate. The program ends on Escape or a close request
// from the window manager: the app's exit hook is called and the app deleted
// (which stops whatever threads it owns), then exit(0). Should exit() be
// reached another way, the at-exit handler does the same; either way it
// happens exactly once.
class ofAppGlutWindow : public ofAppBaseWindow {
 public:
  ofAppGlutWindow();
  // Uses `clock` and `sleeper` for frame pacing in place of the system's.
  ofAppGlutWindow(ofFrameLimiter::Clock clock, ofFrameLimiter::Sleeper sleeper);

  // Opens the window. False, with nothing opened, when there is no X display
  // to open (DISPLAY unset, or no server there).
  bool setupOpenGL(int w, int h, int screenMode) override;
  void initializeWindow() override;
  void runAppViaInfiniteLoop(ofBaseApp* app) override;

  void setFrameRate(float targetRate) override;
  int32_t getWidth() const override { return width_; }
  int32_t getHeight() const override { return height_; }
  int32_t getFrameNum() const override { return frameCount_; }

  // The drawing of one display pass, without the buffer swap: viewport (at
  // least one pixel high), clear to the background colour, screen set-up,
  // then the app's draw hook. The display pass calls it; so can a caller that
  // reads the frame back from the back buffer.
  void drawFrame(ofBaseApp& app);

 private:
  // Also ends the program as Escape does once SIGINT or SIGTERM arrived.
  static void onIdle();
  static void onDisplay();
  static void onReshape(int w, int h);
  static void onKeyDown(unsigned char key, int x, int y);
  static void onKeyUp(unsigned char key, int x, int y);
  static void onSpecialKeyDown(int key, int x, int y);
  static void onSpecialKeyUp(int key, int x, int y);
  static void onMouseButton(int button, int state, int x, int y);
  static void onMouseDrag(int x, int y);
  static void onMouseMove(int x, int y);
  static void onClose();
  static void onProgramExit();

  // Tears the app down, then exit(0), unless the program is already on its
  // way out. The one way the program ends on request.
  static void endProgram();
  // The app's exit hook, then delete it; nothing once done.
  static void tearDownApp();

  bool mouseEventsAllowed() const { return frameCount_ > 0; }
  // A display pass's drawing and frame count, without the swap.
  void drawUnshownFrame();

  ofMillisClock clock_;
  ofFrameLimiter limiter_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t requestedWidth_ = 0;
  int32_t requestedHeight_ = 0;
  int32_t windowMode_ = OF_WINDOW;
  bool pendingModeChange_ = false;
  int32_t frameCount_ = 0;
  int lastButton_ = 0;
  std::array<float, 4> background_{};
  ofBaseApp* app_ = nullptr;  // owned once handed to runAppViaInfiniteLoop
  bool exiting_ = false;
  // A redisplay was requested and no display pass has come since.
  bool displayPending_ = false;
};
