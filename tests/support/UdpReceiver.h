#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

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
  std::optional<std::vector<uint8_t>> receive(std::chrono::milliseconds timeout);
  // Every datagram that arrives until `quiet` passes without one.
  std::vector<std::vector<uint8_t>> drain(std::chrono::milliseconds quiet);

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

}  // namespace testsupport
