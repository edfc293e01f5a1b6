#include "CommandLine.h"
#include "ofAppGlutWindow.h"
#include "ofAppRunner.h"
#include "testApp.h"

int main(int argc, char** argv) {
  const Invocation call = parseCommandLine(Program::tracker, {argv + 1, argv + argc});
  if (call.action != Invocation::Action::run) return finishWithoutRunning(Program::tracker, call);

  ofAppGlutWindow window;
  ofSetupOpenGL(&window, 640, 480, OF_WINDOW);
  ofRunApp(new testApp(call.options));
  // Not reached: the program ends through exit() on Escape or a closed window.
  return 0;
}
