#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "ofxOscGroup.h"
#include "ofxOscMessage.h"

#include "UdpSendSocket.h"
#include "ofFailure.h"

// Sends OSC packets as UDP datagrams to one destination; the packets are
// built with oscpack.
//
// Closed (no socket) when constructed, after closeTarget and after an
// openTarget that failed; open (a socket, owned here) after an openTarget
// that succeeded. A send on a closed sender does nothing and prints nothing.
//
// Every send is one OSC bundle with time tag 1 ("immediately") in one
// datagram, built in a buffer on the call's stack and handed to the socket in
// one send call. A packet that does not fit raises oscpack's
// osc::OutOfBufferMemoryException (<osc/OscOutboundPacketStream.h>) before
// anything is sent; the sender stays open. Errors of the send itself (no one
// listening, a full buffer) are ignored and the next send simply tries again.
// A refusal by the peer never costs a later datagram (see UdpSendSocket): a
// listener that starts late receives everything sent after it started.
class ofxOscSender {
 public:
  // Largest packets in bytes. oscpack's check is conservative: it also keeps
  // room for type tags still to come, so a packet can fail slightly short of
  // these.
  static constexpr std::size_t kMessagePacketBytes = 16384;
  static constexpr std::size_t kBundlePacketBytes = 32768;

  ofxOscSender();
  ~ofxOscSender();  // closes the socket
  ofxOscSender(const ofxOscSender&) = delete;
  ofxOscSender& operator=(const ofxOscSender&) = delete;
  ofxOscSender(ofxOscSender&& other) noexcept;
  ofxOscSender& operator=(ofxOscSender&& other) noexcept;

  using Broadcast = UdpSendSocket::Broadcast;

  // Closes any socket first, then opens a new UDP socket towards the host's
  // first IPv4 address (looked up with gethostbyname; a name that does not
  // resolve gives 0.0.0.0, which the system may route to this host) and the
  // port. A broadcast address (255.255.255.255, a subnet's) is refused unless
  // `broadcast` allows it. Throws, leaving the sender closed:
  //   std::invalid_argument for a port outside 1-65535;
  //   std::runtime_error "unable to create udp socket\n", or
  //   "unable to connect udp socket\n" when there is no route to the
  //   destination or it is a broadcast address that is not allowed.
  void openTarget(const std::string& hostName, int32_t port, Broadcast broadcast = Broadcast::refused);
  // The same without throwing: no failure when the sender is open, else why
  // not ("unable to connect udp socket", "port 0 is not a UDP port
  // (1-65535)").
  ofFailure tryOpenTarget(const std::string& hostName, int32_t port, Broadcast broadcast = Broadcast::refused);
  // Closes the socket, if any.
  void closeTarget();
  bool isOpen() const;

  // The message alone in a bundle; at most kMessagePacketBytes.
  void transmitMessage(const ofxOscMessage& message);
  // The group as a bundle, its nested groups as nested bundles ahead of its
  // messages; at most kBundlePacketBytes.
  void transmitBundle(const ofxOscGroup& group);

 private:
  std::unique_ptr<UdpSendSocket> socket_;
};
