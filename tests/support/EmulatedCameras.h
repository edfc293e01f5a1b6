#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// The test side of the emulated cameras (libemulated_v4l2.so, see
// EmulatedCameraSettings.h for the settings): preloading them into a process,
// and reading back what they did.

// The preload library.
std::string emulatedCameraLibrary();
// "LD_PRELOAD=..." with the library after whatever this process preloads
// already (a sanitized run's own), for a program started with emulated cameras.
std::string emulatedCameraPreload();
// In main(): restarts this process with the library preloaded, unless it is.
// Returns only when it is loaded; exits with status 1 if it cannot be.
void requireEmulatedCameras(char** argv);

// One frame a node delivered (dequeued).
struct EmulatedFrame {
  std::string node;  // "/dev/videoN"
  uint64_t sequence;
  size_t picture;      // index into the node's pictures
  int64_t captureNs;   // the buffer's timestamp, CLOCK_MONOTONIC
  int64_t dequeuedNs;  // when the reader dequeued it, CLOCK_MONOTONIC
};

// The event log of EMULATED_V4L2_LOG: a fresh file, removed when done.
class EmulatedCameraLog {
 public:
  EmulatedCameraLog();
  ~EmulatedCameraLog();
  EmulatedCameraLog(const EmulatedCameraLog&) = delete;
  EmulatedCameraLog& operator=(const EmulatedCameraLog&) = delete;

  const std::string& path() const { return path_; }
  // "EMULATED_V4L2_LOG=path", for a program's environment.
  std::string environment() const { return "EMULATED_V4L2_LOG=" + path_; }

  std::vector<std::string> lines() const;
  std::vector<EmulatedFrame> frames() const;
  // How many lines are exactly `line`.
  long count(const std::string& line) const;

 private:
  std::string path_;
};

}  // namespace testsupport
