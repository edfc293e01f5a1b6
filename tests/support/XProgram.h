#pragma once

#include <X11/Xlib.h>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Process.h"
#include "XWindow.h"
#include "Xvfb.h"

namespace testsupport {

// A windowed program started on a private Xvfb, with its window found and
// its output captured: what a user would run, driven from outside.
class XProgram {
 public:
  // Starts argv with DISPLAY set to a new Xvfb, in `workingDirectory` (empty:
  // ours), and waits up to 60 s for its windowWidth x windowHeight window.
  // Throws std::runtime_error if no such window appears.
  XProgram(const std::vector<std::string>& argv, const std::string& workingDirectory = "",
           std::vector<std::string> extraEnvironment = {}, int windowWidth = 640,
           int windowHeight = 480);

  Process& process() { return *process_; }
  XConnection& x() { return *connection_; }
  Window window() const { return window_; }
  const std::string& display() const { return xvfb_.display(); }

  // Runs xdotool on this display, e.g. {"key", "Escape"}; returns its status.
  int xdotool(const std::vector<std::string>& args);
  // Puts the pointer over the window (keys go to the window under the
  // pointer: there is no window manager) and types the key.
  void pressKey(const std::string& keysym);

  // Waits until standard output holds `text`.
  bool waitForOutput(const std::string& text,
                     std::chrono::milliseconds timeout = std::chrono::seconds(60));

 private:
  Xvfb xvfb_;
  std::unique_ptr<XConnection> connection_;
  std::unique_ptr<Process> process_;
  Window window_ = 0;
};

// The lines of a text, without their line feeds.
std::vector<std::string> splitLines(const std::string& text);

}  // namespace testsupport
