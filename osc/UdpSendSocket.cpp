#include "UdpSendSocket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The errors an ICMP report leaves on a connected UDP socket (Linux's
// icmp_err_convert, the hard errors): a send that returns one of them did
// not transmit its datagram.
bool isReportedError(int error) {
  switch (error) {
    case ECONNREFUSED:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EHOSTDOWN:
    case ENONET:
    case ENOPROTOOPT:
    case EPROTO:
      return true;
    default:
      return false;
  }
}

}  // namespace

UdpSendSocket::Opened UdpSendSocket::open(in_addr_t address, uint16_t port, Broadcast broadcast) {
  sockaddr_in destination{};
  destination.sin_family = AF_INET;
  destination.sin_addr.s_addr = address;
  destination.sin_port = htons(port);
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return {nullptr, ofFailure("unable to create udp socket")};
  const int allowed = broadcast == Broadcast::allowed ? 1 : 0;
  if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &allowed, sizeof allowed) != 0 ||
      connect(fd, reinterpret_cast<const sockaddr*>(&destination), sizeof destination) != 0) {
    close(fd);
    return {nullptr, ofFailure("unable to connect udp socket")};
  }
  return {std::unique_ptr<UdpSendSocket>(new UdpSendSocket(fd)), ofFailure()};
}

UdpSendSocket::~UdpSendSocket() { close(fd_); }

void UdpSendSocket::send(const char* data, std::size_t size) const {
  // The first error reported is gone once returned: the second try sends,
  // unless the network itself fails it again.
  if (::send(fd_, data, size, 0) < 0 && isReportedError(errno)) ::send(fd_, data, size, 0);
}
