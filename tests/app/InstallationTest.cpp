// The programs as an installation runs them: facetracker-replay with
// --no-window and no DISPLAY on a recording in which a face comes and goes,
// the report with "/face/found" received on an ephemeral port, both window
// modes ended by SIGTERM and SIGINT, and `cmake --install` under a prefix of
// a user's choosing.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <opencv2/core/mat.hpp>
#include <optional>
#include <string>

#include "OscDecoder.h"
#include "OscReport.h"
#include "Paths.h"
#include "PrivateNetwork.h"
#include "Process.h"
#include "RestingReport.h"
#include "Scenes.h"
#include "UdpReceiver.h"
#include "XProgram.h"
#include "Xvfb.h"

using namespace std::chrono_literals;
using testsupport::Bytes;
using testsupport::FoundReport;
using testsupport::Process;
using testsupport::Report;
using testsupport::UdpReceiver;
using testsupport::XProgram;

namespace {

const std::string buildDir = testsupport::buildDir();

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
cv::Mat writeComingAndGoing(testsupport::ImageSequence& recording) {
  const cv::Mat face = testsupport::fixture("astronaut.png");
  const cv::Mat empty = testsupport::fixture("coffee_noface.png");
  recording.add(empty, 30);
  recording.add(face, 120);
  for (int shift = 1; shift <= 30; ++shift) recording.add(testsupport::shifted(face, shift));
  recording.add(empty, 60);
  return face;
}

TEST(WithoutAWindow, FoundGoesOneWhenTheFaceIsAcceptedAndZeroLostAfterDrawsLater) {
  testsupport::ImageSequence recording("found");
  const cv::Mat still = writeComingAndGoing(recording);
  const Report settled = testsupport::restingReportOn(still);

  const int32_t lostAfter = 15;
  UdpReceiver listener;
  Process tracker({"env", "-u", "DISPLAY", testsupport::programPath("facetracker-replay"), recording.pattern(),
                   "--no-window", "--found", "--send", "127.0.0.1:" + std::to_string(listener.port())},
                  {{}, buildDir});
  // Until found has gone 1 and back to 0, then a little more.
  std::optional<size_t> lost;
  const auto datagrams = listener.receiveUntil(
      [&](const std::vector<Bytes>& all) {
        if (all.size() % 4 != 0 || !tracker.isRunning()) return !tracker.isRunning();
        const auto r = testsupport::foundReportsOf(all);
        const auto gained = firstFrom(r, 0, [](const FoundReport& x) { return x.found == 1; });
        if (gained) lost = firstFrom(r, *gained, [](const FoundReport& x) { return x.found == 0; });
        return lost && r.size() > *lost + 5;
      },
      90s);
  tracker.signal(SIGTERM);
  EXPECT_EQ(tracker.waitForExit(20s), 0);
  EXPECT_EQ(tracker.standardOutput(), "");
  EXPECT_EQ(tracker.standardError(), "");

  const auto reports = testsupport::foundReportsOf(datagrams);
  ASSERT_TRUE(lost) << reports.size() << " reports, found never went 1 then 0";
  const Report rest{0, 0, 0.3125f};
  // Before the face: the marker at rest in the centre, found 0.
  const size_t gained = *firstFrom(reports, 0, [](const FoundReport& x) { return x.found == 1; });
  ASSERT_GT(gained, 0u) << "the recording starts without a face";
  for (size_t i = 0; i < gained; ++i) ASSERT_TRUE(reports[i].marker == rest && reports[i].found == 0) << i;
  // Found goes 1 on the draw that accepts the face: the marker's first move.
  EXPECT_FALSE(reports[gained].marker == rest);
  // It stays 1 while the face is there and lostAfter - 1 draws after it
  // was last accepted; the marker's last move is on an accepting draw, and
  // with the face moving on every detection that is the last one or close.
  size_t lastMove = gained;
  for (size_t i = gained + 1; i < *lost; ++i) {
    ASSERT_EQ(reports[i].found, 1) << i;
    if (!(reports[i].marker == reports[i - 1].marker)) lastMove = i;
  }
  EXPECT_GE(*lost - lastMove, static_cast<size_t>(lostAfter)) << "lost too early";
  EXPECT_LE(*lost - lastMove, static_cast<size_t>(lostAfter + 10)) << "lost too late";
  // Without the face the marker stays where it was.
  EXPECT_TRUE(reports[*lost].marker == reports[*lost - 1].marker);
  // While the face held still the marker rested on it, as in the window.
  size_t restOnFace = 0, run = 0;
  for (size_t i = gained; i < *lost; ++i) {
    run = reports[i].marker == settled ? run + 1 : 0;
    restOnFace = std::max(restOnFace, run);
  }
  EXPECT_GE(restOnFace, 5u) << "expected to rest at " << settled.x << " " << settled.y << " " << settled.size;
}

// Waits until the program has sent some reports: it is past setup and in its loop.
bool reporting(UdpReceiver& listener) {
  return listener.receiveUntil([](const std::vector<Bytes>& all) { return all.size() >= 9; }, 60s).size() >= 9;
}

TEST(EndingOnASignal, BothModesEndWithStatusZeroAndNothingPrinted) {
  const std::string recording = testsupport::fixturePath("astronaut.png");
  for (const int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
    {
      SCOPED_TRACE("without a window");
      UdpReceiver listener;
      Process tracker({"env", "-u", "DISPLAY", testsupport::programPath("facetracker-replay"), recording, "--no-window", "--send",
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
      XProgram tracker({testsupport::programPath("facetracker-replay"), recording, "--send",
                        "127.0.0.1:" + std::to_string(listener.port())},
                       buildDir);
      ASSERT_TRUE(reporting(listener)) << tracker.process().standardError();
      tracker.process().signal(sig);
      EXPECT_EQ(tracker.process().waitForExit(20s), 0);
      EXPECT_EQ(tracker.process().standardOutput(), "");
    }
  }
}

// The programs find the cascade from their own folder (../share/...), so an
// installation works wherever it was put, started from any folder.
TEST(Installed, UnderAnyPrefixTheReplayFindsItsCascade) {
  char prefixTemplate[] = "/tmp/facetracker-prefix-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(prefixTemplate));
  const std::filesystem::path prefix = std::string(prefixTemplate) + "/some where";
  ASSERT_EQ(testsupport::runCommand({CMAKE_COMMAND, "--install", buildDir, "--prefix", prefix.string()}, {}, 120s), 0);
  ASSERT_TRUE(std::filesystem::exists(prefix / "share/facetracker/data/haarcascade_frontalface_default.xml"));
  ASSERT_FALSE(std::filesystem::exists(prefix / "bin/data")) << "only the installed data folder can be found";

  const Report settled = testsupport::restingReportOn(testsupport::fixture("astronaut.png"));
  UdpReceiver listener;
  Process replay({"env", "-u", "DISPLAY", (prefix / "bin/facetracker-replay").string(),
                  testsupport::fixturePath("astronaut.png"), "--no-window", "--send",
                  "127.0.0.1:" + std::to_string(listener.port())},
                 {{}, "/"});
  bool rests = false;
  listener.receiveUntil(
      [&](const std::vector<Bytes>& all) {
        if (all.size() % 3 != 0) return false;
        const auto reports = testsupport::reportsOf(all);
        rests = !reports.empty() && reports.back() == settled;
        return rests;
      },
      60s);
  replay.signal(SIGTERM);
  EXPECT_EQ(replay.waitForExit(20s), 0);
  EXPECT_TRUE(rests) << "the marker never came to rest on the face";
  EXPECT_EQ(replay.standardOutput(), "") << "no 'Could not load Haar cascade' line";
  std::filesystem::remove_all(prefixTemplate);
}

// A service manager may stop a service the moment it has started: a stop
// that comes before the program could answer it (held back here by the
// blocked mask the program starts with, as if it had come before the program
// installed its handlers) ends it cleanly too, with or without a window.
TEST(EndingOnASignal, AStopAsSoonAsTheProcessExistsEndsItWithStatusZero) {
  const testsupport::Xvfb xvfb;
  const std::string recording = testsupport::fixturePath("astronaut.png");
  const struct {
    const char* name;
    std::vector<std::string> argv;
    std::string display;
  } cases[] = {
      {"replay without a window", {testsupport::programPath("facetracker-replay"), recording, "--no-window"}, ""},
      {"replay in a window", {testsupport::programPath("facetracker-replay"), recording}, xvfb.display()},
      {"camera program without a window", {testsupport::programPath("facetracker"), "--no-window"}, ""},
      {"camera program in a window", {testsupport::programPath("facetracker")}, xvfb.display()},
  };
  for (const auto& c : cases) {
    for (const int sig : {SIGTERM, SIGINT}) {
      SCOPED_TRACE(std::string(c.name) + (sig == SIGTERM ? ", SIGTERM" : ", SIGINT"));
      UdpReceiver listener;
      std::vector<std::string> argv = c.argv;
      argv.insert(argv.end(), {"--send", "127.0.0.1:" + std::to_string(listener.port())});
      Process::Options options{{"DISPLAY=" + c.display}, buildDir};
      options.stopSignalsHeld = true;
      Process tracker(argv, options);
      tracker.signal(sig);
      EXPECT_EQ(tracker.waitForExit(60s), 0);
      EXPECT_EQ(tracker.standardError(), "");
    }
  }
}

// A stop that comes while the programs load what they need at start (the
// replay's decoders, the landmark model: a second or more) ends them at
// once with status 0, without waiting for the load: sent as soon as the
// program answers stop signals, the exit comes well before the load would
// have ended (half of the same start's time to its first datagram, measured
// here unstopped).
TEST(EndingOnASignal, AStopWhileTheProgramsLoadEndsThemAtOnce) {
  const std::string recording = testsupport::fixturePath("astronaut.png");
  const struct {
    const char* name;
    std::vector<std::string> argv;
  } cases[] = {
      {"the replay's decoders", {testsupport::programPath("facetracker-replay"), recording}},
      {"the landmark model", {testsupport::programPath("facetracker-replay"), recording, "--gestures"}},
      {"the camera program's landmark model", {testsupport::programPath("facetracker"), "--gestures"}},
  };
  using Clock = std::chrono::steady_clock;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> argv = {"env", "-u", "DISPLAY"};
    argv.insert(argv.end(), c.argv.begin(), c.argv.end());
    argv.push_back("--no-window");
    UdpReceiver listener;
    argv.insert(argv.end(), {"--send", "127.0.0.1:" + std::to_string(listener.port())});

    Clock::time_point started = Clock::now();
    Clock::duration toFirstDatagram{};
    {
      Process unstopped(argv, {{}, buildDir});
      ASSERT_TRUE(listener.receive(120s)) << unstopped.standardError();
      toFirstDatagram = Clock::now() - started;
      unstopped.signal(SIGTERM);
      EXPECT_EQ(unstopped.waitForExit(60s), 0);
    }
    listener.drain(std::chrono::milliseconds(0));

    Process stopped(argv, {{}, buildDir});
    ASSERT_TRUE(testsupport::eventually([&] { return stopped.catches(SIGTERM) || !stopped.isRunning(); }, 60s));
    const Clock::time_point signalled = Clock::now();
    stopped.signal(SIGTERM);
    EXPECT_EQ(stopped.waitForExit(60s), 0);
    const Clock::duration toExit = Clock::now() - signalled;
    EXPECT_LT(toExit, toFirstDatagram / 2) << "ended " << std::chrono::duration<double>(toExit).count()
                                           << " s after the stop; an unstopped start sends after "
                                           << std::chrono::duration<double>(toFirstDatagram).count() << " s";
    EXPECT_FALSE(listener.receive(std::chrono::milliseconds(0))) << "it sent something";
    EXPECT_EQ(stopped.standardOutput(), "");
    EXPECT_EQ(stopped.standardError(), "");
  }
}

// Standard output a pipe whose reader has gone (`| head`, a journal that
// went away): the lines the program writes there fail, and it reports on.
TEST(WithoutAWindow, ABrokenPipeAsStandardOutputDoesNotEndTheReport) {
  UdpReceiver listener;
  // A sequence with a frame missing: its warning comes with the first frames.
  testsupport::ImageSequence recording("broken-pipe");
  recording.add(testsupport::fixture("astronaut.png"), 5);
  std::filesystem::remove(recording.folder() / "frame_0002.png");
  Process::Options options{{}, buildDir};
  options.standardOutputToClosedPipe = true;
  Process tracker({"env", "-u", "DISPLAY", testsupport::programPath("facetracker-replay"), recording.pattern(),
                   "--no-window", "--send", "127.0.0.1:" + std::to_string(listener.port())},
                  options);
  const auto got = listener.receiveUntil([](const std::vector<Bytes>& all) { return all.size() >= 90; }, 60s);
  EXPECT_GE(got.size(), 90u) << "status " << tracker.waitForExit(std::chrono::milliseconds(0)).value_or(-1);
  EXPECT_TRUE(tracker.isRunning());
  tracker.signal(SIGTERM);
  EXPECT_EQ(tracker.waitForExit(20s), 0);
  EXPECT_EQ(tracker.standardError(), "");
}

// The address space a program takes once it reports, in bytes (VmSize).
unsigned long long addressSpaceOf(const Process& program) {
  std::ifstream status("/proc/" + std::to_string(program.pid()) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  }
  return 0;
}

// Under a memory limit (`ulimit -v`, as a small board's service may run)
// nothing aborts. The replay of a crowded picture with every person's
// landmarks, at a limit under which OpenCV's detector could not start its
// threads, either reports on, having told what it lacked in one line, ends
// with status 1 and one line saying what failed, or (where the libraries
// leave too little room for the model) with status 2 and the model's memory
// line. A landmark model that
// does not fit (a limit a little above what the program takes without it)
// is told as memory, not as a package to install.
TEST(WithoutAWindow, UnderAMemoryLimitNothingAborts) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any such limit allows";
#else
  testsupport::ImageSequence crowd("crowd");
  crowd.add(testsupport::crowdedScene(20), 3);
  {
    UdpReceiver listener;
    Process::Options options{{}, buildDir};
    options.addressSpaceLimit = 420ull << 20;
    Process tracker({"env", "-u", "DISPLAY", testsupport::programPath("facetracker-replay"), crowd.pattern(),
                     "--no-window", "--faces", "32", "--gestures", "--send",
                     "127.0.0.1:" + std::to_string(listener.port())},
                    options);
    // Until it has reported enough or has ended, whichever comes first.
    std::vector<Bytes> got;
    std::optional<int> ended;
    const auto deadline = std::chrono::steady_clock::now() + 90s;
    while (got.size() < 300 && !(ended = tracker.waitForExit(std::chrono::milliseconds(0))) &&
           std::chrono::steady_clock::now() < deadline) {
      const std::size_t before = got.size();
      std::vector<Bytes> more =
          listener.receiveUntil([&](const std::vector<Bytes>& all) { return before + all.size() >= 300; }, 1s);
      std::move(more.begin(), more.end(), std::back_inserter(got));
    }
    const std::string err = tracker.standardError();
    if (ended && *ended == 2) {
      // Where the libraries take more room (Debian 13's), the model cannot
      // be loaded under this limit at all: told as memory, nothing sent.
      EXPECT_EQ(err, "facetracker-replay: landmark model '" + testsupport::landmarkModelPath() +
                         "': cannot be loaded: not enough memory\n");
      EXPECT_TRUE(got.empty());
    } else if (ended) {
      EXPECT_EQ(*ended, 1) << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    } else {
      EXPECT_GE(got.size(), 300u) << "it reports on";
      tracker.signal(SIGTERM);
      EXPECT_EQ(tracker.waitForExit(60s), 0);
      const std::string out = tracker.standardOutput();
      EXPECT_LE(std::count(out.begin(), out.end(), '\n'), 2) << out;
      EXPECT_EQ(tracker.standardError(), "");
    }
  }
  // What the camera program takes without the model (70 MB once loaded).
  unsigned long long withoutModel = 0;
  {
    UdpReceiver listener;
    Process tracker({"env", "-u", "DISPLAY", testsupport::programPath("facetracker"), "--no-window", "--send",
                     "127.0.0.1:" + std::to_string(listener.port())},
                    {{}, buildDir});
    ASSERT_TRUE(listener.receive(60s));
    withoutModel = addressSpaceOf(tracker);
    ASSERT_GT(withoutModel, 0u);
  }
  Process::Options options{{}, buildDir};
  options.addressSpaceLimit = withoutModel + (30ull << 20);
  Process tracker({"env", "-u", "DISPLAY", testsupport::programPath("facetracker"), "--no-window", "--gestures"},
                  options);
  EXPECT_EQ(tracker.waitForExit(60s), 2);
  const std::string err = tracker.standardError();
  EXPECT_EQ(err, "facetracker: landmark model '" + testsupport::landmarkModelPath() +
                     "': cannot be loaded: not enough memory\n");
#endif
}

// Started with standard output or error closed (cron, some service
// managers), the program must not let its socket take descriptor 1 or 2:
// then every console line would go to the receiver. A recording with a
// frame that cannot be read makes lines on both (the decoder's own on
// standard error, the warning on standard output) while the report flows.
TEST(WithoutAWindow, StartedWithAStandardDescriptorClosedItSendsOnlyTheReport) {
  testsupport::ImageSequence recording("closed-descriptors");
  recording.add(testsupport::fixture("astronaut.png"), 10);
  {
    // A file of its own in place of the link: the other frames stay whole.
    const std::string damaged = (recording.folder() / "frame_0005.png").string();
    std::ifstream in(damaged, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::remove(damaged.c_str());
    std::ofstream(damaged, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  }
  for (const int closed : {1, 2}) {
    SCOPED_TRACE("descriptor " + std::to_string(closed) + " closed");
    UdpReceiver listener;
    Process::Options options{{"DISPLAY="}, buildDir};
    options.closedDescriptors = {closed};
    Process tracker({testsupport::programPath("facetracker-replay"), recording.pattern(), "--no-window", "--send",
                     "127.0.0.1:" + std::to_string(listener.port())},
                    options);
    // Long enough for the damaged frame to come round several times.
    const auto datagrams =
        listener.receiveUntil([](const std::vector<Bytes>& all) { return all.size() >= 300; }, 90s);
    tracker.signal(SIGTERM);
    EXPECT_EQ(tracker.waitForExit(20s), 0);
    ASSERT_GE(datagrams.size(), 300u);
    for (size_t i = 0; i < datagrams.size(); ++i) {
      const testsupport::OscDecoding decoding = testsupport::decodeOsc(datagrams[i]);
      ASSERT_TRUE(decoding && decoding.packet->bundle())
          << "datagram " << i << " is not an OSC bundle (" << decoding.error << "): " << datagrams[i];
    }
    EXPECT_FALSE(testsupport::reportsOf(datagrams).empty());
  }
}

// A service started at boot may come up before the network: the report
// channel that could not be opened at start is tried again, and once the
// network is there the report flows, with one line to say so.
TEST(WithoutAWindow, ANetworkThatComesUpLaterGetsTheReport) {
  std::optional<testsupport::LoopbackDown> noNetwork(std::in_place);
  if (!noNetwork->isDown()) GTEST_SKIP() << "needs a network of the test's own";
  const uint16_t port = 12345;
  Process tracker({testsupport::programPath("facetracker-replay"), testsupport::fixturePath("astronaut.png"),
                   "--no-window", "--send", "127.0.0.1:" + std::to_string(port)},
                  {{"DISPLAY="}, buildDir});
  const std::string failed =
      "OF_ERROR: cannot send the face report to 127.0.0.1:12345: unable to connect udp socket\n";
  ASSERT_TRUE(testsupport::eventually([&] { return tracker.standardOutput() == failed; }, 60s))
      << tracker.standardOutput();
  noNetwork.reset();
  UdpReceiver listener(port);
  const auto datagrams = listener.receiveUntil([](const std::vector<Bytes>& all) { return all.size() >= 90; }, 60s);
  tracker.signal(SIGTERM);
  EXPECT_EQ(tracker.waitForExit(20s), 0);
  EXPECT_GE(testsupport::reportsOf(datagrams).size(), 29u);
  EXPECT_EQ(tracker.standardOutput(), failed + "OF_WARNING: the face report goes to 127.0.0.1:12345 now\n");
}

}  // namespace
