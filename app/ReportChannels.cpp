/*
 * Keeps one OSC sender per destination. open() tries every destination and logs each that fails.
 * retry() reopens only the closed ones, at most once per interval. send() hands a message or
 * bundle to every sender in destination order. open() sets lastTry_, so the first retry waits a
 * full interval after it.
 */
#include "ReportChannels.h"

#include <exception>
#include <string>
#include <utility>

#include "ofLog.h"

ReportChannels::ReportChannels(std::vector<ReportDestination> destinations, std::string report,
                               Clock::duration retryInterval)
    : destinations_(std::move(destinations)),
      report_(std::move(report)),
      retryInterval_(retryInterval),
      senders_(destinations_.size()) {}

void ReportChannels::open(Clock::time_point now) {
  // Recorded before trying, so retry() counts its interval from this attempt.
  lastTry_ = now;
  for (size_t i = 0; i < senders_.size(); ++i) {
    try {
      openOne(i);
    } catch (const std::exception& e) {
      // Tracking is still worth showing without the report: run on, closed.
      std::string reason = e.what();
      // A trailing line feed is stripped so the log line stays one line.
      if (!reason.empty() && reason.back() == '\n') reason.pop_back();
      const ReportDestination& d = destinations_[i];
      ofLog(OF_LOG_ERROR, "cannot send %s to %s:%d: %s", report_.c_str(), d.host.c_str(), static_cast<int>(d.port),
            reason.c_str());
    }
  }
}

void ReportChannels::retry(Clock::time_point now) {
  // Returns at once when all are open or too little time has passed: with 2 s, a call 1.5 s after
  // the last try does nothing.
  if (openCount() == senders_.size() || now - lastTry_ < retryInterval_) return;
  lastTry_ = now;
  for (size_t i = 0; i < senders_.size(); ++i) {
    if (senders_[i].isOpen()) continue;
    try {
      openOne(i);
      const ReportDestination& d = destinations_[i];
      ofLog(OF_LOG_WARNING, "%s goes to %s:%d now", report_.c_str(), d.host.c_str(), static_cast<int>(d.port));
    } catch (const std::exception&) {
      // Still no way there; told once, at start.
    }
  }
}

void ReportChannels::openOne(size_t index) {
  const ReportDestination& destination = destinations_[index];
  // The address the command line resolved, else the name as given.
  const std::string& target = destination.address.empty() ? destination.host : destination.address;
  senders_[index].openTarget(target, destination.port, ofxOscSender::Broadcast::allowed);
}

void ReportChannels::send(const ofxOscMessage& message) {
  for (ofxOscSender& sender : senders_) sender.transmitMessage(message);
}

void ReportChannels::send(const ofxOscGroup& bundle) {
  for (ofxOscSender& sender : senders_) sender.transmitBundle(bundle);
}

size_t ReportChannels::openCount() const {
  size_t open = 0;
  for (const ofxOscSender& sender : senders_) open += sender.isOpen() ? 1 : 0;
  return open;
}
