#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "TrackerOptions.h"
#include "ofxOscGroup.h"
#include "ofxOscMessage.h"
#include "ofxOscSender.h"

// Where a report goes: one OSC sender per destination, in the order given.
// A destination that cannot be opened at start (no route to it yet: a
// service started at boot, before the network) is tried again every
// retryInterval, and goes on receiving once it opens; the others receive
// meanwhile. Each failure and each late opening is told in one log line,
// naming the report ("the face report", "TUIO").
class ReportChannels {
 public:
  using Clock = std::chrono::steady_clock;

  ReportChannels(std::vector<ReportDestination> destinations, std::string report,
                 Clock::duration retryInterval = std::chrono::seconds(2));

  // Opens every destination: "OF_ERROR: cannot send REPORT to HOST:PORT:
  // why" for each that cannot be opened.
  void open(Clock::time_point now = Clock::now());
  // Tries again those that could not be opened, if retryInterval has passed
  // since the last try: "OF_WARNING: REPORT goes to HOST:PORT now" for each
  // that opens.
  void retry(Clock::time_point now = Clock::now());

  // Each open destination gets its own datagram, in order.
  void send(const ofxOscMessage& message);
  void send(const ofxOscGroup& bundle);

  size_t openCount() const;

 private:
  // Throws what ofxOscSender::openTarget throws.
  void openOne(size_t index);

  const std::vector<ReportDestination> destinations_;
  const std::string report_;
  const Clock::duration retryInterval_;
  std::vector<ofxOscSender> senders_;  // one per destination, closed where it is not open
  Clock::time_point lastTry_{};
};
