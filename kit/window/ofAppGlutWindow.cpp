#include "ofAppGlutWindow.h"

#include <GL/freeglut.h>
#include <X11/Xlib.h>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "ofBaseApp.h"
#include "ofGraphics.h"
#include "ofStopSignals.h"

namespace {

// GLUT has no user pointer on its callbacks: this is the one window the kit drives.
ofAppGlutWindow* window = nullptr;

// Keys without a character code reach the app with this bit set.
constexpr int specialKeyOffset = 256;
constexpr int escapeKey = 27;

void sleepMillis(int32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A connection to the X display, held while GLUT makes its own. It tells
// whether a display can be opened at all (GLUT would otherwise print a bare
// "failed to open display" of its own and exit), and it must outlive that
// check: an X server whose only client it was resets when it closes (a
// plain Xvfb, as xvfb-run starts it, does), and GLUT, connecting during the
// reset, would fail.
class DisplayHold {
 public:
  DisplayHold() : display_(XOpenDisplay(nullptr)) {}
  ~DisplayHold() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  DisplayHold(const DisplayHold&) = delete;
  DisplayHold& operator=(const DisplayHold&) = delete;

  bool isOpen() const { return display_ != nullptr; }

 private:
  Display* const display_;
};

}  // namespace

ofAppGlutWindow::ofAppGlutWindow()
    : limiter_([this] { return clock_.elapsed(); }, sleepMillis) {}

ofAppGlutWindow::ofAppGlutWindow(ofFrameLimiter::Clock clock, ofFrameLimiter::Sleeper sleeper)
    : limiter_(std::move(clock), std::move(sleeper)) {}

bool ofAppGlutWindow::setupOpenGL(int w, int h, int screenMode) {
  // Held until GLUT's window exists, below.
  const DisplayHold hold;
  if (!hold.isOpen()) return false;
  window = this;
  // The program's own command line is not GLUT's business.
  int argc = 1;
  char name[] = "facetracker";
  char* argv[] = {name, nullptr};
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_RGBA | GLUT_DOUBLE | GLUT_ALPHA | GLUT_DEPTH);

  windowMode_ = screenMode;
  pendingModeChange_ = true;
  glutInitWindowSize(w, h);
  glutCreateWindow("");

  // Graphics defaults.
  glEnableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  glDisable(GL_LINE_SMOOTH);
  ofEnableAlphaBlending();
  background_ = {200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 1.0f};
  ofSetColor(255, 255, 255, 255);

  requestedWidth_ = glutGet(GLUT_WINDOW_WIDTH);
  requestedHeight_ = glutGet(GLUT_WINDOW_HEIGHT);
  width_ = requestedWidth_;
  height_ = requestedHeight_;
  return true;
}

void ofAppGlutWindow::initializeWindow() {
  glutMouseFunc(onMouseButton);
  glutMotionFunc(onMouseDrag);
  glutPassiveMotionFunc(onMouseMove);
  glutIdleFunc(onIdle);
  glutDisplayFunc(onDisplay);
  glutKeyboardFunc(onKeyDown);
  glutKeyboardUpFunc(onKeyUp);
  glutSpecialFunc(onSpecialKeyDown);
  glutSpecialUpFunc(onSpecialKeyUp);
  glutReshapeFunc(onReshape);
  // A window manager's close request (WM_DELETE_WINDOW) ends the program the
  // same way as Escape.
  glutCloseFunc(onClose);
  // SIGINT and SIGTERM end it the same way too, from the next idle pass.
  ofWatchStopSignals();
}

void ofAppGlutWindow::runAppViaInfiniteLoop(ofBaseApp* app) {
  app_ = app;
  app_->mouseX = 0;
  app_->mouseY = 0;
  std::atexit(onProgramExit);
  initializeWindow();
  clock_.resetOrigin();
  app_->setup();
  app_->update();
  glutMainLoop();
  // glutMainLoop does not return while GLUT_ACTION_EXIT is in force.
  std::exit(0);
}

void ofAppGlutWindow::setFrameRate(float targetRate) { limiter_.setFrameRate(targetRate); }

void ofAppGlutWindow::drawFrame(ofBaseApp& app) {
  glViewport(0, 0, width_, height_ > 0 ? height_ : 1);
  glClearColor(background_[0], background_[1], background_[2], background_[3]);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  ofSetupScreen(width_, height_);
  app.draw();
}

void ofAppGlutWindow::onIdle() {
  if (ofStopRequested()) endProgram();
  ofAppGlutWindow& w = *window;
  w.limiter_.pace(w.frameCount_);
  w.app_->update();
  // The window system skips the display pass of a window nobody can see
  // (unmapped, minimised, wholly covered), and with it the draw hook, which
  // may do more than draw (the tracker sends its report there). A redisplay
  // still pending from the last idle pass means the window is unseen: the
  // frame is drawn here instead, never shown.
  if (w.displayPending_) w.drawUnshownFrame();
  w.displayPending_ = true;
  glutPostRedisplay();
}

void ofAppGlutWindow::drawUnshownFrame() {
  drawFrame(*app_);
  ++frameCount_;
}

void ofAppGlutWindow::onDisplay() {
  ofAppGlutWindow& w = *window;
  if (w.pendingModeChange_) {
    if (w.windowMode_ == OF_FULLSCREEN) {
      glutFullScreen();
    } else {
      glutReshapeWindow(w.requestedWidth_, w.requestedHeight_);
    }
    w.pendingModeChange_ = false;
  }
  w.drawFrame(*w.app_);
  glutSwapBuffers();
  ++w.frameCount_;
  w.displayPending_ = false;
}

void ofAppGlutWindow::onReshape(int w, int h) {
  window->width_ = w;
  window->height_ = h;
  if (window->app_) window->app_->windowResized(w, h);
}

void ofAppGlutWindow::onKeyDown(unsigned char key, int, int) {
  window->app_->keyPressed(key);
  if (key == escapeKey) endProgram();
}

void ofAppGlutWindow::onKeyUp(unsigned char key, int, int) { window->app_->keyReleased(key); }

void ofAppGlutWindow::onSpecialKeyDown(int key, int, int) {
  window->app_->keyPressed(key + specialKeyOffset);
}

void ofAppGlutWindow::onSpecialKeyUp(int key, int, int) {
  window->app_->keyReleased(key + specialKeyOffset);
}

void ofAppGlutWindow::onMouseButton(int button, int state, int x, int y) {
  ofAppGlutWindow& w = *window;
  if (!w.mouseEventsAllowed()) return;
  w.app_->mouseX = x;
  w.app_->mouseY = y;
  if (state == GLUT_DOWN) {
    w.app_->mousePressed(x, y, button);
  } else {
    w.app_->mouseReleased(x, y, button);
    w.app_->mouseReleased();
  }
  w.lastButton_ = button;
}

void ofAppGlutWindow::onMouseDrag(int x, int y) {
  ofAppGlutWindow& w = *window;
  if (!w.mouseEventsAllowed()) return;
  w.app_->mouseX = x;
  w.app_->mouseY = y;
  w.app_->mouseDragged(x, y, w.lastButton_);
}

void ofAppGlutWindow::onMouseMove(int x, int y) {
  ofAppGlutWindow& w = *window;
  if (!w.mouseEventsAllowed()) return;
  w.app_->mouseX = x;
  w.app_->mouseY = y;
  w.app_->mouseMoved(x, y);
}

void ofAppGlutWindow::onClose() { endProgram(); }

void ofAppGlutWindow::endProgram() {
  // freeglut destroys its windows from its own at-exit clean-up, which calls
  // the close callback again while exit() is running: exit() must not be
  // entered twice.
  if (window->exiting_) return;
  window->exiting_ = true;
  // The app's threads (a camera's capture thread) must stop before exit()
  // starts destroying the statics they may be using (OpenCV's codec
  // registry while a JPEG frame is decoded).
  tearDownApp();
  std::exit(0);
}

void ofAppGlutWindow::onProgramExit() {
  window->exiting_ = true;
  tearDownApp();
}

void ofAppGlutWindow::tearDownApp() {
  ofAppGlutWindow& w = *window;
  ofBaseApp* const app = w.app_;
  if (!app) return;
  w.app_ = nullptr;
  app->exit();
  delete app;
}
