// The real facetracker-replay without a window in its lighter modes, on a
// replayed face that holds still: the marker comes to rest where the default
// search makes it rest, the report received on an ephemeral port.
#include <gtest/gtest.h>

#include <csignal>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "OscReport.h"
#include "Paths.h"
#include "Process.h"
#include "RestingReport.h"
#include "Scenes.h"
#include "UdpReceiver.h"

using namespace std::chrono_literals;
using testsupport::Bytes;
using testsupport::Process;
using testsupport::Report;
using testsupport::UdpReceiver;

namespace {

const char* const kLbpCascade = "/usr/share/opencv4/lbpcascades/lbpcascade_frontalface_improved.xml";

const Report kStart{0, 0, 0.3125f};

// Runs the replay of `recording` with `options` until its report has left
// the start and stayed the same for 30 reports in a row, and gives that
// report.
Report restOf(const std::string& recording, const std::vector<std::string>& options) {
  UdpReceiver listener;
  std::vector<std::string> argv = {"env", "-u", "DISPLAY", testsupport::programPath("facetracker-replay"), recording,
                                   "--no-window", "--send", "127.0.0.1:" + std::to_string(listener.port())};
  argv.insert(argv.end(), options.begin(), options.end());
  Process tracker(argv, {{}, testsupport::buildDir()});
  size_t same = 0;
  const auto datagrams = listener.receiveUntil(
      [&](const std::vector<Bytes>& all) {
        if (all.size() % 3 != 0) return false;
        const auto reports = testsupport::reportsOf(all);
        // Not the marker's start in the centre, which it holds until the
        // first frame comes, however late.
        const bool moved = !(reports.back() == kStart);
        same = moved && reports.size() > 1 && reports.back() == reports[reports.size() - 2] ? same + 1 : 0;
        return same >= 30 || !tracker.isRunning();
      },
      120s);
  tracker.signal(SIGTERM);
  EXPECT_EQ(tracker.waitForExit(30s), 0);
  EXPECT_EQ(tracker.standardError(), "");
  EXPECT_GE(same, 30u) << "never came to rest";
  const auto reports = testsupport::reportsOf(datagrams);
  return reports.empty() ? Report{0, 0, 0} : reports.back();
}

// Within `pixels` camera pixels in centre and size.
void expectNear(const Report& a, const Report& b, float pixels) {
  EXPECT_NEAR(a.x * 320, b.x * 320, pixels);
  EXPECT_NEAR(a.y * 240, b.y * 240, pixels);
  EXPECT_NEAR(a.size * 320, b.size * 320, pixels);
}

TEST(LightReplay, TheMarkerRestsWhereTheDefaultSearchMakesItRest) {
  const struct {
    const char* name;
    cv::Mat picture;
  } scenes[] = {
      {"astronaut", testsupport::fixture("astronaut.png")},
      {"basketball moved right and down", testsupport::shifted(testsupport::fixture("basketball.png"), 50, 30)},
  };
  const std::vector<std::vector<std::string>> modes = {
      {"--search-near"},
      {"--search-near", "--full-search-every", "30"},
      {"--search-near", "--fps", "12", "--max-face", "200"},
  };
  for (const auto& scene : scenes) {
    SCOPED_TRACE(scene.name);
    testsupport::ImageSequence recording("light-replay");
    recording.add(scene.picture);
    // Where the default comes to rest: on the one face the full search finds.
    const Report settled = testsupport::restingReportOn(scene.picture);
    for (const auto& mode : modes) {
      SCOPED_TRACE(mode.front() + " ... " + mode.back());
      expectNear(restOf(recording.pattern(), mode), settled, 2);
    }
  }
}

TEST(LightReplay, AnotherCascadeIsTheOneThatFindsTheFace) {
  // The LBP cascade puts the astronaut's face elsewhere than the Haar one:
  // the marker rests on the LBP cascade's face.
  const cv::Mat picture = testsupport::fixture("astronaut.png");
  testsupport::ImageSequence recording("light-cascade");
  recording.add(picture);
  const Report haar = testsupport::restingReportOn(picture);
  cv::Mat rgb;
  cv::cvtColor(picture, rgb, cv::COLOR_BGR2RGB);
  const Report lbp = testsupport::restingReportOn(rgb.data, true, kLbpCascade);
  ASSERT_FALSE(lbp == haar);
  const Report rest = restOf(recording.pattern(), {"--cascade", kLbpCascade});
  EXPECT_EQ(rest, lbp);
}

}  // namespace
