#pragma once

#include <cstdint>

class ofBaseApp;

enum ofWindowMode {
  OF_WINDOW = 0,
  OF_FULLSCREEN = 1,
};

// A window with a frame loop that drives one application object.
class ofAppBaseWindow {
 public:
  virtual ~ofAppBaseWindow() = default;

  // Creates the window with its GL context current and sets the graphics
  // defaults. w and h in pixels; mode one of ofWindowMode. False when the
  // window cannot be opened (no display); nothing is open then.
  virtual bool setupOpenGL(int w, int h, int screenMode) = 0;
  // Registers the loop's callbacks with the window system.
  virtual void initializeWindow() = 0;
  // Starts the application and runs the loop. Never returns: the program
  // ends through exit(), and the kit's exit handler deletes the app.
  virtual void runAppViaInfiniteLoop(ofBaseApp* app) = 0;

  // Frames per second; 0 turns the limit off.
  virtual void setFrameRate(float targetRate) = 0;
  // The drawing area's current size, pixels.
  virtual int32_t getWidth() const = 0;
  virtual int32_t getHeight() const = 0;
  // The number of completed display passes.
  virtual int32_t getFrameNum() const = 0;
};
