// transmitMessage of the face report's "/face/size" message against bare
// oscpack doing the same work: the same bundle and message encoded into a
// 16384-byte stack buffer and sent through a UdpTransmitSocket. Both send to
// a socket bound on 127.0.0.1 that is emptied between batches (outside the
// timing) so that every datagram is delivered.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <ip/IpEndpointName.h>
#include <ip/UdpSocket.h>
#include <netinet/in.h>
#include <osc/OscOutboundPacketStream.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "ofxOscSender.h"

namespace {

// The datagram both sides must produce: "/face/size" 0.3125 in a bundle.
const std::string kExpected("#bundle\0" "\0\0\0\0\0\0\0\1" "\0\0\0\x14" "/face/size\0\0" ",f\0\0"
                            "\x3e\xa0\0\0",
                            40);

// Datagrams between two drains; well within the receive buffer.
constexpr int64_t kBatch = 64;

// A non-blocking UDP socket bound on 127.0.0.1 that counts what it reads and
// keeps the first datagram for checking.
class LocalSink {
 public:
  LocalSink() {
    fd_ = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd_ < 0) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fd_);
      throw std::runtime_error("bind failed");
    }
    const int bufferBytes = 4 << 20;
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
    fcntl(fd_, F_SETFL, O_NONBLOCK);
    socklen_t length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~LocalSink() { close(fd_); }
  LocalSink(const LocalSink&) = delete;
  LocalSink& operator=(const LocalSink&) = delete;

  int port() const { return port_; }
  int64_t received() const { return received_; }

  void drain() {
    char data[2048];
    ssize_t n;
    while ((n = recv(fd_, data, sizeof data, 0)) >= 0) {
      if (received_ == 0) first_.assign(data, static_cast<size_t>(n));
      ++received_;
    }
  }

  // Call after the timing loop: every datagram arrived and was the right one.
  void check(benchmark::State& state) {
    drain();
    if (received_ != static_cast<int64_t>(state.iterations())) {
      state.SkipWithError("datagrams were lost");
    } else if (first_ != kExpected) {
      state.SkipWithError("wrong datagram");
    }
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  int64_t received_ = 0;
  std::string first_;
};

void drainBetweenBatches(benchmark::State& state, LocalSink& sink, int64_t& sent) {
  if (++sent % kBatch != 0) return;
  state.PauseTiming();
  sink.drain();
  state.ResumeTiming();
}

void BM_ofxOscSender_transmitMessage(benchmark::State& state) {
  LocalSink sink;
  ofxOscSender sender;
  sender.openTarget("127.0.0.1", sink.port());
  ofxOscMessage message;
  message.assignAddress("/face/size");
  message.appendFloatArg(0.3125f);
  int64_t sent = 0;
  for (auto _ : state) {
    sender.transmitMessage(message);
    drainBetweenBatches(state, sink, sent);
  }
  sink.check(state);
}

void BM_oscpack_bare(benchmark::State& state) {
  LocalSink sink;
  UdpTransmitSocket socket(IpEndpointName("127.0.0.1", sink.port()));
  const float value = 0.3125f;
  int64_t sent = 0;
  for (auto _ : state) {
    char buffer[16384];
    osc::OutboundPacketStream packet(buffer, sizeof buffer);
    packet << osc::BeginBundle(1) << osc::BeginMessage("/face/size") << value << osc::EndMessage
           << osc::EndBundle;
    socket.Send(packet.Data(), packet.Size());
    drainBetweenBatches(state, sink, sent);
  }
  sink.check(state);
}

// The same sends to a port where no one listens: the kernel answers with
// refusals, which come back as errors of later sends and are ignored.
void BM_ofxOscSender_transmitMessage_noListener(benchmark::State& state) {
  int port;
  {
    const LocalSink gone;  // a port that was free a moment ago
    port = gone.port();
  }
  ofxOscSender sender;
  sender.openTarget("127.0.0.1", port);
  ofxOscMessage message;
  message.assignAddress("/face/size");
  message.appendFloatArg(0.3125f);
  for (auto _ : state) sender.transmitMessage(message);
}

// One face report (x, y, size) to N destinations, as the tracker sends it:
// each message to every sender in turn. The cost of an extra destination is
// the difference between the rows.
void BM_Report_Destinations(benchmark::State& state) {
  const auto count = static_cast<size_t>(state.range(0));
  std::vector<LocalSink> sinks(count);
  std::vector<ofxOscSender> senders(count);
  for (size_t i = 0; i < count; ++i) senders[i].openTarget("127.0.0.1", sinks[i].port());
  ofxOscMessage report[3];
  const char* addresses[] = {"/face/x", "/face/y", "/face/size"};
  for (int i = 0; i < 3; ++i) {
    report[i].assignAddress(addresses[i]);
    report[i].appendFloatArg(0.3125f);
  }
  int64_t sent = 0;
  for (auto _ : state) {
    for (const ofxOscMessage& message : report) {
      for (ofxOscSender& sender : senders) sender.transmitMessage(message);
    }
    // Three datagrams a report: drain as often as a single-message batch.
    if (++sent % (kBatch / 3) != 0) continue;
    state.PauseTiming();
    for (LocalSink& sink : sinks) sink.drain();
    state.ResumeTiming();
  }
  for (LocalSink& sink : sinks) {
    sink.drain();
    if (sink.received() != 3 * static_cast<int64_t>(state.iterations())) state.SkipWithError("datagrams were lost");
  }
}

BENCHMARK(BM_ofxOscSender_transmitMessage);
BENCHMARK(BM_Report_Destinations)->Arg(1)->Arg(2)->Arg(4);
BENCHMARK(BM_oscpack_bare);
BENCHMARK(BM_ofxOscSender_transmitMessage_noListener);

}  // namespace

BENCHMARK_MAIN();
