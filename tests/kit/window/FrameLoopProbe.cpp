// A program on the kit's real window and frame loop whose application logs
// every hook it receives, one line each, on standard output. The frame loop
// tests start it under Xvfb, drive it from outside and read the log.
//
// It draws a fixed picture: a red 100 x 50 block at (10, 20), a green 40 x 30
// block at (600, 450) and nothing else, so the grey background shows
// everywhere around them.
//
// With --hold-in-setup its setup hook logs "holding" and waits (at most a
// minute) for SIGUSR1 before it returns, so that a test can queue input
// before the first frame.
#include <GL/gl.h>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "ofAppGlutWindow.h"
#include "ofAppRunner.h"
#include "ofBaseApp.h"
#include "ofGraphics.h"

namespace {

void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logLine(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::putchar('\n');
  std::fflush(stdout);
}

// Made while the loop runs, as a library's lazily created registry is (OpenCV
// makes its codec registry on first use): exit() destroys it before the
// at-exit handlers registered earlier run.
struct RunTimeStatic {
  ~RunTimeStatic() { logLine("run-time static destroyed"); }
};

// SIGUSR1 stays blocked in every thread (it is blocked before any starts), so
// it waits as pending until setup takes it.
sigset_t releaseSignal() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGUSR1);
  return set;
}

class ProbeApp : public ofBaseApp {
 public:
  explicit ProbeApp(bool holdInSetup) : holdInSetup_(holdInSetup) {}
  ~ProbeApp() override { logLine("destructor"); }

  void setup() override {
    logLine("setup");
    ofSetFrameRate(30);
    if (holdInSetup_) {
      logLine("holding");
      const sigset_t release = releaseSignal();
      const timespec atMost{60, 0};
      if (sigtimedwait(&release, nullptr, &atMost) != SIGUSR1) logLine("hold timed out");
    }
  }
  void update() override {
    if (updates_++ == 0) {
      logLine("update");
      static const RunTimeStatic registry;
      (void)registry;
    }
  }
  void draw() override {
    if (ofGetFrameNum() == 0) logLine("first draw mouse %d %d", mouseX, mouseY);
    ofFill();
    ofSetColor(255, 0, 0);
    ofRect(10, 20, 100, 50);
    ofSetColor(0, 255, 0);
    ofRect(600, 450, 40, 30);
    ofSetColor(255, 255, 255);
    if (ofGetFrameNum() == 30) logLine("frame 30");
  }
  void exit() override { logLine("exit"); }
  void windowResized(int w, int h) override { logLine("windowResized %d %d", w, h); }
  void keyPressed(int key) override { logLine("keyPressed %d", key); }
  void keyReleased(int key) override { logLine("keyReleased %d", key); }
  void mousePressed(int x, int y, int button) override {
    logLine("mousePressed %d %d %d", x, y, button);
  }
  void mouseReleased(int x, int y, int button) override {
    logLine("mouseReleased %d %d %d", x, y, button);
  }
  void mouseReleased() override { logLine("mouseReleased"); }

 private:
  const bool holdInSetup_;
  int updates_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const sigset_t release = releaseSignal();
  pthread_sigmask(SIG_BLOCK, &release, nullptr);
  const bool holdInSetup = argc > 1 && std::strcmp(argv[1], "--hold-in-setup") == 0;
  ofAppGlutWindow window;
  ofSetupOpenGL(&window, 640, 480, OF_WINDOW);
  ofRunApp(new ProbeApp(holdInSetup));
  return 0;
}
