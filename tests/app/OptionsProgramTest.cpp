// The real programs' command lines: what each prints, its exit status and
// what a receiver gets. Runs in a network of its own (private_network_main).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "EmulatedCameras.h"
#include "OscReport.h"
#include "Paths.h"
#include "UdpReceiver.h"
#include "XProgram.h"

using namespace std::chrono_literals;
using testsupport::Bytes;
using testsupport::UdpReceiver;

namespace {

const std::string buildDir = testsupport::buildDir();
const std::string tracker = testsupport::programPath("facetracker");
const std::string replay = testsupport::programPath("facetracker-replay");
const std::string photo = testsupport::fixturePath("astronaut.png");

// Runs a program that must end by itself, with no display: one that opened a
// window would fail and print freeglut's complaint.
struct Ended {
  int status;
  std::string out, err;
};
Ended runWithoutDisplay(const std::vector<std::string>& argv, std::vector<std::string> environment = {}) {
  environment.push_back("DISPLAY=");
  testsupport::Process process(argv, {environment, buildDir});
  const auto status = process.waitForExit(30s);
  if (!status) ADD_FAILURE() << "still running: " << argv[0];
  return {status.value_or(-1), process.standardOutput(), process.standardError()};
}

std::string describe(const std::vector<std::string>& argv) {
  std::string text;
  for (const auto& a : argv) text += (text.empty() ? "" : " ") + a;
  return text;
}

TEST(Options, HelpVersionAndCameraListPrintAndEndWithStatusZeroOrOneOnAFullDisk) {
  struct Case {
    std::vector<std::string> argv;
    std::string out;
  };
  const Case cases[] = {
      {{tracker, "--help"}, usageText(Program::tracker)},
      {{replay, "--help"}, usageText(Program::replay)},
      {{tracker, "--version"}, "facetracker " FACETRACKER_VERSION "\n"},
      {{replay, "--version"}, "facetracker-replay " FACETRACKER_VERSION "\n"},
      {{tracker, "--list-cameras"}, cameraListText()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(describe(c.argv));
    const Ended ended = runWithoutDisplay(c.argv);
    EXPECT_EQ(ended.status, 0);
    EXPECT_EQ(ended.out, c.out);
    EXPECT_EQ(ended.err, "");

    // What was asked for cannot be written to a full disk: that is a
    // failure, as Debian's own tools say it.
    testsupport::Process::Options full{{"DISPLAY="}, buildDir};
    full.standardOutputFile = "/dev/full";
    testsupport::Process intoFullDisk(c.argv, full);
    EXPECT_EQ(intoFullDisk.waitForExit(30s), 1);
    const std::string name = c.argv[0] == tracker ? "facetracker" : "facetracker-replay";
    EXPECT_EQ(intoFullDisk.standardError(), name + ": write error: No space left on device\n");
  }
}

// Bad command lines: one line on standard error, status 2, no window (no
// display is set) and nothing sent, neither to the default port nor to a
// good destination given beside the bad value.
TEST(Options, BadValuesEndWithOneLineAndStatusTwoBeforeAnythingIsSent) {
  UdpReceiver defaultPort(12345);
  UdpReceiver given;
  const std::string good = "127.0.0.1:" + std::to_string(given.port());
  // Cascades that cannot be used: cut short in the middle of a tree, and a
  // folder. A relative name is taken from the working directory.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("cascades-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  {
    std::ifstream whole(testsupport::cascadePath(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(whole)), {});
    ASSERT_GT(text.size(), 1000u);
    std::ofstream(folder / "cut.xml", std::ios::binary) << text.substr(0, text.size() / 2);
  }
  const std::string cut = (folder / "cut.xml").string();
  // A FIFO would wait for a writer for good, /dev/zero never end, a sparse
  // file of 2 GB take its size in memory: refused before they are read.
  const std::string fifo = (folder / "fifo.xml").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string huge = (folder / "huge.xml").string();
  std::ofstream(huge).close();
  std::filesystem::resize_file(huge, std::uintmax_t{2} << 30);
  const std::string lbp = "/usr/share/opencv4/lbpcascades/lbpcascade_frontalface_improved.xml";
  struct Case {
    std::vector<std::string> argv;
    std::string err;
  };
  const Case cases[] = {
      {{tracker, "--send", good, "--bogus"}, "facetracker: unknown option '--bogus' (see --help)"},
      {{tracker, "--send", good, "--send"}, "facetracker: --send needs a value: HOST:PORT"},
      {{tracker, "--send", good, "--send", "no-such-host.invalid:9000"},
       "facetracker: --send 'no-such-host.invalid:9000': host 'no-such-host.invalid' does not resolve to an IPv4 "
       "address"},
      {{tracker, "--send", good, "--send", "localhost:70000"},
       "facetracker: --send 'localhost:70000': port '70000' is not a number from 1 to 65535"},
      {{tracker, "--send", "localhost", "--send", good},
       "facetracker: --send 'localhost': not HOST:PORT (an IPv4 address or a name, a colon, a UDP port)"},
      {{tracker, "--send", good, "--camera", "/dev/video-none"}, "facetracker: --camera '/dev/video-none': no such device"},
      {{tracker, "--send", good, "--camera", "x"},
       "facetracker: --camera 'x': not a capture device index (0, 1, ...) or a /dev/video path"},
      {{tracker, "--send", good, "--gate", "nan"}, "facetracker: --gate 'nan': not a number of pixels above 0"},
      {{tracker, "--max-step", "-1"}, "facetracker: --max-step '-1': not a number of pixels above 0"},
      {{tracker, "--lost-after", "0"}, "facetracker: --lost-after '0': not a whole number of draws from 1 to 2147483647"},
      {{replay, photo, "--send", good, "--camera", "1"}, "facetracker-replay: unknown option '--camera' (see --help)"},
      {{replay, photo, "--send", good, "--max-size-step", "inf"},
       "facetracker-replay: --max-size-step 'inf': not a number of pixels above 0"},
      {{replay, photo, "--send", "0.0.0.0:9000"},
       "facetracker-replay: --send '0.0.0.0:9000': host '0.0.0.0' resolves to 0.0.0.0, which is no destination"},
      {{tracker, "--send", good, "--cascade", cut},
       "facetracker: --cascade '" + cut +
           "': not a cascade OpenCV can use (a Haar or LBP cascade in its XML or YAML storage), or damaged"},
      {{replay, photo, "--send", good, "--cascade", photo},
       "facetracker-replay: --cascade '" + photo +
           "': not a cascade OpenCV can use (a Haar or LBP cascade in its XML or YAML storage), or damaged"},
      {{replay, photo, "--send", good, "--cascade", folder.string()},
       "facetracker-replay: --cascade '" + folder.string() + "': not a regular file"},
      {{tracker, "--send", good, "--cascade", "haarcascade_frontalface_default.xml"},
       "facetracker: --cascade 'haarcascade_frontalface_default.xml': no such file"},
      {{tracker, "--send", good, "--cascade", fifo}, "facetracker: --cascade '" + fifo + "': not a regular file"},
      {{replay, photo, "--send", good, "--cascade", "/dev/zero"},
       "facetracker-replay: --cascade '/dev/zero': not a regular file"},
      {{tracker, "--send", good, "--cascade", huge},
       "facetracker: --cascade '" + huge + "': 2147483648 bytes, more than a cascade holds (at most 16 MB)"},
      // Nothing below a cascade's window is ever found: 24 for the default
      // one, the window of a chosen one once it is loaded.
      {{tracker, "--send", good, "--max-face", "20"},
       "facetracker: --max-face 20 is below 24, the smallest face the cascade finds: no face would ever be found"},
      {{replay, photo, "--send", good, "--cascade", lbp, "--max-face", "40"},
       "facetracker-replay: --max-face 40 is below 45, the smallest face the cascade finds: no face would ever be "
       "found"},
      // 0.0.0.0/8, and one destination twice.
      {{tracker, "--send", good, "--tuio", "1:3333"},
       "facetracker: --tuio '1:3333': host '1' resolves to 0.0.0.1, which is no destination"},
      {{replay, photo, "--send", good, "--send", good},
       "facetracker-replay: --send '" + good + "': the same destination as --send '" + good +
           "': it would receive everything twice"},
      {{replay, photo, "--send", good, "--fps", "0"},
       "facetracker-replay: --fps '0': not a whole number of frames per second from 1 to 60"},
      {{replay, photo, "--send", good, "--min-face", "80", "--max-face", "40"},
       "facetracker-replay: --max-face 40 is below --min-face 80"},
      {{replay, "--send", good},
       "usage: facetracker-replay FILE [OPTION]...  (a video, or an image sequence such as frame_%03d.png; see "
       "--help)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(describe(c.argv));
    const Ended ended = runWithoutDisplay(c.argv);
    EXPECT_EQ(ended.status, 2);
    EXPECT_EQ(ended.err, c.err + "\n");
    EXPECT_EQ(ended.out, "");
  }
  std::filesystem::remove_all(folder);
  // The programs have ended: anything they sent is already queued here.
  EXPECT_EQ(defaultPort.receive(0ms), std::nullopt);
  EXPECT_EQ(given.receive(0ms), std::nullopt);
}

// Every destination, a broadcast address among them, gets every report as
// its own three datagrams in order; the first --send replaces the default.
TEST(Options, EveryDestinationReceivesTheSameReports) {
  UdpReceiver defaultPort(12345);
  UdpReceiver byNumber, byName;
  UdpReceiver byBroadcast(0, UdpReceiver::Bind::anyAddress);
  std::vector<UdpReceiver*> receivers{&byNumber, &byName, &byBroadcast};
  testsupport::XProgram program({replay, photo, "--send", "127.0.0.1:" + std::to_string(byNumber.port()), "--send",
                                 "localhost:" + std::to_string(byName.port()), "--send",
                                 "127.255.255.255:" + std::to_string(byBroadcast.port())},
                                buildDir);
  std::vector<std::vector<Bytes>> received(receivers.size());
  // Read all the while (a receive buffer holds a few seconds of reports).
  const auto enough = [&] {
    for (size_t i = 0; i < receivers.size(); ++i) {
      while (auto d = receivers[i]->receive(1ms)) received[i].push_back(std::move(*d));
    }
    for (const auto& r : received) {
      if (r.size() < 90) return false;
    }
    return true;
  };
  ASSERT_TRUE(testsupport::eventually(enough, 60s));
  program.pressKey("Escape");
  EXPECT_EQ(program.process().waitForExit(20s), 0);
  // It has ended, having sent the same whole reports to all three: the last
  // of them may still be on their way to one or another.
  const bool alike = testsupport::eventually(
      [&] {
        for (size_t i = 0; i < receivers.size(); ++i) {
          for (auto& d : receivers[i]->receiveQueued()) received[i].push_back(std::move(d));
        }
        return received[0].size() % 3 == 0 && received[1].size() == received[0].size() &&
               received[2].size() == received[0].size();
      },
      60s);
  EXPECT_TRUE(alike) << received[0].size() << ", " << received[1].size() << " and " << received[2].size()
                     << " datagrams";

  EXPECT_EQ(program.process().standardOutput(), "");
  EXPECT_EQ(defaultPort.receive(0ms), std::nullopt) << "the default destination was replaced";
  ASSERT_EQ(received[0].size() % 3, 0u) << "whole reports";
  const auto reports = testsupport::reportsOf(received[0]);
  EXPECT_EQ(reports.size() * 3, received[0].size()) << "x, y, size from the first datagram on";
  // The face is found and followed: the marker leaves its resting size.
  EXPECT_NE(reports.back().size, 0.3125f);
  EXPECT_EQ(received[1], received[0]) << "by name";
  EXPECT_EQ(received[2], received[0]) << "by broadcast";
}

// A destination that cannot be reached at start gets its line; the others
// still receive the report.
TEST(Options, AnUnreachableDestinationIsReportedAndTheOthersStillReceive) {
  // In the test's own network only loopback exists: 10.0.0.1 has no route.
  if (geteuid() != 0) GTEST_SKIP() << "needs the private network (root)";
  UdpReceiver listener;
  testsupport::XProgram program(
      {replay, photo, "--send", "10.0.0.1:9000", "--send", "127.0.0.1:" + std::to_string(listener.port())},
      buildDir);
  std::vector<Bytes> datagrams;
  ASSERT_TRUE(testsupport::eventually(
      [&] {
        while (auto d = listener.receive(1ms)) datagrams.push_back(std::move(*d));
        return datagrams.size() >= 30;
      },
      60s));
  program.pressKey("Escape");
  EXPECT_EQ(program.process().waitForExit(20s), 0);
  EXPECT_EQ(program.process().standardOutput(),
            "OF_ERROR: cannot send the face report to 10.0.0.1:9000: unable to connect udp socket\n");
  EXPECT_FALSE(testsupport::reportsOf(datagrams).empty());
}

// Two emulated USB cameras with a metadata node between them, as
// /dev/video0, /dev/video1 and /dev/video2.
const std::string twoCameras = "capture card=Left pictures=" + photo +
                               "; metadata; capture card=Right pictures=" +
                               testsupport::fixturePath("coffee_noface.png");

TEST(Options, CamerasAreListedAndAnIndexOrNodeThatIsNotThereIsRefused) {
  const std::vector<std::string> cameras{"EMULATED_V4L2=" + twoCameras, testsupport::emulatedCameraPreload()};
  struct Case {
    std::vector<std::string> argv;
    int status;
    std::string out, err;
  };
  const Case cases[] = {
      {{tracker, "--list-cameras"}, 0, "0 /dev/video0 Left\n1 /dev/video2 Right\n", ""},
      {{tracker, "--camera", "2"}, 2, "",
       "facetracker: --camera '2': no capture device 2 on this machine (2 found; see --list-cameras)\n"},
      {{tracker, "--camera", "/dev/video5"}, 2, "", "facetracker: --camera '/dev/video5': no such device\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(describe(c.argv));
    const Ended ended = runWithoutDisplay(c.argv, cameras);
    EXPECT_EQ(ended.status, c.status);
    EXPECT_EQ(ended.out, c.out);
    EXPECT_EQ(ended.err, c.err);
  }
}

// The chosen camera is the one that delivers frames, and the report flows.
TEST(Options, TheCameraChosenByIndexOrNodeDeliversTheFrames) {
  struct Case {
    std::string option, node;
  };
  for (const Case& c : {Case{"0", "/dev/video0"}, Case{"/dev/video2", "/dev/video2"}, Case{"1", "/dev/video2"}}) {
    SCOPED_TRACE("--camera " + c.option);
    testsupport::EmulatedCameraLog log;
    UdpReceiver listener;
    testsupport::XProgram program(
        {tracker, "--camera", c.option, "--send", "127.0.0.1:" + std::to_string(listener.port())}, buildDir,
        {"EMULATED_V4L2=" + twoCameras, log.environment(), testsupport::emulatedCameraPreload()});
    std::vector<Bytes> datagrams;
    ASSERT_TRUE(testsupport::eventually(
        [&] {
          while (auto d = listener.receive(1ms)) datagrams.push_back(std::move(*d));
          return log.frames().size() >= 10 && datagrams.size() >= 30;
        },
        60s));
    program.pressKey("Escape");
    EXPECT_EQ(program.process().waitForExit(20s), 0);
    EXPECT_EQ(program.process().standardOutput(), "");
    for (const auto& frame : log.frames()) ASSERT_EQ(frame.node, c.node);
  }
}

}  // namespace
