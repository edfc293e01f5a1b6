// What facetracker-replay makes of the files it is given: image sequences
// with frames it cannot use, and files whose names look like patterns. Each
// case runs the real program without a window, the report received on an
// ephemeral port.
#include <gtest/gtest.h>

#include <zlib.h>

#include <csignal>
#include <cstdint>
#include <fstream>
#include <functional>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "OscReport.h"
#include "Paths.h"
#include "Process.h"
#include "RestingReport.h"
#include "Scenes.h"
#include "UdpReceiver.h"
#include "XProgram.h"

using namespace std::chrono_literals;
using testsupport::Bytes;
using testsupport::Process;
using testsupport::Report;
using testsupport::UdpReceiver;

namespace {

void bigEndian(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift);
}

void chunk(std::string& png, const char* type, const std::string& data) {
  bigEndian(png, static_cast<uint32_t>(data.size()));
  const std::string typed = type + data;
  png += typed;
  bigEndian(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size())));
}

// A real PNG of side x side black grey pixels: a few hundred kilobytes that
// decode to side² bytes.
std::string hugePng(uint32_t side) {
  std::string header;
  bigEndian(header, side);
  bigEndian(header, side);
  header += std::string{8, 0, 0, 0, 0};  // 8 bits, grey, deflate, no filter, not interlaced
  z_stream zs{};
  deflateInit(&zs, Z_BEST_SPEED);
  const std::vector<Bytef> row(side + 1, 0);  // filter byte, then the pixels
  std::string data;
  std::vector<Bytef> out(1 << 16);
  for (uint32_t y = 0; y <= side; ++y) {
    const bool last = y == side;
    zs.next_in = const_cast<Bytef*>(row.data());
    zs.avail_in = last ? 0 : static_cast<uInt>(row.size());
    do {
      zs.next_out = out.data();
      zs.avail_out = static_cast<uInt>(out.size());
      deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
      data.append(reinterpret_cast<const char*>(out.data()), out.size() - zs.avail_out);
    } while (zs.avail_out == 0);
  }
  deflateEnd(&zs);
  std::string png = "\x89PNG\r\n\x1a\n";
  chunk(png, "IHDR", header);
  chunk(png, "IDAT", data);
  chunk(png, "IEND", "");
  return png;
}

// The peak resident memory of a running process, in kB.
long peakMemoryKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

struct BadFrameCase {
  const char* name;
  // Replaces the recording's frame 5 (or leaves it: a 16-bit recording).
  std::function<void(const std::string& frame5)> damage;
  bool sixteenBits;
  // The warning expected for frame 5, given its path; empty: none.
  std::function<std::string(const std::string& frame5)> warning;
};

// A room without anyone for 10 frames (frame 5 bad), then the astronaut for
// 20: the face is reached however frame 5 fares, every round.
TEST(Recording, FramesThatCannotBePlayedAreLeftOutWithOneLineEachAndTheRestIsPlayed) {
  const BadFrameCase cases[] = {
      {"every frame 16 bits a channel", [](const std::string&) {}, true, [](const std::string&) { return ""; }},
      {"a truncated frame",
       [](const std::string& frame5) {
         std::ifstream in(frame5, std::ios::binary);
         const std::string bytes((std::istreambuf_iterator<char>(in)), {});
         std::ofstream(frame5, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() / 2);
       },
       false,
       [](const std::string& frame5) { return "cannot read the frame " + frame5 + "; playing on without it"; }},
      {"a missing frame", [](const std::string& frame5) { std::remove(frame5.c_str()); }, false,
       [](const std::string& frame5) {
         return "the recording has no frame " + frame5 + "; playing on without it";
       }},
      {"a frame of 30000 x 30000 pixels",
       [](const std::string& frame5) { std::ofstream(frame5, std::ios::binary | std::ios::trunc) << hugePng(30000); },
       false,
       [](const std::string& frame5) {
         return "the frame " + frame5 +
                " is 30000 x 30000 pixels, more than 8192 a side or 40000000 in all; playing on without it";
       }},
  };
  const cv::Mat face = testsupport::fixture("astronaut.png");
  const Report settled = testsupport::restingReportOn(face);
  for (const BadFrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ImageSequence recording("bad-frames");
    const std::pair<cv::Mat, int> parts[] = {{testsupport::fixture("coffee_noface.png"), 10}, {face, 20}};
    for (const auto& [picture, count] : parts) {
      cv::Mat frame = picture;
      if (c.sixteenBits) picture.convertTo(frame, CV_16UC3, 257.0);
      // Each frame a file of its own, so that damaging one leaves the rest.
      for (int i = 0; i < count; ++i) recording.add(frame);
    }
    const std::string frame5 = (recording.folder() / "frame_0005.png").string();
    c.damage(frame5);

    UdpReceiver listener;
    Process replay({testsupport::programPath("facetracker-replay"), recording.pattern(), "--no-window", "--send",
                    "127.0.0.1:" + std::to_string(listener.port())},
                   {{"DISPLAY="}, testsupport::buildDir()});
    // Four rounds of the recording, the marker resting on the face.
    size_t rest = 0;
    const auto datagrams = listener.receiveUntil(
        [&](const std::vector<Bytes>& all) {
          if (all.size() % 3 != 0) return false;
          const auto reports = testsupport::reportsOf(all);
          rest = !reports.empty() && reports.back() == settled ? rest + 1 : 0;
          return reports.size() >= 120 && rest >= 5;
        },
        120s);
    const long peak = peakMemoryKb(replay.pid());
    replay.signal(SIGTERM);
    EXPECT_EQ(replay.waitForExit(30s), 0);
    EXPECT_GE(rest, 5u) << "the face after frame 5 was never reached: " << datagrams.size() << " datagrams";
    const std::string warning = c.warning(frame5);
    EXPECT_EQ(replay.standardOutput(), warning.empty() ? "" : "OF_WARNING: " + warning + "\n") << "once, not every round";
    // The decoder may say what it thinks of a damaged file, once.
    EXPECT_LE(testsupport::splitLines(replay.standardError()).size(), 1u) << replay.standardError();
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, 500 * 1024) << "kB at the peak";
  }
}

// A file that exists is that file, whatever its name holds; only a name that
// is no file is read as the pattern of a sequence.
TEST(Recording, AFileWhoseNameLooksLikeAPatternIsThatFile) {
  const cv::Mat face = testsupport::fixture("astronaut.png");
  const Report settled = testsupport::restingReportOn(face);
  testsupport::ImageSequence folder("pattern-names");
  for (const std::string name : {"100%.png", "face%20photo.png", "frame_%03d.png"}) {
    SCOPED_TRACE(name);
    const std::string file = (folder.folder() / name).string();
    ASSERT_TRUE(cv::imwrite(file, face));
    UdpReceiver listener;
    Process replay({testsupport::programPath("facetracker-replay"), file, "--no-window", "--send",
                    "127.0.0.1:" + std::to_string(listener.port())},
                   {{"DISPLAY="}, testsupport::buildDir()});
    const auto datagrams = listener.receiveUntil(
        [&](const std::vector<Bytes>& all) {
          if (all.size() % 3 != 0) return false;
          const auto reports = testsupport::reportsOf(all);
          return !reports.empty() && reports.back() == settled;
        },
        60s);
    replay.signal(SIGTERM);
    EXPECT_EQ(replay.waitForExit(30s), 0);
    ASSERT_FALSE(datagrams.empty());
    EXPECT_EQ(testsupport::reportsOf(datagrams).back(), settled);
    EXPECT_EQ(replay.standardOutput(), "");
    EXPECT_EQ(replay.standardError(), "");
  }
}

}  // namespace
