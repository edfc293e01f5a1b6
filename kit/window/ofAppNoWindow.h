#pragma once

#include <cstdint>

#include "ofAppBaseWindow.h"
#include "ofFrameLimiter.h"

// The frame loop without a window: no display connection and no GL context,
// for a program that runs as a service on a machine without a screen.
//
// It runs what the GLUT window's loop runs, minus the drawing: the setup and
// update hooks once, then frames of draw hook, frame count, frame limiter
// and update hook. The draw hook is called with no GL context: an app made
// for this loop draws nothing there. There is no keyboard, so the program
// ends on SIGINT or SIGTERM: the exit hook, the app deleted, then exit(0).
class ofAppNoWindow : public ofAppBaseWindow {
 public:
  ofAppNoWindow();

  // Remembers w x h as the drawing area's size; opens nothing, so never fails.
  bool setupOpenGL(int w, int h, int screenMode) override;
  // Installs the SIGINT and SIGTERM handlers (ofStopSignals.h).
  void initializeWindow() override;
  void runAppViaInfiniteLoop(ofBaseApp* app) override;

  void setFrameRate(float targetRate) override;
  int32_t getWidth() const override { return width_; }
  int32_t getHeight() const override { return height_; }
  int32_t getFrameNum() const override { return frameCount_; }

 private:
  // The exit hook, the app deleted (its members stop their threads), exit(0).
  [[noreturn]] void endProgram();

  ofMillisClock clock_;
  ofFrameLimiter limiter_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t frameCount_ = 0;
  ofBaseApp* app_ = nullptr;  // owned once handed to runAppViaInfiniteLoop
};
