// The programs as an installation runs them: facetracker-replay with
// --no-window and no DISPLAY on a recording in which a face comes and goes,
// the report with "/face/found" received on an ephemeral port, and both
// window modes ended by SIGTERM and SIGINT.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <string>

#include "OscReport.h"
#include "RestingReport.h"
#include "Process.h"
#include "UdpReceiver.h"
#include "XProgram.h"

using namespace std::chrono_literals;
using testsupport::Bytes;
using testsupport::Process;
using testsupport::UdpReceiver;
using testsupport::XProgram;
using testsupport::addressOf;
using testsupport::valueOf;

namespace {

const std::string buildDir = FACETRACKER_BUILD_DIR;
const std::string fixtures = FACETRACKER_FIXTURES_DIR;

// One report with --found: the marker and whether a face is found.
struct FoundReport {
  float x, y, size;
  int32_t found;
  bool sameMarker(const FoundReport& o) const { return x == o.x && y == o.y && size == o.size; }
};

int32_t int32Of(const Bytes& datagram) {
  const size_t n = datagram.size();
  return static_cast<int32_t>(uint32_t(datagram[n - 4]) << 24 | uint32_t(datagram[n - 3]) << 16 |
                              uint32_t(datagram[n - 2]) << 8 | datagram[n - 1]);
}

// Reads the report in fours, from the first "/face/x" on.
class FoundReports {
 public:
  void add(Bytes datagram) {
    if (pending_.empty() && addressOf(datagram) != "/face/x") return;
    pending_.push_back(std::move(datagram));
    if (pending_.size() < 4) return;
    EXPECT_EQ(addressOf(pending_[0]), "/face/x");
    EXPECT_EQ(addressOf(pending_[1]), "/face/y");
    EXPECT_EQ(addressOf(pending_[2]), "/face/size");
    EXPECT_EQ(addressOf(pending_[3]), "/face/found");
    EXPECT_EQ(pending_[3].size(), 40u);
    reports.push_back({valueOf(pending_[0]), valueOf(pending_[1]), valueOf(pending_[2]), int32Of(pending_[3])});
    pending_.clear();
  }
  std::vector<FoundReport> reports;

 private:
  std::vector<Bytes> pending_;
};

// The index of the first report from `from` on that satisfies `condition`.
template <typename Condition>
std::optional<size_t> firstFrom(const std::vector<FoundReport>& reports, size_t from, Condition condition) {
  for (size_t i = from; i < reports.size(); ++i)
    if (condition(reports[i])) return i;
  return std::nullopt;
}

// A recording in which a face comes and goes: 30 frames of a room without
// anyone (the coffee photograph), the astronaut holding still for 120 frames,
// then moving right one pixel a frame for 30 (so that the marker moves on
// every detection until the face leaves), then 60 frames of the empty room.
// Returns the still frame.
cv::Mat writeComingAndGoing(const std::filesystem::path& folder) {
  const cv::Mat face = cv::imread(fixtures + "/astronaut.png");
  const cv::Mat empty = cv::imread(fixtures + "/coffee_noface.png");
  int n = 0;
  auto write = [&](const cv::Mat& frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%03d.png", n++);
    cv::imwrite((folder / name).string(), frame);
  };
  for (int i = 0; i < 30; ++i) write(empty);
  for (int i = 0; i < 120; ++i) write(face);
  cv::Mat moved;
  for (int shift = 1; shift <= 30; ++shift) {
    const cv::Mat move = (cv::Mat_<double>(2, 3) << 1, 0, shift, 0, 1, 0);
    cv::warpAffine(face, moved, move, face.size(), cv::INTER_NEAREST, cv::BORDER_REPLICATE);
    write(moved);
  }
  for (int i = 0; i < 60; ++i) write(empty);
  return face;
}

// What the finder sees on `frame`, as the report of a marker resting on it.
FoundReport restingOn(const cv::Mat& frame) {
  const testsupport::Report r = testsupport::restingReportOn(frame.data, false, buildDir + "/data/haarcascade_frontalface_default.xml");
  return {r.x, r.y, r.size, 1};
}

TEST(WithoutAWindow, FoundGoesOneWhenTheFaceIsAcceptedAndZeroLostAfterDrawsLater) {
  const auto folder = std::filesystem::temp_directory_path() / ("facetracker-found-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const cv::Mat still = writeComingAndGoing(folder);
  const FoundReport settled = restingOn(still);

  const int32_t lostAfter = 15;
  UdpReceiver listener;
  Process tracker({"env", "-u", "DISPLAY", buildDir + "/facetracker-replay", (folder / "frame_%03d.png").string(),
                   "--no-window", "--found", "--send", "127.0.0.1:" + std::to_string(listener.port())},
                  {{}, buildDir});
  FoundReports received;
  // Until found has gone 1 and back to 0, then a little more.
  std::optional<size_t> lost;
  const auto deadline = std::chrono::steady_clock::now() + 90s;
  while (std::chrono::steady_clock::now() < deadline && tracker.isRunning()) {
    if (auto d = listener.receive(500ms)) received.add(std::move(*d));
    const auto& r = received.reports;
    const auto gained = firstFrom(r, 0, [](const FoundReport& x) { return x.found == 1; });
    if (gained) lost = firstFrom(r, *gained, [](const FoundReport& x) { return x.found == 0; });
    if (lost && r.size() > *lost + 5) break;
  }
  tracker.signal(SIGTERM);
  EXPECT_EQ(tracker.waitForExit(20s), 0);
  EXPECT_EQ(tracker.standardOutput(), "");
  EXPECT_EQ(tracker.standardError(), "");
  std::filesystem::remove_all(folder);

  const auto& reports = received.reports;
  ASSERT_TRUE(lost) << reports.size() << " reports, found never went 1 then 0";
  const FoundReport rest{0, 0, 0.3125f, 0};
  // Before the face: the marker at rest in the centre, found 0.
  const size_t gained = *firstFrom(reports, 0, [](const FoundReport& x) { return x.found == 1; });
  ASSERT_GT(gained, 0u) << "the recording starts without a face";
  for (size_t i = 0; i < gained; ++i) ASSERT_TRUE(reports[i].sameMarker(rest) && reports[i].found == 0) << i;
  // Found goes 1 on the draw that accepts the face: the marker's first move.
  EXPECT_FALSE(reports[gained].sameMarker(rest));
  // It stays 1 while the face is there and lostAfter - 1 draws after it
  // was last accepted; the marker's last move is on an accepting draw, and
  // with the face moving on every detection that is the last one or close.
  size_t lastMove = gained;
  for (size_t i = gained + 1; i < *lost; ++i) {
    ASSERT_EQ(reports[i].found, 1) << i;
    if (!reports[i].sameMarker(reports[i - 1])) lastMove = i;
  }
  EXPECT_GE(*lost - lastMove, static_cast<size_t>(lostAfter)) << "lost too early";
  EXPECT_LE(*lost - lastMove, static_cast<size_t>(lostAfter + 10)) << "lost too late";
  // Without the face the marker stays where it was.
  EXPECT_TRUE(reports[*lost].sameMarker(reports[*lost - 1]));
  // While the face held still the marker rested on it, as in the window.
  size_t restOnFace = 0, run = 0;
  for (size_t i = gained; i < *lost; ++i) {
    run = reports[i].sameMarker(settled) ? run + 1 : 0;
    restOnFace = std::max(restOnFace, run);
  }
  EXPECT_GE(restOnFace, 5u) << "expected to rest at " << settled.x << " " << settled.y << " " << settled.size;
}

// Waits until the program has sent some reports: it is past setup and in its loop.
bool reporting(UdpReceiver& listener) {
  int datagrams = 0;
  return testsupport::eventually([&] { return listener.receive(100ms) && ++datagrams >= 9; }, 60s);
}

TEST(EndingOnASignal, BothModesEndWithStatusZeroAndNothingPrinted) {
  const std::string recording = fixtures + "/astronaut.png";
  for (const int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
    {
      SCOPED_TRACE("without a window");
      UdpReceiver listener;
      Process tracker({"env", "-u", "DISPLAY", buildDir + "/facetracker-replay", recording, "--no-window", "--send",
                       "127.0.0.1:" + std::to_string(listener.port())},
                      {{}, buildDir});
      ASSERT_TRUE(reporting(listener)) << tracker.standardError();
      tracker.signal(sig);
      EXPECT_EQ(tracker.waitForExit(20s), 0);
      EXPECT_EQ(tracker.standardOutput(), "");
      EXPECT_EQ(tracker.standardError(), "");
    }
    {
      SCOPED_TRACE("in a window");
      UdpReceiver listener;
      XProgram tracker({buildDir + "/facetracker-replay", recording, "--send",
                        "127.0.0.1:" + std::to_string(listener.port())},
                       buildDir);
      ASSERT_TRUE(reporting(listener)) << tracker.process().standardError();
      tracker.process().signal(sig);
      EXPECT_EQ(tracker.process().waitForExit(20s), 0);
      EXPECT_EQ(tracker.process().standardOutput(), "");
    }
  }
}

}  // namespace
