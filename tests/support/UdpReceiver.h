#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "Bytes.h"

namespace testsupport {

// A UDP socket bound on 127.0.0.1 (or on every address of the host, which a
// broadcast reaches) that collects whole datagrams.
class UdpReceiver {
 public:
  enum class Bind { loopback, anyAddress };

  // port 0 lets the kernel choose; throws std::runtime_error if the bind fails.
  explicit UdpReceiver(uint16_t port = 0, Bind bind = Bind::loopback);
  ~UdpReceiver();
  UdpReceiver(const UdpReceiver&) = delete;
  UdpReceiver& operator=(const UdpReceiver&) = delete;

  uint16_t port() const { return port_; }

  // The next datagram, or nothing if none arrives within the timeout.
  std::optional<Bytes> receive(std::chrono::milliseconds timeout);
  // Collects datagrams until enough(collected) holds, asked after each one,
  // or until the timeout passes; returns what arrived either way.
  template <typename Enough>
  std::vector<Bytes> receiveUntil(Enough enough, std::chrono::milliseconds timeout);
  // The next `count` datagrams, or fewer if the timeout passes first.
  std::vector<Bytes> receiveCount(std::size_t count, std::chrono::milliseconds timeout);
  // Every datagram queued here already, without waiting for more.
  std::vector<Bytes> receiveQueued();
  // Every datagram that arrives until `quiet` passes without one, or until
  // `atMost` has passed in all (a sender that never stops cannot hold it).
  // Only for checks that nothing (more) is sent, where no event could say
  // so: what is awaited is awaited with receiveUntil or receiveCount.
  std::vector<Bytes> drain(std::chrono::milliseconds quiet,
                           std::chrono::milliseconds atMost = std::chrono::seconds(10));

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

template <typename Enough>
std::vector<Bytes> UdpReceiver::receiveUntil(Enough enough, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  std::vector<Bytes> all;
  for (auto now = std::chrono::steady_clock::now(); now < end; now = std::chrono::steady_clock::now()) {
    auto datagram = receive(std::chrono::ceil<std::chrono::milliseconds>(end - now));
    if (!datagram) continue;
    all.push_back(std::move(*datagram));
    if (enough(static_cast<const std::vector<Bytes>&>(all))) break;
  }
  return all;
}

}  // namespace testsupport
