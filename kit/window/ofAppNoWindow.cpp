/*
 * Drives an app with no display. setupOpenGL only records the size. runAppViaInfiniteLoop takes
 * ownership of the app and repeats draw, frame count, pacing and update until a stop signal is
 * seen. endProgram then runs the exit hook, deletes the app and exits.
 */
#include "ofAppNoWindow.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "ofBaseApp.h"
#include "ofStopSignals.h"

namespace {
void sleepMillis(int32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
}  // namespace

ofAppNoWindow::ofAppNoWindow() : limiter_([this] { return clock_.elapsed(); }, sleepMillis) {}

bool ofAppNoWindow::setupOpenGL(int w, int h, int) {
  width_ = w;
  height_ = h;
  return true;
}

void ofAppNoWindow::initializeWindow() { ofWatchStopSignals(); }

void ofAppNoWindow::runAppViaInfiniteLoop(ofBaseApp* app) {
  app_ = app;
  initializeWindow();
  clock_.resetOrigin();
  app_->setup();
  app_->update();
  while (!ofStopRequested()) {
    app_->draw();
    ++frameCount_;
    limiter_.pace(frameCount_);
    // A signal caught while pacing skips the update, so the loop ends right after a draw.
    if (!ofStopRequested()) app_->update();
  }
  endProgram();
}

void ofAppNoWindow::setFrameRate(float targetRate) { limiter_.setFrameRate(targetRate); }

void ofAppNoWindow::endProgram() {
  ofBaseApp* const app = app_;
  app_ = nullptr;
  app->exit();
  delete app;
  std::exit(0);
}
