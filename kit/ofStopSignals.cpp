#include "ofStopSignals.h"

#include <csignal>

namespace {

// Written by the handler, read by the frame loop: the only type the
// language promises a handler may store to.
volatile std::sig_atomic_t stopRequested = 0;

void onStopSignal(int) { stopRequested = 1; }

void watch(int signalNumber) {
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  // Restarted calls keep the loop's sleeps and the camera's reads whole; the
  // handler goes after one use, so a second signal is not ignored.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  sigaction(signalNumber, &action, nullptr);
}

}  // namespace

void ofWatchStopSignals() {
  watch(SIGINT);
  watch(SIGTERM);
}

bool ofStopRequested() { return stopRequested != 0; }
