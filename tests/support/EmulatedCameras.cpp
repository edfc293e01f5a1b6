/*
 * Lets a test run code under the emulated V4L2 library and inspect what the library logged.
 * requireEmulatedCameras re-executes the running binary with the library added to LD_PRELOAD, and
 * an environment marker stops a second restart. EmulatedCameraLog creates a unique temporary file
 * for a program's environment, then reads it back line by line and parses its frame lines.
 */
#include "EmulatedCameras.h"

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace testsupport {

// The path is fixed at build time through the EMULATED_V4L2_LIBRARY macro.
std::string emulatedCameraLibrary() { return EMULATED_V4L2_LIBRARY; }

std::string emulatedCameraPreload() {
  const char* existing = std::getenv("LD_PRELOAD");
  return std::string("LD_PRELOAD=") + (existing && *existing ? std::string(existing) + ":" : "") +
         emulatedCameraLibrary();
}

void requireEmulatedCameras(char** argv) {
  // Finding the symbol emulated_v4l2_loaded among the loaded objects is taken to mean the library
  // is present.
  if (dlsym(RTLD_DEFAULT, "emulated_v4l2_loaded")) return;
  // The marker shows this is already the restarted process, so a library that still failed to load
  // exits here instead of re-executing in a loop.
  if (std::getenv("EMULATED_V4L2_RESTARTED")) {
    std::fprintf(stderr, "%s was preloaded but is not loaded\n", emulatedCameraLibrary().c_str());
    std::exit(1);
  }
  const std::string preload = emulatedCameraPreload();
  // Only the text after "LD_PRELOAD=" is the variable's value.
  setenv("LD_PRELOAD", preload.substr(preload.find('=') + 1).c_str(), 1);
  setenv("EMULATED_V4L2_RESTARTED", "1", 1);
  // Runs the same binary with the same arguments and the environment just changed; execv returns
  // only on failure.
  execv("/proc/self/exe", argv);
  std::perror("execv /proc/self/exe");
  std::exit(1);
}

EmulatedCameraLog::EmulatedCameraLog() {
  std::string pattern = "/tmp/facetracker-cameras-XXXXXX";
  // mkstemp fills in the X's in place and creates the file, so it exists before any program writes
  // to it; only the path is kept.
  const int fd = mkstemp(pattern.data());
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  close(fd);
  path_ = pattern;
}

EmulatedCameraLog::~EmulatedCameraLog() { unlink(path_.c_str()); }

// Each call reads the file afresh, so it sees whatever has been written so far.
std::vector<std::string> EmulatedCameraLog::lines() const {
  std::ifstream in(path_);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<EmulatedFrame> EmulatedCameraLog::frames() const {
  std::vector<EmulatedFrame> frames;
  for (const auto& line : lines()) {
    std::istringstream words(line);
    std::string kind;
    EmulatedFrame frame{};
    // Lines that are not frame lines, or whose fields do not all parse, are skipped instead of
    // failing.
    if (words >> kind && kind == "frame" && words >> frame.node >> frame.sequence >> frame.picture >> frame.captureNs >> frame.dequeuedNs) {
      frames.push_back(frame);
    }
  }
  return frames;
}

long EmulatedCameraLog::count(const std::string& line) const {
  long n = 0;
  for (const auto& l : lines()) n += l == line;
  return n;
}

}  // namespace testsupport
