// The frame loop without a window, run in a child process (it ends the
// process): the hooks in order, no display needed, and SIGTERM or SIGINT
// ending it through the exit hook and the app's deletion with status 0.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "ofAppNoWindow.h"
#include "ofAppRunner.h"
#include "ofBaseApp.h"

namespace {

// Writes one letter per hook to a pipe, and signals its own process during
// the third draw (and again in the exit hook, if `again` is not 0).
class Probe : public ofBaseApp {
 public:
  Probe(int fd, int sig, int again) : fd_(fd), sig_(sig), again_(again) {}
  ~Probe() override { note('x'); }
  void setup() override {
    ofSetFrameRate(30);
    note(ofGetWidth() == 640 && ofGetHeight() == 480 ? 's' : '?');
  }
  void update() override { note('u'); }
  void draw() override {
    note('d');
    if (++draws_ == 3) kill(getpid(), sig_);
  }
  void exit() override {
    note(ofGetFrameNum() == 3 ? 'e' : '?');
    if (again_ != 0) kill(getpid(), again_);
  }

 private:
  void note(char c) { (void)!write(fd_, &c, 1); }
  int fd_, sig_, again_, draws_ = 0;
};

TEST(NoWindowLoop, RunsTheHooksWithoutADisplayAndEndsCleanlyOnASignal) {
  const struct {
    const char* name;
    int sig, again;
    std::string hooks;
    int status;  // exit status, or 128 + the signal that ended it
  } cases[] = {
      // setup, update, then frames of draw and update; the signal in the
      // third draw ends the loop before another update: exit hook, deletion.
      {"SIGTERM", SIGTERM, 0, "sudududex", 0},
      {"SIGINT", SIGINT, 0, "sudududex", 0},
      // A second signal while it is ending is not swallowed.
      {"SIGTERM, then SIGINT", SIGTERM, SIGINT, "sududude", 128 + SIGINT},
      {"SIGINT twice", SIGINT, SIGINT, "sududude", 128 + SIGINT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(fds[0]);
      unsetenv("DISPLAY");
      ofAppNoWindow window;
      ofSetupOpenGL(&window, 640, 480, OF_WINDOW);
      ofRunApp(new Probe(fds[1], c.sig, c.again));
      _exit(99);  // not reached
    }
    close(fds[1]);
    std::string hooks;
    char buffer[64];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) hooks.append(buffer, n);
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), c.status);
    EXPECT_EQ(hooks, c.hooks);
  }
}

}  // namespace
