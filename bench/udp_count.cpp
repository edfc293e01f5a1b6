// Counts the datagrams that reach 127.0.0.1:PORT during SECONDS (or until
// SIGTERM or SIGINT) and prints "datagrams N", "per second R" and whether
// they came as whole reports in the order /face/x, /face/y, /face/size.
//   udp_count PORT SECONDS
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "OscDecoder.h"
#include "UdpReceiver.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;
void requestStop(int) { stopRequested = 1; }

// The address of the datagram's first message; empty if it has none or does
// not read as OSC.
std::string addressOf(const testsupport::Bytes& datagram) {
  const testsupport::OscDecoding decoding = testsupport::decodeOsc(datagram);
  if (!decoding) return "";
  const std::vector<testsupport::OscMessage> messages = decoding.packet->messages();
  return messages.empty() ? "" : messages[0].address;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: udp_count PORT SECONDS\n");
    return 2;
  }
  testsupport::UdpReceiver receiver(static_cast<uint16_t>(std::atoi(argv[1])));
  std::signal(SIGTERM, requestStop);
  std::signal(SIGINT, requestStop);
  const auto span = std::chrono::duration<double>(std::atof(argv[2]));
  static const char* const order[] = {"/face/x", "/face/y", "/face/size"};

  long count = 0;
  long outOfOrder = 0;
  int expected = -1;  // the first datagram sets the phase
  const auto start = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point first{}, last{};
  while (!stopRequested && std::chrono::steady_clock::now() - start < span) {
    const auto datagram = receiver.receive(std::chrono::milliseconds(100));
    if (!datagram) continue;
    last = std::chrono::steady_clock::now();
    if (count++ == 0) first = last;
    const std::string address = addressOf(*datagram);
    int index = 0;
    while (index < 3 && address != order[index]) ++index;
    if (expected >= 0 && index != expected) ++outOfOrder;
    expected = (index + 1) % 3;
  }
  const double seconds = std::chrono::duration<double>(last - first).count();
  std::printf("datagrams %ld\n", count);
  std::printf("per second %.1f\n", count > 1 ? (count - 1) / seconds : 0.0);
  std::printf("out of order %ld\n", outOfOrder);
  return 0;
}
