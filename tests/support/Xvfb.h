#pragma once

#include <string>
#include <sys/types.h>

namespace testsupport {

// A private X server (Xvfb) for one test process, on a display number the
// server picks itself. Stopped when the object goes.
class Xvfb {
 public:
  // What the server does when its last client leaves: carry on, as the
  // tests' servers do, or reset, as a plain Xvfb (and xvfb-run's) does.
  enum class OnLastClient { carryOn, reset };

  // width x height x 24-bit screen. Throws std::runtime_error if the server
  // does not come up.
  explicit Xvfb(int width = 1280, int height = 1024, OnLastClient onLastClient = OnLastClient::carryOn);
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  // ":N", for the DISPLAY variable.
  const std::string& display() const { return display_; }

  // Sets DISPLAY of this process to the server, for in-process GL tests.
  void exportDisplay() const;

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace testsupport
