// report_receiver PORT_FILE COUNT SECONDS: receives face-report datagrams on
// an ephemeral port of 127.0.0.1 for a test script. Writes the port to
// PORT_FILE once it listens, then prints each datagram as "ADDRESS VALUE"
// (its first message's address and first argument as a float; "malformed
// REASON" for one that does not read as OSC, "- -" for an empty bundle)
// until COUNT have arrived or SECONDS have passed.
// Exit status 0 when COUNT arrived, 1 when the time ran out, 2 on bad use.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "OscDecoder.h"
#include "UdpReceiver.h"

namespace {

std::string line(const testsupport::Bytes& datagram) {
  const testsupport::OscDecoding decoding = testsupport::decodeOsc(datagram);
  if (!decoding) return "malformed " + decoding.error;
  const std::vector<testsupport::OscMessage> messages = decoding.packet->messages();
  if (messages.empty()) return "- -";
  const std::optional<float> value = messages[0].argument<float>(0);
  char number[32] = "-";
  if (value) std::snprintf(number, sizeof number, "%f", static_cast<double>(*value));
  return messages[0].address + " " + number;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: report_receiver PORT_FILE COUNT SECONDS\n");
    return 2;
  }
  const std::string portFile = argv[1];
  const long count = std::atol(argv[2]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::atol(argv[3]));

  testsupport::UdpReceiver receiver;
  // Written whole, then renamed: the script never reads half a number.
  std::ofstream(portFile + ".part") << receiver.port() << "\n";
  std::rename((portFile + ".part").c_str(), portFile.c_str());

  long received = 0;
  while (received < count && std::chrono::steady_clock::now() < deadline) {
    const auto datagram = receiver.receive(std::chrono::milliseconds(200));
    if (!datagram) continue;
    std::printf("%s\n", line(*datagram).c_str());
    ++received;
  }
  std::fflush(stdout);
  return received == count ? 0 : 1;
}
