// What facetracker-replay makes of the files it is given: image sequences
// with frames it cannot use, pictures it refuses, damaged videos,
// recordings that go away and come back, and files whose names look like
// patterns. Each case runs the real program without a window, the report
// received on an ephemeral port; no decoder's own line may reach standard
// error.
#include <gtest/gtest.h>

#include <fcntl.h>  // renameat2
#include <stdio.h>
#include <zlib.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>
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

namespace fs = std::filesystem;

std::string bytesOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Writes `bytes` as `file` at once: written beside it, then renamed into
// place, so that the program never reads half a file, nor finds no file
// between two (a folder there is exchanged with the file, then removed).
void putInPlace(const fs::path& file, const std::string& bytes) {
  const fs::path beside = file.string() + ".new";
  std::ofstream(beside, std::ios::binary | std::ios::trunc) << bytes;
  if (fs::is_directory(file)) {
    ASSERT_EQ(renameat2(AT_FDCWD, beside.c_str(), AT_FDCWD, file.c_str(), RENAME_EXCHANGE), 0) << file;
    fs::remove_all(beside);
  } else {
    fs::rename(beside, file);
  }
}

// The picture as a file of the format `extension` names (".jpg").
std::string encoded(const cv::Mat& picture, const std::string& extension) {
  std::vector<uchar> bytes;
  EXPECT_TRUE(cv::imencode(extension, picture, bytes)) << extension;
  return std::string(bytes.begin(), bytes.end());
}

// The first half of a file.
std::string truncated(const std::string& bytes) { return bytes.substr(0, bytes.size() / 2); }

// A file whose middle half has every 97th byte changed.
std::string scrambled(std::string bytes) {
  for (size_t i = bytes.size() / 4; i < bytes.size() * 3 / 4; i += 97) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
  return bytes;
}

// A picture `width` x 1 of the format `extension` names.
std::string oneRow(int width, const std::string& extension) {
  return encoded(cv::Mat(1, width, CV_8UC3, cv::Scalar(90, 120, 150)), extension);
}

// `frames` copies of the picture as a video of the codec `fourcc`, through
// OpenCV's FFmpeg writer.
std::string videoOf(const cv::Mat& picture, int frames, const char* fourcc, const std::string& extension) {
  testsupport::ImageSequence scratch("video");
  const std::string file = (scratch.folder() / ("video" + extension)).string();
  {
    cv::VideoWriter writer(file, cv::CAP_FFMPEG, cv::VideoWriter::fourcc(fourcc[0], fourcc[1], fourcc[2], fourcc[3]),
                           30, picture.size());
    EXPECT_TRUE(writer.isOpened()) << fourcc;
    for (int i = 0; i < frames; ++i) writer.write(picture);
  }
  return bytesOf(file);
}

// `frames` copies of the picture in grey as an animated GIF, written by
// hand (OpenCV writes none): a grey palette, and LZW codes of 9 bits, the
// code table cleared before it would need 10.
std::string gifOf(const cv::Mat& picture, int frames) {
  cv::Mat grey;
  cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
  const auto little16 = [](std::string& out, int v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
  };
  std::string gif = "GIF89a";
  little16(gif, grey.cols);
  little16(gif, grey.rows);
  gif += std::string{'\xF7', 0, 0};  // a global palette of 256 colours
  for (int i = 0; i < 256; ++i) gif += std::string(3, static_cast<char>(i));
  std::string codes;  // the packed LZW codes of one picture
  {
    uint32_t bits = 0;
    int count = 0;
    const auto put = [&](int code) {
      bits |= static_cast<uint32_t>(code) << count;
      for (count += 9; count >= 8; count -= 8, bits >>= 8) codes += static_cast<char>(bits & 0xFF);
    };
    for (int i = 0; i < grey.rows * grey.cols; ++i) {
      if (i % 254 == 0) put(256);  // clear
      put(grey.data[i]);
    }
    put(257);  // end
    if (count > 0) codes += static_cast<char>(bits & 0xFF);
  }
  for (int f = 0; f < frames; ++f) {
    gif += std::string{'\x21', '\xF9', 4, 0, 3, 0, 0, 0};  // 3/100 s a frame
    gif += '\x2C';
    little16(gif, 0);
    little16(gif, 0);
    little16(gif, grey.cols);
    little16(gif, grey.rows);
    gif += std::string{0, 8};  // no local palette; 8-bit codes
    for (size_t at = 0; at < codes.size(); at += 255) {
      const std::string block = codes.substr(at, 255);
      gif += static_cast<char>(block.size());
      gif += block;
    }
    gif += '\0';
  }
  return gif + ";";
}

// The replay's face reports as they arrive, while a test waits for
// something: every datagram is read as it comes, so none is lost however
// long the wait.
class ReportWatch {
 public:
  explicit ReportWatch(UdpReceiver& listener) : listener_(listener) {}

  // Reads until `done()` holds (asked after every datagram, and every 100
  // ms when none comes) or the timeout passes; whether it held.
  bool until(const std::function<bool()>& done, std::chrono::seconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      if (const auto datagram = listener_.receive(100ms)) take(*datagram);
    }
    return true;
  }
  const std::vector<Report>& reports() const { return reports_; }
  bool restsOn(const Report& report) const { return !reports_.empty() && reports_.back() == report; }

 private:
  void take(const Bytes& datagram) {
    const std::string address = testsupport::addressOf(datagram);
    if (address == "/face/x") pending_.clear();
    pending_.push_back(testsupport::valueOf(datagram));
    if (address == "/face/size" && pending_.size() == 3) reports_.push_back({pending_[0], pending_[1], pending_[2]});
  }

  UdpReceiver& listener_;
  std::vector<float> pending_;
  std::vector<Report> reports_;
};

Process replayOf(const std::string& recording, const UdpReceiver& listener) {
  return Process({testsupport::programPath("facetracker-replay"), recording, "--no-window", "--send",
                  "127.0.0.1:" + std::to_string(listener.port())},
                 {{"DISPLAY="}, testsupport::buildDir()});
}

struct BadFrameCase {
  const char* name;
  // Replaces the recording's frame 5 (or leaves it: a 16-bit recording).
  std::function<void(const std::string& frame5)> damage;
  bool sixteenBits;
  // The warning expected for frame 5, given its path; empty: none.
  std::function<std::string(const std::string& frame5)> warning;
};

cv::Mat room() { return testsupport::fixture("coffee_noface.png"); }

// Frame 5 becomes `bytes`.
std::function<void(const std::string&)> replacedBy(const std::string& bytes) {
  return [bytes](const std::string& frame5) { putInPlace(frame5, bytes); };
}

std::string cannotRead(const std::string& frame5) {
  return "cannot read the frame " + frame5 + "; playing on without it";
}

std::function<std::string(const std::string&)> tooLarge(const std::string& size) {
  return [size](const std::string& frame5) {
    return "the frame " + frame5 + " is " + size +
           " pixels, more than 8192 a side or 40000000 in all; playing on without it";
  };
}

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
       false, cannotRead},
      {"a missing frame", [](const std::string& frame5) { std::remove(frame5.c_str()); }, false,
       [](const std::string& frame5) {
         return "the recording has no frame " + frame5 + "; playing on without it";
       }},
      {"a frame of 30000 x 30000 pixels",
       [](const std::string& frame5) { std::ofstream(frame5, std::ios::binary | std::ios::trunc) << hugePng(30000); },
       false, tooLarge("30000 x 30000")},
      // Each format's header read for the size, before anything is decoded
      // (the frames are known by their bytes, whatever their names).
      {"a PNG frame of 100000 x 1 pixels", replacedBy(oneRow(100000, ".png")), false, tooLarge("100000 x 1")},
      {"a JPEG frame of 60000 x 1 pixels", replacedBy(oneRow(60000, ".jpg")), false, tooLarge("60000 x 1")},
      {"a BMP frame of 100000 x 1 pixels", replacedBy(oneRow(100000, ".bmp")), false, tooLarge("100000 x 1")},
      {"a PPM frame of 100000 x 1 pixels", replacedBy(oneRow(100000, ".ppm")), false, tooLarge("100000 x 1")},
      {"a TIFF frame of 100000 x 1 pixels", replacedBy(oneRow(100000, ".tiff")), false, tooLarge("100000 x 1")},
      {"a WebP frame of 16000 x 1 pixels", replacedBy(oneRow(16000, ".webp")), false, tooLarge("16000 x 1")},
      // Damaged files of every format, each decoder kept quiet.
      {"a PNG frame with damaged data", replacedBy(scrambled(encoded(room(), ".png"))), false, cannotRead},
      {"a truncated JPEG frame", replacedBy(truncated(encoded(room(), ".jpg"))), false, cannotRead},
      {"a JPEG frame with damaged data", replacedBy(scrambled(encoded(room(), ".jpg"))), false, cannotRead},
      {"a truncated BMP frame", replacedBy(truncated(encoded(room(), ".bmp"))), false, cannotRead},
      {"a truncated PPM frame", replacedBy(truncated(encoded(room(), ".ppm"))), false, cannotRead},
      {"a truncated TIFF frame", replacedBy(truncated(encoded(room(), ".tiff"))), false, cannotRead},
      {"a truncated WebP frame", replacedBy(truncated(encoded(room(), ".webp"))), false, cannotRead},
      // One line, not a gap besides.
      {"a folder named like the frame",
       [](const std::string& frame5) {
         fs::remove(frame5);
         fs::create_directory(frame5);
       },
       false, cannotRead},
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
    // Not a word of the decoders' own.
    EXPECT_EQ(replay.standardError(), "");
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, 500 * 1024) << "kB at the peak";
  }
}

// A picture given alone that cannot be played ends the program at start,
// with one line saying why, and nothing from the decoders.
TEST(Recording, APictureItCannotPlayIsRefusedAtStartInOneLine) {
  const auto refusedFor = [](const std::string& size) {
    return ": the picture is " + size + " pixels, more than 8192 a side or 40000000 in all";
  };
  const struct {
    const char* name;
    std::string bytes;
    std::string why;  // after "cannot read frames from FILE"
  } cases[] = {
      {"100000x1.png", oneRow(100000, ".png"), refusedFor("100000 x 1")},
      {"60000x1.jpg", oneRow(60000, ".jpg"), refusedFor("60000 x 1")},
      {"100000x1.bmp", oneRow(100000, ".bmp"), refusedFor("100000 x 1")},
      {"100000x1.ppm", oneRow(100000, ".ppm"), refusedFor("100000 x 1")},
      {"100000x1.tiff", oneRow(100000, ".tiff"), refusedFor("100000 x 1")},
      {"16000x1.webp", oneRow(16000, ".webp"), refusedFor("16000 x 1")},
      {"30000x30000.png", hugePng(30000), refusedFor("30000 x 30000")},
      {"truncated.png", truncated(encoded(room(), ".png")), ""},
      {"damaged.png", scrambled(encoded(room(), ".png")), ""},
      {"truncated.jpg", truncated(encoded(room(), ".jpg")), ""},
      {"truncated.bmp", truncated(encoded(room(), ".bmp")), ""},
      {"truncated.ppm", truncated(encoded(room(), ".ppm")), ""},
  };
  testsupport::ImageSequence folder("refused");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = (folder.folder() / c.name).string();
    putInPlace(file, c.bytes);
    Process replay({testsupport::programPath("facetracker-replay"), file, "--no-window"},
                   {{"DISPLAY="}, testsupport::buildDir()});
    EXPECT_EQ(replay.waitForExit(60s), 1);
    EXPECT_EQ(replay.standardError(), "facetracker-replay: cannot read frames from " + file + c.why + "\n");
    EXPECT_EQ(replay.standardOutput(), "");
  }
}

// A video the decoder cannot decode whole plays on with what it can decode,
// told once in all however often it loops; the decoder's own lines (FFmpeg
// logs each damaged frame) never reach standard error.
TEST(Recording, AVideoTheDecoderCannotDecodeWholeIsToldOnceAndPlaysOn) {
  const cv::Mat face = testsupport::fixture("astronaut.png");
  const std::string damaged = "cannot decode every frame of FILE; playing what can be decoded";
  const struct {
    const char* name;
    std::string bytes;
    std::string warning;  // with FILE for the file; empty: none
  } cases[] = {
      {"intact.avi", videoOf(face, 30, "MJPG", ".avi"), ""},
      {"damaged.avi", scrambled(videoOf(face, 30, "MJPG", ".avi")), damaged},
      {"truncated.avi", truncated(videoOf(face, 30, "MJPG", ".avi")), damaged},
      // Lossless frames cut at a frame's end: what is there plays, and
      // nothing is damaged.
      {"truncated-ffv1.avi", truncated(videoOf(face, 30, "FFV1", ".avi")), ""},
      {"intact.gif", gifOf(face, 30), ""},
      {"damaged.gif", scrambled(gifOf(face, 30)), damaged},
  };
  testsupport::ImageSequence folder("videos");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = (folder.folder() / c.name).string();
    putInPlace(file, c.bytes);
    UdpReceiver listener;
    Process replay = replayOf(file, listener);
    // Five seconds of reports: the one-second video loops several times.
    ReportWatch watch(listener);
    EXPECT_TRUE(watch.until([&] { return watch.reports().size() >= 150 || !replay.isRunning(); }, 120s));
    replay.signal(SIGTERM);
    EXPECT_EQ(replay.waitForExit(30s), 0);
    EXPECT_GE(watch.reports().size(), 150u);
    std::string warning = c.warning;
    if (!warning.empty()) warning = "OF_WARNING: " + warning.replace(warning.find("FILE"), 4, file) + "\n";
    EXPECT_EQ(replay.standardOutput(), warning) << "once, not every round";
    EXPECT_EQ(replay.standardError(), "");
  }
}

// A recording that goes away (its folder removed, its file renamed away)
// is looked at again, as a camera that was unplugged is, and plays what is
// there when it comes back; frames left out are tried again when their
// files change. Each case shows an empty room, changes the files, and waits
// for the marker to rest on the face that is there then.
struct ComingBackCase {
  const char* name;
  // Makes the recording in `folder` as it starts, the room in it; returns
  // what the replay is given.
  std::function<std::string(const fs::path& folder)> make;
  // Takes it away; nothing: the files are only changed.
  std::function<void(const fs::path& folder)> takeAway;
  // Brings it back, the face in it.
  std::function<void(const fs::path& folder)> bringBack;
  // The lines told, given what the replay was given.
  std::function<std::string(const std::string& recording)> lines;
};

// The frames of a sequence in `folder` as `count` files of the picture,
// each a file of its own.
std::string sequenceIn(const fs::path& folder, const cv::Mat& picture, int count) {
  fs::create_directories(folder);
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%04d.png", i);
    putInPlace(folder / name, encoded(picture, ".png"));
  }
  return (folder / "frame_%04d.png").string();
}

// A folder taken away at once: renamed, then removed.
void removeFolder(const fs::path& folder) {
  const fs::path gone = folder.string() + ".gone";
  fs::rename(folder, gone);
  fs::remove_all(gone);
}

std::string stopsAndComesBack(const std::string& recording) {
  return "OF_WARNING: the recording " + recording + " stopped delivering frames\n" +
         "OF_WARNING: the recording " + recording + " delivers frames again\n";
}

// Frames 1 to 3 of a room's sequence as `bad` makes them; mended, the face.
ComingBackCase leftOutThenMended(const char* name, std::function<void(const fs::path& frame)> bad,
                                 std::function<std::string(const std::string& frame)> line) {
  const auto frame = [](const fs::path& folder, int i) {
    return folder / "seq" / ("frame_000" + std::to_string(i) + ".png");
  };
  return {name,
          [=](const fs::path& folder) {
            const std::string recording = sequenceIn(folder / "seq", room(), 4);
            for (int i = 1; i <= 3; ++i) bad(frame(folder, i));
            return recording;
          },
          nullptr,
          [=](const fs::path& folder) {
            for (int i = 0; i <= 3; ++i) {
              putInPlace(frame(folder, i), encoded(testsupport::fixture("astronaut.png"), ".png"));
            }
          },
          [=](const std::string& recording) {
            const fs::path folder = fs::path(recording).parent_path().parent_path();
            std::string lines;
            for (int i = 1; i <= 3; ++i) lines += "OF_WARNING: " + line(frame(folder, i).string()) + "\n";
            return lines;
          }};
}

TEST(Recording, ARecordingThatGoesAwayPlaysAgainWhenItComesBack) {
  const cv::Mat face = testsupport::fixture("astronaut.png");
  const auto faceVideo = [&] { return videoOf(face, 30, "FFV1", ".avi"); };
  const ComingBackCase cases[] = {
      {"a sequence whose folder is removed and put back with the face",
       [](const fs::path& folder) { return sequenceIn(folder / "seq", room(), 10); },
       [](const fs::path& folder) { removeFolder(folder / "seq"); },
       [&](const fs::path& folder) {
         sequenceIn(folder / "new", face, 10);
         fs::rename(folder / "new", folder / "seq");
       },
       stopsAndComesBack},
      {"a sequence whose frames are replaced by the face",
       [](const fs::path& folder) { return sequenceIn(folder / "seq", room(), 10); }, nullptr,
       [&](const fs::path& folder) { sequenceIn(folder / "seq", face, 10); }, [](const std::string&) { return ""; }},
      {"a picture removed and put back with the face",
       [](const fs::path& folder) {
         putInPlace(folder / "picture.png", encoded(room(), ".png"));
         return (folder / "picture.png").string();
       },
       [](const fs::path& folder) { fs::remove(folder / "picture.png"); },
       [&](const fs::path& folder) { putInPlace(folder / "picture.png", encoded(face, ".png")); }, stopsAndComesBack},
      {"a video renamed away and another put in its place",
       [](const fs::path& folder) {
         putInPlace(folder / "video.avi", videoOf(room(), 30, "FFV1", ".avi"));
         return (folder / "video.avi").string();
       },
       [](const fs::path& folder) { fs::rename(folder / "video.avi", folder / "away.avi"); },
       [&](const fs::path& folder) { putInPlace(folder / "video.avi", faceVideo()); }, stopsAndComesBack},
      leftOutThenMended(
          "frames that cannot be decoded, mended",
          [](const fs::path& frame) { putInPlace(frame, truncated(encoded(room(), ".png"))); },
          [](const std::string& frame) { return "cannot read the frame " + frame + "; playing on without it"; }),
      leftOutThenMended(
          "frames too large, replaced", [](const fs::path& frame) { putInPlace(frame, oneRow(100000, ".png")); },
          [](const std::string& frame) {
            return "the frame " + frame +
                   " is 100000 x 1 pixels, more than 8192 a side or 40000000 in all; playing on without it";
          }),
      leftOutThenMended(
          "folders named like frames, replaced by files",
          [](const fs::path& frame) {
            fs::remove(frame);
            fs::create_directory(frame);
          },
          [](const std::string& frame) { return "cannot read the frame " + frame + "; playing on without it"; }),
  };
  const Report settled = testsupport::restingReportOn(face);
  for (const ComingBackCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::ImageSequence folder("coming-back");
    const std::string recording = c.make(folder.folder());
    UdpReceiver listener;
    Process replay = replayOf(recording, listener);
    ReportWatch watch(listener);
    // The room plays, however its frames fared.
    ASSERT_TRUE(watch.until([&] { return watch.reports().size() >= 30 || !replay.isRunning(); }, 120s));
    ASSERT_TRUE(replay.isRunning()) << replay.standardError();
    EXPECT_FALSE(watch.restsOn(settled));
    if (c.takeAway) {
      c.takeAway(folder.folder());
      EXPECT_TRUE(watch.until(
          [&] { return replay.standardOutput().find("stopped delivering frames") != std::string::npos; }, 120s))
          << replay.standardOutput();
    }
    c.bringBack(folder.folder());
    EXPECT_TRUE(watch.until([&] { return watch.restsOn(settled); }, 120s)) << "the face was never reached";
    if (c.takeAway) {
      EXPECT_TRUE(watch.until(
          [&] { return replay.standardOutput().find("delivers frames again") != std::string::npos; }, 60s));
    }
    replay.signal(SIGTERM);
    EXPECT_EQ(replay.waitForExit(30s), 0);
    EXPECT_EQ(replay.standardOutput(), c.lines(recording));
    EXPECT_EQ(replay.standardError(), "");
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
