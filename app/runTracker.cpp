#include "runTracker.h"

#include <cstdlib>

#include "ofAppGlutWindow.h"
#include "ofAppNoWindow.h"
#include "ofAppRunner.h"
#include "testApp.h"

namespace {

// The window lives in this frame, which the program never leaves: exit()
// ends it from inside the loop.
[[noreturn]] void run(ofAppBaseWindow& window, testApp* app) {
  ofSetupOpenGL(&window, 640, 480, OF_WINDOW);
  ofRunApp(app);
  std::exit(0);
}

}  // namespace

void runTracker(testApp* app) {
  if (app->options.noWindow) {
    ofAppNoWindow window;
    run(window, app);
  }
  ofAppGlutWindow window;
  run(window, app);
}
