/*
 * Wraps one IPv4 datagram socket. The constructor binds it and reads back the port it actually
 * got; receive waits for a single datagram with poll; the collecting methods call receive in a
 * loop, each with its own deadline. receiveQueued polls with a zero timeout until nothing is
 * waiting, and drain stops at the first quiet gap or at its overall limit.
 */
#include "UdpReceiver.h"

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

UdpReceiver::UdpReceiver(uint16_t port, Bind bind) {
  fd_ = socket(AF_INET, SOCK_DGRAM, 0);
  if (fd_ < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  // Loopback takes only local senders; INADDR_ANY also receives broadcasts that reach the host.
  address.sin_addr.s_addr = htonl(bind == Bind::loopback ? INADDR_LOOPBACK : INADDR_ANY);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd_);
    throw std::runtime_error("cannot bind port " + std::to_string(port));
  }
  // Room for a burst of reports while a test is busy elsewhere.
  const int bufferBytes = 4 << 20;
  // The kernel may grant a smaller buffer than asked; the call's result is not looked at.
  setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
  socklen_t length = sizeof address;
  // With port 0 the kernel picks a free port, and getsockname reads it back so that port() reports
  // it.
  getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
}

UdpReceiver::~UdpReceiver() { close(fd_); }

std::optional<Bytes> UdpReceiver::receive(std::chrono::milliseconds timeout) {
  pollfd pfd{fd_, POLLIN, 0};
  // poll returns 0 on timeout and -1 on error, and both give nothing; a zero timeout only checks
  // what is already queued.
  if (poll(&pfd, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
  // 65536 bytes exceeds any UDP payload, so no datagram is cut short; the resize then trims the
  // buffer to its real length.
  Bytes datagram(65536, '\0');
  const ssize_t n = recv(fd_, datagram.data(), datagram.size(), 0);
  if (n < 0) return std::nullopt;
  datagram.resize(static_cast<size_t>(n));
  return datagram;
}

std::vector<Bytes> UdpReceiver::receiveCount(std::size_t count, std::chrono::milliseconds timeout) {
  // receiveUntil asks `enough` only after a datagram arrives, so a count of 0 would wait for one
  // and return it; this returns at once.
  if (count == 0) return {};
  return receiveUntil([count](const std::vector<Bytes>& all) { return all.size() >= count; }, timeout);
}

std::vector<Bytes> UdpReceiver::receiveQueued() {
  std::vector<Bytes> all;
  while (auto datagram = receive(std::chrono::milliseconds(0))) all.push_back(std::move(*datagram));
  return all;
}

std::vector<Bytes> UdpReceiver::drain(std::chrono::milliseconds quiet, std::chrono::milliseconds atMost) {
  const auto end = std::chrono::steady_clock::now() + atMost;
  std::vector<Bytes> all;
  for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
    auto datagram =
        receive(std::min(quiet, std::chrono::ceil<std::chrono::milliseconds>(end - now)));
    // A full `quiet` interval with nothing received ends the collection.
    if (!datagram) break;
    all.push_back(std::move(*datagram));
  }
  return all;
}

}  // namespace testsupport
