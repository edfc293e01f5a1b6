/*
 * Forwards the free functions to the window given to ofSetupOpenGL, which is recorded only when it
 * opens.
 */
#include "ofAppRunner.h"

#include "ofAppBaseWindow.h"

namespace {
// The one window the kit drives.
ofAppBaseWindow* window = nullptr;
}  // namespace

bool ofSetupOpenGL(ofAppBaseWindow* w, int width, int height, int screenMode) {
  if (!w->setupOpenGL(width, height, screenMode)) return false;
  window = w;
  return true;
}

// Needs a successful ofSetupOpenGL first, because window stays null until then.
void ofRunApp(ofBaseApp* app) { window->runAppViaInfiniteLoop(app); }

void ofSetFrameRate(float targetRate) {
  if (window) window->setFrameRate(targetRate);
}

int32_t ofGetWidth() { return window ? window->getWidth() : 0; }
int32_t ofGetHeight() { return window ? window->getHeight() : 0; }
int32_t ofGetFrameNum() { return window ? window->getFrameNum() : 0; }
