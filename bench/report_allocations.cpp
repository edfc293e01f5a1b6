// Heap allocations per draw of each report: the face report's four messages,
// the people report, both TUIO bundles and the gesture bundle (without a
// face, with one, and with /raw), each built as the reports build it and
// sent by an ofxOscSender to a socket on 127.0.0.1. Counted by replacing the
// global allocation functions (AllocationCounter.cpp), as the allocation test
// does; the figures are exact, the same on every run.
//
// "build" is making the report's messages or bundles, "send" handing them to
// one destination, "build + send" both, with everything made destroyed
// again. The tracker builds the gesture bundle once per camera frame and
// sends it on every draw: a draw without a new frame costs it "send" alone.
//
//   build/bench/bench_report_allocations
//
// The program builds against older trees too (a tree whose app made the
// face report's messages itself): compiled there by hand, it gives the
// figures before a change.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "GestureReport.h"
#include "PeopleReport.h"
#include "PeopleTracker.h"
#include "TuioReport.h"
#include "ofxOscSender.h"
#if __has_include("FaceReport.h")
#include "FaceReport.h"
#endif

namespace {

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;
// Draws counted per figure, after as many untimed ones: every figure is a
// whole number per draw, the same on every draw once the reports run.
constexpr int kDraws = 100;

// A UDP socket bound on 127.0.0.1 that the sender sends to; emptied outside
// the counting.
class LocalSink {
 public:
  LocalSink() : fd_(socket(AF_INET, SOCK_DGRAM, 0)) {
    if (fd_ < 0) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      close(fd_);
      throw std::runtime_error("bind failed");
    }
    fcntl(fd_, F_SETFL, O_NONBLOCK);
    port_ = ntohs(address.sin_port);
  }
  ~LocalSink() { close(fd_); }
  LocalSink(const LocalSink&) = delete;
  LocalSink& operator=(const LocalSink&) = delete;

  int port() const { return port_; }

  // Reads what arrived; returns how many datagrams.
  long drain() const {
    char data[65536];
    long count = 0;
    while (recv(fd_, data, sizeof data, 0) >= 0) ++count;
    return count;
  }

 private:
  const int fd_;
  int port_ = 0;
};

struct Figures {
  double build = 0;
  double send = 0;
  double both = 0;
};

// Every phase must have reached the socket.
void expectArrivals(const LocalSink& sink) {
  if (sink.drain() == 0) throw std::runtime_error("nothing arrived on 127.0.0.1");
}

// `build` makes one draw's report and `send` sends it; counted over kDraws
// draws, building alone, sending one report built beforehand, and both.
template <typename Report, typename Build, typename Send>
Figures count(Build build, Send send, const LocalSink& sink) {
  Figures figures;
  for (int i = 0; i < kDraws; ++i) send(build());
  expectArrivals(sink);
  figures.build = static_cast<double>(allocationsOf([&] {
                    for (int i = 0; i < kDraws; ++i) const Report report = build();
                  })) / kDraws;
  const Report built = build();
  figures.send = static_cast<double>(allocationsOf([&] {
                   for (int i = 0; i < kDraws; ++i) send(built);
                 })) / kDraws;
  expectArrivals(sink);
  figures.both = static_cast<double>(allocationsOf([&] {
                   for (int i = 0; i < kDraws; ++i) send(build());
                 })) / kDraws;
  expectArrivals(sink);
  return figures;
}

void row(const char* what, const Figures& f) {
  std::printf("| %-48s | %8.4g | %8.4g | %12.4g |\n", what, f.build, f.send, f.both);
}

std::vector<PeopleTracker::Person> people(int count) {
  std::vector<PeopleTracker::Person> list;
  for (int i = 0; i < count; ++i) {
    PeopleTracker::Person person;
    person.id = i + 1;
    person.centre = ofVec2f(20.0f + 9.0f * static_cast<float>(i), 30.0f + 5.0f * static_cast<float>(i));
    person.side = 40.0f;
    list.push_back(person);
  }
  return list;
}

FittedFace someFace() {
  FittedFace face{};
  for (std::size_t i = 0; i < kLandmarkCount; ++i) {
    face.landmarks[i] = ofVec2f(100.0f + static_cast<float>(i), 80.0f + static_cast<float>(i % 17));
  }
  face.reading.pose.scale = 1.0f;
  face.reading.gestures.jaw = 1.25f;
  return face;
}

// The face report of one draw, as the app sends it: /face/x, /face/y and
// /face/size, then /face/found.
struct FaceMessages {
  std::array<ofxOscMessage, 3> marker;
  ofxOscMessage found;
};

#if __has_include("FaceReport.h")
FaceMessages faceReport(ofVec2f centre, float side, bool found) {
  const FaceReport report(kWidth, kHeight);
  return {report.marker(centre, side), FaceReport::found(found)};
}
#else
// As the app made them before FaceReport.
ofxOscMessage withFloat(const char* address, double value) {
  ofxOscMessage message;
  message.assignAddress(address);
  message.appendFloatArg(static_cast<float>(value));
  return message;
}

ofxOscMessage foundMessage(bool found) {
  ofxOscMessage message;
  message.assignAddress("/face/found");
  message.appendInt32Arg(found ? 1 : 0);
  return message;
}

FaceMessages faceReport(ofVec2f centre, float side, bool found) {
  return {{withFloat("/face/x", static_cast<double>(centre.x) / kWidth - 0.5),
           withFloat("/face/y", static_cast<double>(centre.y) / kHeight - 0.5),
           withFloat("/face/size", static_cast<double>(side) / kWidth)},
          foundMessage(found)};
}
#endif

}  // namespace

int main() {
  const LocalSink sink;
  ofxOscSender sender;
  sender.openTarget("127.0.0.1", sink.port());

  std::printf("allocations per draw, %d draws each (build: the report made and destroyed; send: to one destination)\n\n",
              kDraws);
  std::printf("| %-48s | %8s | %8s | %12s |\n", "report", "build", "send", "build + send");
  std::printf("|--------------------------------------------------|----------|----------|--------------|\n");

  row("face: /face/x, /face/y, /face/size, /face/found",
      count<FaceMessages>([] { return faceReport(ofVec2f(160, 120), 100, true); },
                          [&](const FaceMessages& report) {
                            for (const ofxOscMessage& message : report.marker) sender.transmitMessage(message);
                            sender.transmitMessage(report.found);
                          },
                          sink));

  for (const int n : {3, 32}) {
    const std::vector<PeopleTracker::Person> present = people(n);
    PeopleReport report(kWidth, kHeight);
    const PeopleTracker::Step still;
    const std::string what = "people, " + std::to_string(n) + " people";
    row(what.c_str(), count<std::vector<ofxOscGroup>>(
                          [&] { return report.next(present, still); },
                          [&](const std::vector<ofxOscGroup>& bundles) {
                            for (const ofxOscGroup& bundle : bundles) sender.transmitBundle(bundle);
                          },
                          sink));
  }

  for (const int n : {3, 32}) {
    const std::vector<PeopleTracker::Person> present = people(n);
    TuioReport report("facetracker@studio-pc", kWidth, kHeight);
    double seconds = 0;
    const std::string what = "TUIO, both bundles, " + std::to_string(n) + " people";
    row(what.c_str(), count<TuioReport::Bundles>(
                          [&] { return report.next(present, seconds += 1.0 / 30, true); },
                          [&](const TuioReport::Bundles& bundles) {
                            for (const ofxOscGroup& bundle : bundles.cursors) sender.transmitBundle(bundle);
                            for (const ofxOscGroup& bundle : bundles.blobs) sender.transmitBundle(bundle);
                          },
                          sink));
  }

  const std::optional<FittedFace> face = someFace();
  const auto gestures = [&](const char* what, const std::optional<FittedFace>& fitted, bool withRaw) {
    row(what, count<ofxOscGroup>([&] { return gestureReport(fitted, withRaw); },
                                 [&](const ofxOscGroup& bundle) { sender.transmitBundle(bundle); }, sink));
  };
  gestures("gesture, no face (/found 0)", std::nullopt, false);
  gestures("gesture, a face", face, false);
  gestures("gesture, a face, with /raw", face, true);
  return 0;
}
