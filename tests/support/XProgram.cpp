/*
 * Starts a program against a private Xvfb, finds its window by size through an XConnection to that
 * display, and drives it with xdotool on the same display. xvfb_ is declared first, so the server
 * is up before the constructor connects to it; members are destroyed in reverse order, so the
 * program is killed and the connection closed before the server goes.
 */
#include "XProgram.h"

#include <sstream>
#include <stdexcept>

namespace testsupport {

XProgram::XProgram(const std::vector<std::string>& argv, const std::string& workingDirectory,
                   std::vector<std::string> extraEnvironment, int windowWidth,
                   int windowHeight) {
  connection_ = std::make_unique<XConnection>(xvfb_.display());
  // The caller's list was taken by value, so DISPLAY is added to this copy only.
  extraEnvironment.push_back("DISPLAY=" + xvfb_.display());
  process_ = std::make_unique<Process>(argv, Process::Options{extraEnvironment, workingDirectory});
  const auto found =
      connection_->waitForWindow(windowWidth, windowHeight, std::chrono::seconds(60));
  if (!found) {
    // The output captured so far goes into the message, to show why the program made no window.
    throw std::runtime_error("no window appeared; stdout: " + process_->standardOutput() +
                             " stderr: " + process_->standardError());
  }
  window_ = *found;
  // moveToOrigin waits for the server to finish the move before the constructor returns.
  connection_->moveToOrigin(window_);
}

int XProgram::xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  // Only DISPLAY is added, the working directory stays ours, and runCommand's default timeout
  // applies.
  return runCommand(argv, Process::Options{{"DISPLAY=" + xvfb_.display()}, ""});
}

void XProgram::pressKey(const std::string& keysym) {
  // The pointer goes 20 pixels into the window before every key, so the key reaches the window
  // even if the pointer has moved.
  xdotool({"mousemove", "--window", std::to_string(window_), "20", "20"});
  xdotool({"key", keysym});
}

bool XProgram::waitForOutput(const std::string& text, std::chrono::milliseconds timeout) {
  return eventually(
      [&] { return process_->standardOutput().find(text) != std::string::npos; }, timeout);
}

std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops each line feed; a last line without one is still kept, and text ending in a line
  // feed gives no empty last line.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace testsupport
