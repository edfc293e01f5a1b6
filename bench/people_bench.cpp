// Several people, per draw, beyond detection:
//   - PeopleTracker following 1, 8 and 32 faces that wander by 2 pixels a
//     frame, against as many FaceTrackers each handed one of the faces (the
//     markers' work without the pairing);
//   - TuioReport building both TUIO bundles for 1, 8 and 32 people and
//     ofxOscSender sending them, against bare oscpack encoding the same two
//     bundles by hand (the same arithmetic for positions and velocities) and
//     sending them through a UdpTransmitSocket. Both send to a socket bound
//     on 127.0.0.1, emptied between batches outside the timing; the first
//     datagrams of both must be the same bytes.
//
//   build/bench/bench_people --benchmark_repetitions=15 --benchmark_report_aggregates_only=true
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <ip/IpEndpointName.h>
#include <ip/UdpSocket.h>
#include <netinet/in.h>
#include <osc/OscOutboundPacketStream.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "FaceTracker.h"
#include "PeopleTracker.h"
#include "TuioReport.h"
#include "ofxOscSender.h"

namespace {

constexpr int kCycle = 40;  // frames before the scene repeats

// `count` faces on a grid over the picture, each going back and forth by 2
// pixels a frame: every face within the gate of its previous position.
std::vector<std::vector<ofRectangle>> scene(int count) {
  std::vector<std::vector<ofRectangle>> frames(kCycle);
  for (int f = 0; f < kCycle; ++f) {
    const int phase = f % 20;
    const float offset = 2.0f * static_cast<float>(phase < 10 ? phase : 20 - phase);
    for (int i = 0; i < count; ++i) {
      frames[f].push_back({8.0f + 38 * (i % 8) + offset, 8.0f + 58 * (i / 8) + offset / 2, 28, 28});
    }
  }
  return frames;
}

// The baseline: one FaceTracker per face, each handed its own face alone,
// so that nothing is paired.
void BM_FaceTrackers(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const auto frames = scene(count);
  std::vector<std::vector<std::vector<ofRectangle>>> alone(kCycle);
  for (int f = 0; f < kCycle; ++f) {
    for (const ofRectangle& face : frames[f]) alone[f].push_back({face});
  }
  std::vector<FaceTracker> trackers(count, FaceTracker({}, {160, 120}, 100));
  // Past the first face's confirmation before the timing starts.
  for (int i = 0; i < count; ++i) trackers[i].step(alone[0][i]);
  int f = 1;
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) benchmark::DoNotOptimize(trackers[i].step(alone[f][i]));
    f = (f + 1) % kCycle;
  }
  for (const FaceTracker& tracker : trackers) {
    if (!tracker.isFound()) state.SkipWithError("a face was not followed");
  }
}
BENCHMARK(BM_FaceTrackers)->Arg(1)->Arg(8)->Arg(32);

void BM_PeopleTracker(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const auto frames = scene(count);
  PeopleTracker tracker(PeopleTracker::Limits{});
  tracker.step(frames[0], true);
  int f = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(tracker.step(frames[f], true));
    f = (f + 1) % kCycle;
  }
  if (static_cast<int>(tracker.people().size()) != count) state.SkipWithError("not everyone was followed");
}
BENCHMARK(BM_PeopleTracker)->Arg(1)->Arg(8)->Arg(32);

// ---- TUIO ------------------------------------------------------------------

// Datagrams between two drains; well within the receive buffer.
constexpr int64_t kBatch = 32;

// A non-blocking UDP socket bound on 127.0.0.1 that counts what it reads and
// keeps the first two datagrams.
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
  const std::string& firstTwo() const { return firstTwo_; }

  void drain() {
    static char data[65536];
    ssize_t n;
    while ((n = recv(fd_, data, sizeof data, 0)) >= 0) {
      if (received_ < 2) firstTwo_.append(data, static_cast<size_t>(n));
      ++received_;
    }
  }

 private:
  int fd_ = -1;
  int port_ = 0;
  int64_t received_ = 0;
  std::string firstTwo_;
};

// The people of the scene's frames, as the tracker would hand them over.
std::vector<std::vector<PeopleTracker::Person>> peopleOf(int count) {
  std::vector<std::vector<PeopleTracker::Person>> frames;
  for (const auto& faces : scene(count)) {
    auto& people = frames.emplace_back();
    for (size_t i = 0; i < faces.size(); ++i) {
      PeopleTracker::Person person;
      person.id = static_cast<int32_t>(i) + 1;
      const ofPoint centre = faces[i].getCenter();
      person.centre = ofVec2f(centre.x, centre.y);
      person.side = faces[i].width;
      people.push_back(person);
    }
  }
  return frames;
}

constexpr double kFrameSeconds = 1.0 / 30;
const std::string kSource = "facetracker@bench";

// What both sides' first two datagrams must be: compared once, after both ran.
std::string& firstDatagrams(int count, bool bare) {
  static std::string seen[2][33];
  return seen[bare ? 1 : 0][count];
}

void checkSink(benchmark::State& state, LocalSink& sink, int count, bool bare) {
  sink.drain();
  if (sink.received() != 2 * static_cast<int64_t>(state.iterations())) {
    state.SkipWithError("datagrams were lost");
    return;
  }
  firstDatagrams(count, bare) = sink.firstTwo();
  const std::string& other = firstDatagrams(count, !bare);
  if (!other.empty() && other != sink.firstTwo()) state.SkipWithError("the two sides sent different bytes");
}

void BM_TuioSend(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const auto frames = peopleOf(count);
  LocalSink sink;
  ofxOscSender sender;
  sender.openTarget("127.0.0.1", sink.port());
  TuioReport report(kSource, 320, 240);
  int64_t draws = 0;
  for (auto _ : state) {
    const TuioReport::Bundles bundles =
        report.next(frames[draws % kCycle], static_cast<double>(draws) * kFrameSeconds, true);
    for (const ofxOscGroup& bundle : bundles.cursors) sender.transmitBundle(bundle);
    for (const ofxOscGroup& bundle : bundles.blobs) sender.transmitBundle(bundle);
    if (++draws % (kBatch / 2) != 0) continue;
    state.PauseTiming();
    sink.drain();
    state.ResumeTiming();
  }
  checkSink(state, sink, count, false);
}
BENCHMARK(BM_TuioSend)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

// The same two bundles, by hand: positions and velocities worked out inline,
// each profile encoded straight into oscpack's stream.
void BM_TuioBareOscpack(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const auto frames = peopleOf(count);
  LocalSink sink;
  UdpTransmitSocket socket(IpEndpointName("127.0.0.1", sink.port()));
  struct Previous {
    double x, y, speed;
  };
  std::vector<Previous> previous(count);
  int64_t draws = 0;
  for (auto _ : state) {
    const auto& people = frames[draws % kCycle];
    const bool first = draws == 0;
    const double elapsed = first ? 0 : kFrameSeconds;
    const auto fseq = static_cast<osc::int32>(draws + 1);
    char cursorBuffer[32768], blobBuffer[32768];
    osc::OutboundPacketStream cursors(cursorBuffer, sizeof cursorBuffer);
    osc::OutboundPacketStream blobs(blobBuffer, sizeof blobBuffer);
    for (auto* packet : {&cursors, &blobs}) {
      const char* profile = packet == &cursors ? "/tuio/2Dcur" : "/tuio/2Dblb";
      *packet << osc::BeginBundle(1) << osc::BeginMessage(profile) << "source" << kSource.c_str()
              << osc::EndMessage << osc::BeginMessage(profile) << "alive";
      for (const auto& person : people) *packet << static_cast<osc::int32>(person.id);
      *packet << osc::EndMessage;
    }
    for (size_t i = 0; i < people.size(); ++i) {
      const auto& person = people[i];
      const double x = static_cast<double>(person.centre.x) / 320, y = static_cast<double>(person.centre.y) / 240;
      double vx = 0, vy = 0, speed = 0, m = 0;
      if (!first) {
        vx = (x - previous[i].x) / elapsed;
        vy = (y - previous[i].y) / elapsed;
        speed = std::hypot(vx, vy);
        m = (speed - previous[i].speed) / elapsed;
      }
      previous[i] = {x, y, speed};
      const double w = static_cast<double>(person.side) / 320, h = static_cast<double>(person.side) / 240;
      cursors << osc::BeginMessage("/tuio/2Dcur") << "set" << static_cast<osc::int32>(person.id)
              << static_cast<float>(x) << static_cast<float>(y) << static_cast<float>(vx) << static_cast<float>(vy)
              << static_cast<float>(m) << osc::EndMessage;
      blobs << osc::BeginMessage("/tuio/2Dblb") << "set" << static_cast<osc::int32>(person.id)
            << static_cast<float>(x) << static_cast<float>(y) << 0.0f << static_cast<float>(w)
            << static_cast<float>(h) << static_cast<float>(w * h) << static_cast<float>(vx)
            << static_cast<float>(vy) << 0.0f << static_cast<float>(m) << 0.0f << osc::EndMessage;
    }
    cursors << osc::BeginMessage("/tuio/2Dcur") << "fseq" << fseq << osc::EndMessage << osc::EndBundle;
    blobs << osc::BeginMessage("/tuio/2Dblb") << "fseq" << fseq << osc::EndMessage << osc::EndBundle;
    socket.Send(cursors.Data(), cursors.Size());
    socket.Send(blobs.Data(), blobs.Size());
    if (++draws % (kBatch / 2) != 0) continue;
    state.PauseTiming();
    sink.drain();
    state.ResumeTiming();
  }
  checkSink(state, sink, count, true);
}
BENCHMARK(BM_TuioBareOscpack)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
