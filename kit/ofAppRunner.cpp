/*
 * Forwards the app-level calls to the single window that ofSetupOpenGL stores. Every other call
 * dereferences that pointer without a check, so ofSetupOpenGL must come first.
 */
#include "ofAppRunner.h"

#include "ofAppBaseWindow.h"

namespace {
// The one window the kit drives.
ofAppBaseWindow* window = nullptr;
}  // namespace

void ofSetupOpenGL(ofAppBaseWindow* w, int width, int height, int screenMode) {
  window = w;
  window->setupOpenGL(width, height, screenMode);
}

void ofRunApp(ofBaseApp* app) { window->runAppViaInfiniteLoop(app); }

void ofSetFrameRate(float targetRate) { window->setFrameRate(targetRate); }

int32_t ofGetWidth() { return window->getWidth(); }
int32_t ofGetHeight() { return window->getHeight(); }
int32_t ofGetFrameNum() { return window->getFrameNum(); }
