#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "OscDestination.h"
#include "ofxOscGroup.h"
#include "ofxOscMessage.h"
#include "ofxOscSender.h"

// Where a report goes: one OSC sender per destination, in the order given.
// A destination that cannot be opened at start (no route to it yet: a
// service started at boot, before the network) is tried again every
// retryInterval, and goes on receiving once it opens; the others receive
// meanwhile. Nothing is printed: what failed and what opened late come back
// to the caller, who tells the user.
class ReportChannels {
 public:
  using Clock = std::chrono::steady_clock;

  // A destination that could not be opened, and why (one line: "unable to
  // connect udp socket").
  struct Failure {
    OscDestination destination;
    ofFailure failure;
  };

  explicit ReportChannels(std::vector<OscDestination> destinations,
                          Clock::duration retryInterval = std::chrono::seconds(2));

  // Opens every destination; returns those that cannot be opened.
  std::vector<Failure> open(Clock::time_point now = Clock::now());
  // Tries again those that could not be opened, if retryInterval has passed
  // since the last try; returns those that opened now.
  std::vector<OscDestination> retry(Clock::time_point now = Clock::now());

  // Each open destination gets its own datagram, in order.
  void send(const ofxOscMessage& message);
  void send(const ofxOscGroup& bundle);

  size_t openCount() const;

 private:
  // Whether the destination at `index` could not be opened, and why.
  ofFailure openOne(size_t index);

  const std::vector<OscDestination> destinations_;
  const Clock::duration retryInterval_;
  std::vector<ofxOscSender> senders_;  // one per destination, closed where it is not open
  Clock::time_point lastTry_{};
};
