// Counts the datagrams that reach 127.0.0.1:PORT during SECONDS from the
// first one (or until SIGTERM or SIGINT, after taking those already queued)
// and prints "datagrams N", "per second R", "reports N" (the /face/x
// datagrams: one a draw, whatever else is sent) and whether they came as whole
// reports in the order /face/x, /face/y, /face/size. Prints "first" as soon
// as the first datagram is there, for a script's warm-up to wait for; waits
// for it at most 120 s.
//   udp_count PORT SECONDS
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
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

// The datagrams so far, and whether each came where the report's order says.
class Tally {
 public:
  void add(const testsupport::Bytes& datagram) {
    last_ = std::chrono::steady_clock::now();
    if (count_++ == 0) first_ = last_;
    if (addressOf(datagram) == "/face/x") ++reports_;
    static const char* const order[] = {"/face/x", "/face/y", "/face/size"};
    const std::string address = addressOf(datagram);
    int index = 0;
    while (index < 3 && address != order[index]) ++index;
    if (expected_ >= 0 && index != expected_) ++outOfOrder_;
    expected_ = (index + 1) % 3;
  }
  void print() const {
    const double seconds = std::chrono::duration<double>(last_ - first_).count();
    std::printf("datagrams %ld\n", count_);
    std::printf("per second %.1f\n", count_ > 1 ? (count_ - 1) / seconds : 0.0);
    std::printf("out of order %ld\n", outOfOrder_);
    std::printf("reports %ld\n", reports_);
  }

 private:
  long count_ = 0;
  long outOfOrder_ = 0;
  long reports_ = 0;
  int expected_ = -1;  // the first datagram sets the phase
  std::chrono::steady_clock::time_point first_{}, last_{};
};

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

  Tally tally;
  std::optional<testsupport::Bytes> first;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!stopRequested && !first && std::chrono::steady_clock::now() < giveUp) {
    first = receiver.receive(std::chrono::milliseconds(100));
  }
  if (first) {
    tally.add(*first);
    std::printf("first\n");
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    while (!stopRequested && std::chrono::steady_clock::now() - start < span) {
      if (const auto datagram = receiver.receive(std::chrono::milliseconds(100))) tally.add(*datagram);
    }
    if (stopRequested) {
      for (const auto& datagram : receiver.receiveQueued()) tally.add(datagram);
    }
  }
  tally.print();
  return 0;
}
