#include "UdpSendSocket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

UdpSendSocket::UdpSendSocket(in_addr_t address, uint16_t port, Broadcast broadcast) {
  destination_.sin_family = AF_INET;
  destination_.sin_addr.s_addr = address;
  destination_.sin_port = htons(port);
  fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw std::runtime_error("unable to create udp socket\n");
  const int allowed = broadcast == Broadcast::allowed ? 1 : 0;
  // Connecting finds the route (and refuses a broadcast address unless
  // allowed); dissolving the association right away keeps the socket deaf
  // to refusals.
  sockaddr unspecified{};
  unspecified.sa_family = AF_UNSPEC;
  if (setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &allowed, sizeof allowed) != 0 ||
      connect(fd_, reinterpret_cast<const sockaddr*>(&destination_), sizeof destination_) != 0 ||
      connect(fd_, &unspecified, sizeof unspecified) != 0) {
    close(fd_);
    throw std::runtime_error("unable to connect udp socket\n");
  }
}

UdpSendSocket::~UdpSendSocket() { close(fd_); }

void UdpSendSocket::send(const char* data, std::size_t size) const {
  sendto(fd_, data, size, 0, reinterpret_cast<const sockaddr*>(&destination_), sizeof destination_);
}
