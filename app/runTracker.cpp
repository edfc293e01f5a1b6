#include "runTracker.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "Console.h"
#include "ofAppGlutWindow.h"
#include "ofAppNoWindow.h"
#include "ofAppRunner.h"
#include "testApp.h"

namespace {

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

// Without a display GLUT would say only "failed to open display ''": say
// instead, in one line, how to run the program without one.
[[noreturn]] void endForWantOfADisplay() {
  const char* name = std::getenv("DISPLAY");
  const std::string problem = name && *name ? "cannot open display " + shellQuoted(name) : "no display";
  say(Channel::startUp, std::string(program_invocation_short_name) + ": " + problem +
                            ": run it under a virtual X server: xvfb-run -a " + commandLine());
  std::exit(1);
}

// The window lives in this frame, which the program never leaves: exit()
// ends it from inside the loop.
// Until the loop watches for stop signals, a stop ends the program at once
// (ProcessStart.h).
[[noreturn]] void run(ofAppBaseWindow& window, testApp* app) {
  if (!ofSetupOpenGL(&window, 640, 480, OF_WINDOW)) {
    delete app;
    endForWantOfADisplay();
  }
  ofRunApp(app);
  std::exit(0);
}

}  // namespace

void runTracker(testApp* app) {
  if (app->options().noWindow) {
    ofAppNoWindow window;
    run(window, app);
  }
  ofAppGlutWindow window;
  run(window, app);
}
