#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <netinet/in.h>

#include "ofFailure.h"

// A connected UDP socket that sends datagrams to one IPv4 destination, owned
// here.
//
// Linux keeps an ICMP error that answered an earlier datagram (a "port
// unreachable" while nobody listens, a host that could not be reached) and
// returns it as the error of the next send on a connected socket, which is
// then not transmitted: a listener that starts late would lose a datagram.
// send() therefore tries once more after such an error, which the first try
// has taken away; every datagram leaves, at the cost of a second call only
// when the peer refused the one before.
class UdpSendSocket {
 public:
  enum class Broadcast { refused, allowed };

  // A socket, or why there is none: "unable to create udp socket" or
  // "unable to connect udp socket".
  struct Opened {
    std::unique_ptr<UdpSendSocket> socket;
    ofFailure failure;
  };

  // `address` in network byte order. Connecting checks that the destination
  // can be reached from here (a route exists; a broadcast address needs
  // Broadcast::allowed).
  static Opened open(in_addr_t address, uint16_t port, Broadcast broadcast);
  ~UdpSendSocket();  // closes the socket
  UdpSendSocket(const UdpSendSocket&) = delete;
  UdpSendSocket& operator=(const UdpSendSocket&) = delete;

  // One datagram. Errors of its own (a full buffer, a network that went
  // away) are ignored: the next send simply tries again.
  void send(const char* data, std::size_t size) const;

 private:
  explicit UdpSendSocket(int fd) : fd_(fd) {}

  const int fd_;
};
