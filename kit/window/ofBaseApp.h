#pragma once

#include <cstdint>

// The base of an application driven by the kit's frame loop. The loop calls
// the hooks on its own thread, one at a time; every hook does nothing unless
// the application overrides it. The hooks are declared in the order the loop
// knows them by.
class ofBaseApp {
 public:
  virtual ~ofBaseApp() = default;

  // Once, before the loop starts.
  virtual void setup() {}
  // Once right after setup, then once per idle pass (before each draw).
  virtual void update() {}
  // Once per display pass, with the drawing area cleared and the pixel
  // projection in force (origin top-left, y down, one unit per pixel).
  virtual void draw() {}
  // Called by the kit's exit handler just before the object is deleted.
  virtual void exit() {}

  // The drawing area's new size, in pixels.
  virtual void windowResized(int /*w*/, int /*h*/) {}

  // Key codes: characters 0-255; keys without a character (arrows, function
  // keys) arrive as the window system's special-key code + 256.
  virtual void keyPressed(int /*key*/) {}
  virtual void keyReleased(int /*key*/) {}

  // Window pixel coordinates; buttons as the window system numbers them.
  virtual void mouseMoved(int /*x*/, int /*y*/) {}
  virtual void mouseDragged(int /*x*/, int /*y*/, int /*button*/) {}
  virtual void mousePressed(int /*x*/, int /*y*/, int /*button*/) {}
  virtual void mouseReleased(int /*x*/, int /*y*/, int /*button*/) {}
  // Right after the mouseReleased hook above.
  virtual void mouseReleased() {}

  // Sound hooks; this kit opens no sound stream, so they are never called.
  virtual void audioReceived(float* /*input*/, int /*bufferSize*/, int /*nChannels*/) {}
  virtual void audioRequested(float* /*output*/, int /*bufferSize*/, int /*nChannels*/) {}

  // The pointer position of the last delivered mouse event, window pixels.
  int32_t mouseX = 0;
  int32_t mouseY = 0;
};
