#include "ofAppGlutWindow.h"
#include "ofAppRunner.h"
#include "testApp.h"

int main() {
  ofAppGlutWindow window;
  ofSetupOpenGL(&window, 640, 480, OF_WINDOW);
  ofRunApp(new testApp());
  // Not reached: the program ends through exit() on Escape or a closed window.
  return 0;
}
