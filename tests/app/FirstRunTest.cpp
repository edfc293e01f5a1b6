// A user's first run from a checkout: the programs in the build folder started
// from any working directory find the cascade the build put beside them, and on
// a machine without a display they say how to run under a virtual X server.
// The report is received on 127.0.0.1:12345 of a network of the test's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "OscReport.h"
#include "RestingReport.h"
#include "UdpReceiver.h"
#include "XProgram.h"
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

using namespace std::chrono_literals;
using testsupport::Bytes;
using testsupport::Report;
using testsupport::UdpReceiver;
using testsupport::XProgram;

namespace {

const std::string buildDir = FACETRACKER_BUILD_DIR;
const std::string fixture = std::string(FACETRACKER_FIXTURES_DIR) + "/astronaut.png";

// Where the marker comes to rest on the fixture's face.
Report settledOnFixture() {
  const cv::Mat bgr = cv::imread(fixture, cv::IMREAD_COLOR);
  return testsupport::restingReportOn(bgr.data, false, buildDir + "/data/haarcascade_frontalface_default.xml");
}

// The source folder's data/ holds no cascade, and "/" has no data/ at all.
TEST(FirstRun, TheReplayStartedFromAnyFolderTracksWithTheCascadeBesideIt) {
  const Report settled = settledOnFixture();
  for (const std::string& folder : {std::string(FACETRACKER_SOURCE_DIR), std::string("/")}) {
    UdpReceiver listener(12345);
    XProgram replay({buildDir + "/facetracker-replay", fixture}, folder);
    std::vector<Bytes> datagrams;
    bool rests = false;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!rests && std::chrono::steady_clock::now() < deadline) {
      if (auto d = listener.receive(500ms)) datagrams.push_back(std::move(*d));
      if (datagrams.size() % 3 == 0 && !datagrams.empty()) {
        const auto reports = testsupport::reportsOf(datagrams);
        rests = !reports.empty() && reports.back() == settled;
      }
    }
    replay.pressKey("Escape");
    EXPECT_EQ(replay.process().waitForExit(10s), 0) << folder;
    EXPECT_TRUE(rests) << folder << ": the marker never came to rest on the face";
    EXPECT_EQ(replay.process().standardOutput(), "") << folder;
  }
}

TEST(FirstRun, WithoutADisplayTheProgramsSayHowToRunUnderXvfb) {
  struct Case {
    std::vector<std::string> argv;
    std::string display;  // empty: DISPLAY unset
    std::string line;
  };
  const std::string tracker = buildDir + "/facetracker";
  const std::string replay = buildDir + "/facetracker-replay";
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
