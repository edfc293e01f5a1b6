#pragma once

#include <cstddef>
#include <cstdint>
#include <netinet/in.h>

// A UDP socket that sends datagrams to one IPv4 destination, owned here.
//
// The socket is never left connected: each datagram goes out with sendto.
// Linux keeps an ICMP "port unreachable" for a connected socket and returns
// it as the error of the next send, which is then not transmitted; a listener
// that starts late would lose a datagram that way. An unconnected socket is
// not told of refusals, so every send goes out.
class UdpSendSocket {
 public:
  enum class Broadcast { refused, allowed };

  // `address` in network byte order. Checks that the destination can be
  // reached from here (a route exists; a broadcast address needs
  // Broadcast::allowed) by connecting once. Throws std::runtime_error
  // "unable to create udp socket\n" or "unable to connect udp socket\n",
  // owning nothing then.
  UdpSendSocket(in_addr_t address, uint16_t port, Broadcast broadcast);
  ~UdpSendSocket();  // closes the socket
  UdpSendSocket(const UdpSendSocket&) = delete;
  UdpSendSocket& operator=(const UdpSendSocket&) = delete;

  // One datagram in one sendto call. Errors (a full buffer, a network that
  // went away) are ignored: the next send simply tries again.
  void send(const char* data, std::size_t size) const;

 private:
  int fd_ = -1;
  sockaddr_in destination_{};
};
