#include "ofStopSignals.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

// Written by the handler, read by the frame loop: the only type the
// language promises a handler may store to.
volatile std::sig_atomic_t stopRequested = 0;

void install(int signalNumber, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signalNumber, &action, nullptr);  // async-signal-safe
}

void onStopSignal(int) {
  const int savedErrno = errno;
  stopRequested = 1;
  // Answered once: a second signal of either kind takes the default action.
  install(SIGINT, SIG_DFL, 0);
  install(SIGTERM, SIG_DFL, 0);
  errno = savedErrno;
}

// Nothing to close yet: no flush, no handlers of the program's, just gone.
void onStopSignalWhileStarting(int) { _exit(0); }

}  // namespace

void ofEndAtOnceOnStopSignals() {
  install(SIGINT, onStopSignalWhileStarting, 0);
  install(SIGTERM, onStopSignalWhileStarting, 0);
}

void ofWatchStopSignals() {
  // Restarted calls keep the loop's sleeps and the camera's reads whole.
  install(SIGINT, onStopSignal, SA_RESTART);
  install(SIGTERM, onStopSignal, SA_RESTART);
}

bool ofStopRequested() { return stopRequested != 0; }
