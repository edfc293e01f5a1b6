// The video-file module's frames, as the replay loads it: each frame's time
// is its due time in the recording's steady schedule.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Paths.h"
#include "ofVideoFile.h"

namespace {

// The module loaded from the build folder, as long as it lives.
class VideoFileModule {
 public:
  VideoFileModule() : handle_(dlopen(testsupport::programPath(VIDEOFILE_MODULE).c_str(), RTLD_NOW | RTLD_LOCAL)) {}
  ~VideoFileModule() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  VideoFileModule(const VideoFileModule&) = delete;
  VideoFileModule& operator=(const VideoFileModule&) = delete;

  // A source of the recording at `path`, not yet opened; null without the module.
  std::unique_ptr<ofFrameSource> source(const std::string& path, double framesPerSecond) const {
    if (handle_ == nullptr) return nullptr;
    const auto make = reinterpret_cast<ofNewVideoFileSourceFunction>(dlsym(handle_, kVideoFileModuleEntry));
    return make == nullptr ? nullptr : std::unique_ptr<ofFrameSource>(make(path.c_str(), framesPerSecond));
  }

 private:
  void* const handle_;
};

TEST(RecordingFrames, AreDueOneFramePeriodApart) {
  const VideoFileModule module;
  // Destroyed before the module that holds its code.
  const std::unique_ptr<ofFrameSource> source = module.source(testsupport::fixturePath("astronaut.png"), 30);
  ASSERT_NE(source, nullptr) << dlerror();
  ASSERT_FALSE(source->open(320, 240));
  const auto period =
      std::chrono::duration_cast<ofFrameTime::duration>(std::chrono::duration<double>(1.0 / 30));

  // Until a few frames followed each other on time (a read that comes over a
  // period late, on a busy machine, starts the schedule again from itself).
  int onTime = 0;
  ofFrameTime previous;
  for (int i = 0; i < 100 && onTime < 5; ++i) {
    cv::Mat frame;
    ofFrameTime time;
    ASSERT_TRUE(source->read(frame, time)) << "frame " << i;
    EXPECT_LE(time, std::chrono::steady_clock::now()) << "not delivered before it is due";
    if (i > 0) {
      const auto gap = time - previous;
      if (gap == period) {
        ++onTime;
      } else {
        EXPECT_GT(gap, 2 * period) << "frame " << i << ": only a late read moves the schedule";
      }
    }
    previous = time;
  }
  EXPECT_EQ(onTime, 5);
}

}  // namespace
