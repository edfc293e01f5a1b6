// facetracker-replay --gestures as a user runs it: without a window, on a
// replayed face, its datagrams decoded by an independent OSC decoder (liblo's
// oscdump) and framed as received on 127.0.0.1; and landmark model files it
// cannot use, each refused in one line with status 2 before anything is sent.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "FaceCheck.h"
#include "FaceReading.h"
#include "LandmarkFitter.h"
#include "Landmarks.h"
#include "OscReport.h"
#include "Paths.h"
#include "Process.h"
#include "Scenes.h"
#include "UdpReceiver.h"
#include "ofxOscSender.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

using namespace std::chrono_literals;
using testsupport::Bytes;
using testsupport::Process;
using testsupport::UdpReceiver;

namespace {

namespace fs = std::filesystem;

// One message as oscdump prints it: "<time tag> <address> <types> <values>".
struct Decoded {
  std::string timeTag;
  std::string address;
  std::string types;
  std::vector<double> values;
};

std::vector<Decoded> decodedAfterLastReady(const std::string& output) {
  std::vector<Decoded> messages;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    Decoded m;
    fields >> m.timeTag >> m.address >> m.types;
    for (double v; fields >> v;) m.values.push_back(v);
    if (m.address == "/ready") {
      messages.clear();
    } else if (!m.address.empty()) {
      messages.push_back(m);
    }
  }
  return messages;
}

// oscdump on a free port, listening once a probe sent there comes out.
class Oscdump {
 public:
  Oscdump() : port_(freePort()), dump_({"oscdump", "-L", std::to_string(port_)}) {
    ofxOscSender probe;
    probe.openTarget("127.0.0.1", port_);
    ofxOscMessage ready;
    ready.assignAddress("/ready");
    listening_ = testsupport::eventually(
        [&] {
          probe.transmitMessage(ready);
          return dump_.standardOutput().find("/ready") != std::string::npos;
        },
        60s);
  }
  bool listening() const { return listening_; }
  uint16_t port() const { return port_; }
  std::vector<Decoded> decoded() const { return decodedAfterLastReady(dump_.standardOutput()); }

 private:
  static uint16_t freePort() {
    UdpReceiver probe;
    return probe.port();
  }
  uint16_t port_;
  Process dump_;
  bool listening_ = false;
};

// The addresses of a bundle datagram's elements, which must all be messages.
std::vector<std::string> bundleAddresses(const Bytes& datagram) {
  const testsupport::OscPacket packet = testsupport::packetOf(datagram);
  std::vector<std::string> addresses;
  if (!packet.bundle()) {
    ADD_FAILURE() << "not a bundle: " << packet;
    return addresses;
  }
  for (const testsupport::OscPacket& element : packet.bundle()->elements) {
    if (!element.message()) {
      ADD_FAILURE() << "a bundle where a message was expected: " << element;
      continue;
    }
    addresses.push_back(element.message()->address);
  }
  return addresses;
}

const std::vector<std::string> kGestureAddresses = {
    "/found",
    "/score",
    "/pose/position",
    "/pose/scale",
    "/pose/orientation",
    "/gesture/mouth/width",
    "/gesture/mouth/height",
    "/gesture/eyebrow/left",
    "/gesture/eyebrow/right",
    "/gesture/eye/left",
    "/gesture/eye/right",
    "/gesture/jaw",
    "/gesture/nostrils",
    "/raw",
};

// The points the program fits on the face the cascade finds in a replayed
// picture: those of LandmarkFitter, which fits as bare dlib does on its
// enlarged view of the face (tests/detection/FitterTest.cpp).
FaceLandmarks fitOnTheReplayedFrame(const std::string& photo, const ofRectangle& box) {
  const LandmarkFitter::Loaded loaded = LandmarkFitter::load(testsupport::landmarkModelPath());
  if (!loaded.fitter) throw std::runtime_error(loaded.failure.why());
  const cv::Mat bgr = cv::imread(testsupport::fixturePath(photo), cv::IMREAD_COLOR);
  if (bgr.empty()) throw std::runtime_error("cannot read " + photo);
  cv::Mat rgb, gray;
  cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
  cv::cvtColor(rgb, gray, cv::COLOR_RGB2GRAY);
  const std::optional<LandmarkFitter::Fit> fit = loaded.fitter->fit(gray, box);
  if (!fit) throw std::runtime_error("no fit on " + photo);
  return fit->landmarks;
}

// What the bundle says about astronaut.png: the reading of the landmarks dlib
// fits there, in message order.
std::vector<std::vector<double>> expectedValues(const FaceLandmarks& points) {
  const FaceReading r = *readFace(points, 320, 240);
  const FacePose& p = r.pose;
  const FaceGestures& g = r.gestures;
  std::vector<double> raw;
  for (const ofVec2f& point : points) {
    raw.push_back(point.x);
    raw.push_back(point.y);
  }
  return {{1},
          {},  // the check's score: judged apart
          {p.position.x, p.position.y},
          {p.scale},
          {p.pitch, p.yaw, p.roll},
          {g.mouthWidth},
          {g.mouthHeight},
          {g.eyebrowLeft},
          {g.eyebrowRight},
          {g.eyeLeft},
          {g.eyeRight},
          {g.jaw},
          {g.nostrils},
          raw};
}

TEST(GesturesProgram, AReplayedFaceGetsItsGestureBundleAfterEveryReport) {
  Oscdump dump;
  ASSERT_TRUE(dump.listening()) << "oscdump never listened";
  UdpReceiver framing;
  Process tracker({"env", "-u", "DISPLAY", testsupport::programPath("facetracker-replay"),
                   testsupport::fixturePath("astronaut.png"), "--no-window", "--gestures", "--landmarks", "--send",
                   "127.0.0.1:" + std::to_string(dump.port()), "--send", "127.0.0.1:" + std::to_string(framing.port())},
                  {{}, testsupport::buildDir()});
  // 60 frames of four datagrams; the model loads first, most of a second or more.
  const auto datagrams = framing.receiveUntil([](const auto& all) { return all.size() >= 240; }, 120s);
  ASSERT_TRUE(testsupport::eventually([&] { return dump.decoded().size() >= 60 * 4; }, 60s));
  tracker.signal(SIGTERM);
  EXPECT_EQ(tracker.waitForExit(20s), 0);
  EXPECT_EQ(tracker.standardError(), "");
  ASSERT_EQ(datagrams.size(), 240u);

  // On the wire: /face/x, /face/y, /face/size, then one bundle of /found
  // alone until the face is fitted, and of all 14 messages after.
  std::size_t fitted = 0;
  for (std::size_t frame = 0; frame < 60; ++frame) {
    SCOPED_TRACE("frame " + std::to_string(frame));
    EXPECT_EQ(testsupport::addressOf(datagrams[4 * frame]), "/face/x");
    EXPECT_EQ(testsupport::addressOf(datagrams[4 * frame + 1]), "/face/y");
    EXPECT_EQ(testsupport::addressOf(datagrams[4 * frame + 2]), "/face/size");
    const std::vector<std::string> addresses = bundleAddresses(datagrams[4 * frame + 3]);
    if (addresses.size() == 1) {
      EXPECT_EQ(addresses[0], "/found");
      EXPECT_EQ(fitted, 0u) << "once fitted, the still face stays fitted";
    } else {
      EXPECT_EQ(addresses, kGestureAddresses);
      ++fitted;
    }
  }
  EXPECT_GE(fitted, 30u) << "the face is fitted from one of the first frames on";

  // As oscdump decodes it: the same order, the types, and the values of the
  // fit that bare dlib makes on this picture (oscdump prints 6 decimals).
  const std::vector<std::vector<double>> expected =
      expectedValues(fitOnTheReplayedFrame("astronaut.png", ofRectangle(100, 36, 122, 122)));
  const std::vector<std::string> types = {"i", "f", "ff", "f", "fff", "f", "f", "f", "f", "f", "f", "f", "f",
                                          std::string(136, 'f')};
  const std::vector<Decoded> decoded = dump.decoded();
  std::size_t checked = 0;
  for (std::size_t i = 0; i + 3 < decoded.size(); ++i) {
    if (decoded[i].address != "/face/x" || decoded[i + 3].address != "/found" || decoded[i + 3].values != std::vector<double>{1}) {
      continue;
    }
    ASSERT_LE(i + 3 + kGestureAddresses.size(), decoded.size());
    for (std::size_t m = 0; m < kGestureAddresses.size(); ++m) {
      const Decoded& message = decoded[i + 3 + m];
      SCOPED_TRACE(message.address);
      EXPECT_EQ(message.address, kGestureAddresses[m]);
      EXPECT_EQ(message.types, types[m]);
      // One datagram: one receive time for the whole bundle, not that of /face/size.
      EXPECT_EQ(message.timeTag, decoded[i + 3].timeTag);
      if (message.address == "/score") {
        ASSERT_EQ(message.values.size(), 1u);
        EXPECT_GE(message.values[0], FaceCheck::kFaceScore) << "a face looking at the camera";
        EXPECT_LE(message.values[0], 1.0);
        continue;
      }
      ASSERT_EQ(message.values.size(), expected[m].size());
      for (std::size_t v = 0; v < expected[m].size(); ++v) EXPECT_NEAR(message.values[v], expected[m][v], 6e-7) << v;
    }
    EXPECT_NE(decoded[i + 2].timeTag, decoded[i + 3].timeTag);
    ++checked;
  }
  EXPECT_GE(checked, 30u);
}

// ---- Following faces by their landmarks ------------------------------------

// The replay with --track of a made recording: the astronaut turning from 0
// to 45 degrees in steps of 5, then a picture without a face, over and over.
// As oscdump decodes it: the turned head is found with its roll (the
// cascade alone loses it past 20 degrees), every bundle that says /found 1
// has a face's score, and the picture without a face is /found 0.
TEST(GesturesProgram, WithTrackATurningHeadIsFollowedAndNoFaceIsFoundInAPictureWithoutOne) {
  const cv::Mat astronaut = testsupport::fixture("astronaut.png");
  testsupport::ImageSequence recording("track");
  for (int degrees = 0; degrees <= 45; degrees += 5) {
    cv::Mat turned;
    cv::warpAffine(astronaut, turned, cv::getRotationMatrix2D(cv::Point2f(161, 97), -degrees, 1.0), astronaut.size(),
                   cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    recording.add(turned, 3);
  }
  recording.add(testsupport::fixture("coffee_noface.png"), 10);
  Oscdump dump;
  ASSERT_TRUE(dump.listening()) << "oscdump never listened";
  Process tracker({"env", "-u", "DISPLAY", testsupport::programPath("facetracker-replay"), recording.pattern(),
                   "--no-window", "--track", "--gestures", "--send", "127.0.0.1:" + std::to_string(dump.port())},
                  {{}, testsupport::buildDir()});
  // Found at 40 degrees or more, then not found: the turn and the picture
  // without a face both came.
  const auto seen = [&] {
    bool turnedFound = false;
    std::optional<double> uprightRoll;
    const std::vector<Decoded> decoded = dump.decoded();
    for (std::size_t i = 0; i + 3 < decoded.size(); ++i) {
      if (decoded[i].address != "/found" || decoded[i].values != std::vector<double>{1}) continue;
      if (decoded[i + 2].address != "/pose/position" || decoded[i + 4].address != "/pose/orientation") continue;
      const double roll = decoded[i + 4].values.at(2);
      if (!uprightRoll) uprightRoll = roll;
      if (std::abs(roll - *uprightRoll) * 180 / 3.14159265 > 40) turnedFound = true;
      if (turnedFound && i + 20 < decoded.size()) {
        for (std::size_t j = i; j < decoded.size(); ++j) {
          if (decoded[j].address == "/found" && decoded[j].values == std::vector<double>{0}) return true;
        }
      }
    }
    return false;
  };
  ASSERT_TRUE(testsupport::eventually(seen, 120s)) << "never followed the turn, or never lost the face";
  tracker.signal(SIGTERM);
  EXPECT_EQ(tracker.waitForExit(20s), 0);
  EXPECT_EQ(tracker.standardError(), "");
  std::size_t found = 0;
  for (const Decoded& m : dump.decoded()) {
    if (m.address != "/score") continue;
    ++found;
    ASSERT_EQ(m.values.size(), 1u);
    EXPECT_GE(m.values[0], FaceCheck::kFaceScore) << "only faces are found";
    EXPECT_LE(m.values[0], 1.0);
  }
  EXPECT_GT(found, 0u);
}

// ---- Model files it cannot use ---------------------------------------------

struct Ended {
  int status;
  std::string out, err;
};

Ended runWithoutDisplay(const std::vector<std::string>& argv) {
  std::vector<std::string> command{"env", "-u", "DISPLAY"};
  command.insert(command.end(), argv.begin(), argv.end());
  Process program(command, {{}, testsupport::buildDir()});
  const std::optional<int> status = program.waitForExit(120s);
  return {status.value_or(-1), program.standardOutput(), program.standardError()};
}

class BadLandmarkModel : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/facetracker-models-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override { fs::remove_all(folder); }

  std::string file(const std::string& name, const std::string& bytes) const {
    const std::string path = folder + "/" + name;
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  std::string fifo(const std::string& name) const {
    const std::string path = folder + "/" + name;
    if (mkfifo(path.c_str(), 0600) != 0) ADD_FAILURE() << "mkfifo " << path;
    return path;
  }

  // A file of `size` bytes that takes no disk.
  std::string sparse(const std::string& name, std::uintmax_t size) const {
    const std::string path = file(name, "");
    fs::resize_file(path, size);
    return path;
  }

  std::string folder;
};

std::string firstBytesOfTheModel(std::size_t count) {
  std::ifstream in(testsupport::landmarkModelPath(), std::ios::binary);
  std::string bytes(count, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(count));
  return bytes;
}

std::string randomBytes(std::size_t count) {
  std::mt19937 random(18);
  std::string bytes(count, '\0');
  for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
  return bytes;
}

TEST_F(BadLandmarkModel, EndsWithOneLineNamingTheFileAndStatusTwoBeforeAnythingIsSent) {
  UdpReceiver defaultPort(12345);
  UdpReceiver given;
  const std::string send = "127.0.0.1:" + std::to_string(given.port());
  const std::string replay = testsupport::programPath("facetracker-replay");
  const std::string photo = testsupport::fixturePath("astronaut.png");
  struct Case {
    std::string program;  // its name, as it prints it
    std::string model;
    std::string reason;
  };
  const Case cases[] = {
      {"facetracker-replay", folder + "/missing.dat", "no such file"},
      {"facetracker-replay", file("empty.dat", ""), "is empty"},
      {"facetracker-replay", file("truncated.dat", firstBytesOfTheModel(1 << 20)),
       "is not a dlib shape predictor: the file ends at byte 1048576, inside a leaf (truncated?)"},
      {"facetracker-replay", file("random.dat", randomBytes(1 << 20)), "is not a dlib shape predictor: "},
      {"facetracker-replay", folder, "is a directory"},
      {"facetracker", folder + "/missing.dat", "no such file"},
      // A FIFO would wait for a writer for good, /dev/zero never end, a
      // sparse file take its size in memory: refused before they are read.
      {"facetracker", fifo("model.fifo"), "is not a regular file"},
      {"facetracker-replay", "/dev/zero", "is not a regular file"},
      {"facetracker", sparse("huge.dat", std::uintmax_t{2} << 30),
       "is 2147483648 bytes, more than a 68-point model holds (at most 256 MB)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program + " " + c.model);
    std::vector<std::string> argv{testsupport::programPath(c.program)};
    if (c.program == "facetracker-replay") argv.push_back(photo);
    argv.insert(argv.end(), {"--no-window", "--gestures", "--landmark-model", c.model, "--send", send});
    const Ended ended = runWithoutDisplay(argv);
    EXPECT_EQ(ended.status, 2);
    EXPECT_EQ(ended.out, "");
    const std::string start = c.program + ": landmark model '" + c.model + "': ";
    EXPECT_EQ(ended.err.rfind(start, 0), 0u) << ended.err;
    EXPECT_NE(ended.err.find(c.reason), std::string::npos) << ended.err;
    EXPECT_EQ(std::count(ended.err.begin(), ended.err.end(), '\n'), 1) << ended.err;
    EXPECT_EQ(ended.err.back(), '\n');
  }
  // The programs have ended: anything they sent is already queued here.
  EXPECT_EQ(defaultPort.receive(0ms), std::nullopt);
  EXPECT_EQ(given.receive(0ms), std::nullopt);
}

}  // namespace
