/*
 * Keeps one ofxOscSender per destination, index for index, and opens each through openOne, which
 * prefers the resolved address over the host name. open tries every destination and records the
 * time. retry reopens only closed senders, and only once retryInterval has passed since the last
 * try. send hands each packet to every sender; a closed one returns at once.
 */
#include "ReportChannels.h"

#include <utility>

ReportChannels::ReportChannels(std::vector<OscDestination> destinations, Clock::duration retryInterval)
    : destinations_(std::move(destinations)), retryInterval_(retryInterval), senders_(destinations_.size()) {}

std::vector<ReportChannels::Failure> ReportChannels::open(Clock::time_point now) {
  lastTry_ = now;
  std::vector<Failure> failures;
  for (size_t i = 0; i < senders_.size(); ++i) {
    ofFailure failure = openOne(i);
    if (failure) failures.push_back({destinations_[i], std::move(failure)});
  }
  return failures;
}

std::vector<OscDestination> ReportChannels::retry(Clock::time_point now) {
  std::vector<OscDestination> opened;
  // With all open nothing is tried; otherwise, with the default 2 s interval, a call 1.5 s after
  // the last try returns empty without touching a socket.
  if (openCount() == senders_.size() || now - lastTry_ < retryInterval_) return opened;
  lastTry_ = now;
  for (size_t i = 0; i < senders_.size(); ++i) {
    // openOne yields no failure on success, so the negation picks out senders that opened just
    // now.
    if (!senders_[i].isOpen() && !openOne(i)) opened.push_back(destinations_[i]);
  }
  return opened;
}

ofFailure ReportChannels::openOne(size_t index) {
  const OscDestination& destination = destinations_[index];
  // The address the destination was resolved to, else the name as given.
  const std::string& target = destination.address.empty() ? destination.host : destination.address;
  return senders_[index].tryOpenTarget(target, destination.port, ofxOscSender::Broadcast::allowed);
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
