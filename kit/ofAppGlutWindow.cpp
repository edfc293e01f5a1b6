#include "ofAppGlutWindow.h"

#include <GL/freeglut.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "ofBaseApp.h"
#include "ofGraphics.h"
#include "ofLog.h"
#include "ofStopSignals.h"

namespace {

// GLUT has no user pointer on its callbacks: this is the one window the kit drives.
ofAppGlutWindow* window = nullptr;

// Keys without a character code reach the app with this bit set.
constexpr int specialKeyOffset = 256;
constexpr int escapeKey = 27;

void sleepMillis(int32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// One argument as a shell would need it typed: quoted unless it is plain.
std::string shellQuoted(const std::string& arg) {
  const bool plain = !arg.empty() && arg.find_first_not_of(
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_./:%+=,@-") == std::string::npos;
  if (plain) return arg;
  std::string quoted = "'";
  for (const char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The running program's command line as the user typed it (/proc/self/cmdline).
std::string commandLine() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), {});
  std::string line;
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find('\0', start), text.size());
    if (!line.empty()) line += ' ';
    line += shellQuoted(text.substr(start, end - start));
    start = end + 1;
  }
  return line.empty() ? program_invocation_name : line;
}

// GLUT meets a missing X display with a bare "failed to open display ''" and
// exit status 1. Say instead, in one line, how to run the program without one,
// and end with the same status before GLUT starts.
void requireDisplay() {
  if (Display* display = XOpenDisplay(nullptr)) {
    XCloseDisplay(display);
    return;
  }
  const char* name = std::getenv("DISPLAY");
  const std::string problem = name && *name ? "cannot open display " + shellQuoted(name) : "no display";
  std::fprintf(stderr, "%s: %s: run it under a virtual X server: xvfb-run -a %s\n",
               program_invocation_short_name, problem.c_str(), commandLine().c_str());
  std::exit(1);
}

}  // namespace

ofAppGlutWindow::ofAppGlutWindow()
    : limiter_([this] { return clock_.elapsed(); }, sleepMillis) {}

ofAppGlutWindow::ofAppGlutWindow(ofFrameLimiter::Clock clock, ofFrameLimiter::Sleeper sleeper)
    : limiter_(std::move(clock), std::move(sleeper)) {}

void ofAppGlutWindow::setupOpenGL(int w, int h, int screenMode) {
  requireDisplay();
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
  window->limiter_.pace(window->frameCount_);
  window->app_->update();
  glutPostRedisplay();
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
}

void ofAppGlutWindow::onReshape(int w, int h) {
  window->width_ = w;
  window->height_ = h;
  if (window->app_) window->app_->windowResized(w, h);
}

void ofAppGlutWindow::onKeyDown(unsigned char key, int, int) {
  window->app_->keyPressed(key);
  if (key == escapeKey) {
    ofLog(OF_LOG_VERBOSE, "GLUT OF app is being terminated!");
    endProgram();
  }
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
