#pragma once

#include <cstddef>
#include <cstdint>
#include <netinet/in.h>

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

  // `address` in network byte order. Connecting checks that the destination
  // can be reached from here (a route exists; a broadcast address needs
  // Broadcast::allowed). Throws std::runtime_error
  // "unable to create udp socket\n" or "unable to connect udp socket\n",
  // owning nothing then.
  UdpSendSocket(in_addr_t address, uint16_t port, Broadcast broadcast);
  ~UdpSendSocket();  // closes the socket
  UdpSendSocket(const UdpSendSocket&) = delete;
  UdpSendSocket& operator=(const UdpSendSocket&) = delete;

  // One datagram. Errors of its own (a full buffer, a network that went
  // away) are ignored: the next send simply tries again.
  void send(const char* data, std::size_t size) const;

 private:
  int fd_ = -1;
};
