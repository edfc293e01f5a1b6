// A user's first run from a checkout: the programs in the build folder started
// from any working directory find the cascade the build put beside them, and on
// a machine without a display they say how to run under a virtual X server.
// The report is received on 127.0.0.1:12345 of a network of the test's own.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "OscReport.h"
#include "Paths.h"
#include "Process.h"
#include "RestingReport.h"
#include "Scenes.h"
#include "UdpReceiver.h"
#include "XProgram.h"
#include "Xvfb.h"

using namespace std::chrono_literals;
using testsupport::Bytes;
using testsupport::Report;
using testsupport::UdpReceiver;
using testsupport::XProgram;

namespace {

const std::string fixture = testsupport::fixturePath("astronaut.png");

// The source folder's data/ holds no cascade, and "/" has no data/ at all.
TEST(FirstRun, TheReplayStartedFromAnyFolderTracksWithTheCascadeBesideIt) {
  const Report settled = testsupport::restingReportOn(testsupport::fixture("astronaut.png"));
  for (const std::string& folder : {testsupport::sourceDir(), std::string("/")}) {
    UdpReceiver listener(12345);
    XProgram replay({testsupport::programPath("facetracker-replay"), fixture}, folder);
    bool rests = false;
    listener.receiveUntil(
        [&](const std::vector<Bytes>& all) {
          if (all.size() % 3 != 0) return false;
          const auto reports = testsupport::reportsOf(all);
          rests = !reports.empty() && reports.back() == settled;
          return rests;
        },
        60s);
    replay.pressKey("Escape");
    EXPECT_EQ(replay.process().waitForExit(10s), 0) << folder;
    EXPECT_TRUE(rests) << folder << ": the marker never came to rest on the face";
    EXPECT_EQ(replay.process().standardOutput(), "") << folder;
  }
}

// A plain Xvfb, as `xvfb-run -a` starts it, resets when its last client
// leaves: a program that looked for the display and let go of it before its
// window connected would meet a server in the middle of its reset.
TEST(FirstRun, TheWindowOpensEveryTimeOnAServerThatResetsWhenItsLastClientLeaves) {
  for (int start = 0; start < 20; ++start) {
    SCOPED_TRACE(testing::Message() << "start " << start);
    const testsupport::Xvfb server(1280, 1024, testsupport::Xvfb::OnLastClient::reset);
    UdpReceiver listener;
    testsupport::Process replay(
        {testsupport::programPath("facetracker-replay"), "--send", "127.0.0.1:" + std::to_string(listener.port()),
         fixture},
        testsupport::Process::Options({"DISPLAY=" + server.display()}));
    // Its window drawn: reports arrive.
    const auto got = listener.receiveUntil([](const std::vector<Bytes>& all) { return all.size() >= 3; }, 60s);
    EXPECT_GE(got.size(), 3u) << replay.standardError();
    replay.signal(SIGTERM);
    EXPECT_EQ(replay.waitForExit(30s), 0);
    EXPECT_EQ(replay.standardError(), "");
  }
}

TEST(FirstRun, WithoutADisplayTheProgramsSayHowToRunUnderXvfb) {
  struct Case {
    std::vector<std::string> argv;
    std::string display;  // empty: DISPLAY unset
    std::string line;
  };
  const std::string tracker = testsupport::programPath("facetracker");
  const std::string replay = testsupport::programPath("facetracker-replay");
  const std::string advice = ": run it under a virtual X server: xvfb-run -a ";
  char folderTemplate[] = "/tmp/facetracker-first-run-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(folderTemplate));
  const std::string folder = folderTemplate;
  const std::string oddName = folder + "/it's a face.png";
  std::filesystem::copy_file(fixture, oddName);
  const Case cases[] = {
      {{tracker}, "", "facetracker: no display" + advice + tracker},
      {{replay, fixture}, "", "facetracker-replay: no display" + advice + replay + " " + fixture},
      // No X server listens on display 1999.
      {{tracker}, ":1999", "facetracker: cannot open display :1999" + advice + tracker},
      // Arguments come back as they would have to be typed.
      {{replay, oddName}, "", "facetracker-replay: no display" + advice + replay + " '" + folder + "/it'\\''s a face.png'"},
  };
  UdpReceiver listener(12345);
  for (const Case& c : cases) {
    unsetenv("DISPLAY");
    testsupport::Process::Options options;
    if (!c.display.empty()) options.extraEnvironment = {"DISPLAY=" + c.display};
    testsupport::Process program(c.argv, options);
    EXPECT_EQ(program.waitForExit(20s), 1) << c.line;
    EXPECT_EQ(program.standardError(), c.line + "\n");
    EXPECT_EQ(program.standardOutput(), "") << c.line;
  }
  // Datagrams on loopback are queued before the send returns: none came.
  EXPECT_FALSE(listener.receive(0ms)) << "a program without a window sent a report";
  std::filesystem::remove_all(folder);
}

}  // namespace
