#include "ProcessStart.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "ofStopSignals.h"

namespace {

void openClosedStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor: this one, since those below it are open.
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened != fd && opened >= 0) close(opened);
  }
}

void answerStopSignals() {
  ofEndAtOnceOnStopSignals();
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  sigprocmask(SIG_UNBLOCK, &stops, nullptr);
}

// A reader that went away (a closed pipe, `| head`) makes writes to
// standard output fail, which every writer here ignores or tells; it must
// not end the program.
void ignoreBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

void prepareEarly(int, char**, char**) { prepareProcess(); }

}  // namespace

// The dynamic loader runs this before any library's initializers (those of
// OpenCV and GLUT take their time): from here on a stop is answered. The
// loader's own relocations come first; nothing of the program's can run
// before them.
__attribute__((section(".preinit_array"), used)) static void (*const kPrepareEarly)(int, char**, char**) =
    prepareEarly;

void prepareProcess() {
  openClosedStandardDescriptors();
  answerStopSignals();
  ignoreBrokenPipes();
}
