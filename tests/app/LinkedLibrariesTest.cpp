// What each program loads, as ldd lists it: the camera program reaches the
// camera through libv4l2 and loads nothing of OpenCV's video I/O, FFmpeg or
// GStreamer; neither does the replay when it starts: OpenCV's video decoding
// is in the module it loads when it opens a recording.
#include <gtest/gtest.h>

#include <sstream>

#include "Paths.h"
#include "Process.h"

using namespace std::chrono_literals;

namespace {

// The sonames ldd lists for a program.
std::vector<std::string> librariesOf(const std::string& program) {
  testsupport::Process ldd({"/usr/bin/ldd", program});
  EXPECT_EQ(ldd.waitForExit(60s), 0) << ldd.standardError();
  std::vector<std::string> names;
  std::istringstream lines(ldd.standardOutput());
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string name;
    if (words >> name) names.push_back(name.substr(name.rfind('/') + 1));
  }
  return names;
}

bool loads(const std::vector<std::string>& libraries, const std::string& prefix) {
  for (const auto& name : libraries) {
    if (name.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// The video decoding stack: OpenCV's video I/O and image files (which bring
// GDAL), FFmpeg's libraries and GStreamer's.
const char* const videoStack[] = {"libopencv_videoio.", "libopencv_imgcodecs.", "libavcodec.", "libavformat.",
                                  "libavutil.",         "libswscale.",          "libswresample.", "libgst",
                                  "libgdal."};

TEST(LinkedLibraries, TheCameraProgramLoadsLibv4l2AndNoVideoDecodingStack) {
  const auto libraries = librariesOf(testsupport::programPath("facetracker"));
  // What it does load, so that an empty listing cannot pass.
  for (const char* needed : {"libv4l2.", "libopencv_objdetect.", "liboscpack.", "libglut."}) {
    EXPECT_TRUE(loads(libraries, needed)) << needed;
  }
  for (const char* unwanted : videoStack) EXPECT_FALSE(loads(libraries, unwanted)) << unwanted;
}

TEST(LinkedLibraries, TheReplayStartsWithoutTheDecodersItsModuleBrings) {
  const auto replay = librariesOf(testsupport::programPath("facetracker-replay"));
  for (const char* needed : {"libopencv_objdetect.", "liboscpack.", "libglut."}) {
    EXPECT_TRUE(loads(replay, needed)) << needed;
  }
  for (const char* unwanted : videoStack) EXPECT_FALSE(loads(replay, unwanted)) << unwanted;
  const auto module = librariesOf(testsupport::programPath("facetracker-videofile.so"));
  for (const char* needed : {"libopencv_videoio.", "libopencv_imgcodecs.", "libavformat."}) {
    EXPECT_TRUE(loads(module, needed)) << needed;
  }
}

}  // namespace
