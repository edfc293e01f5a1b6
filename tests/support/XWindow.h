#pragma once

#include <X11/Xlib.h>
#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace testsupport {

// An RGB picture read back from the screen or a GL buffer, top row first.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height * 3

  struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Rgb& o) const { return !(*this == o); }
    friend std::ostream& operator<<(std::ostream& out, const Rgb& c) {
      return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
    }
  };
  Rgb at(int x, int y) const {
    const auto* p = &pixels[(static_cast<size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2]};
  }
  // Writes a binary PPM, handy for looking at a failing frame.
  void savePpm(const std::string& path) const;
};

// A connection to an X display, closed when the object goes.
class XConnection {
 public:
  explicit XConnection(const std::string& display);
  ~XConnection();
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  Display* get() const { return display_; }

  // The first mapped top-level window of the given size, once one appears.
  std::optional<Window> waitForWindow(int width, int height, std::chrono::milliseconds timeout);
  // The window's drawing area, read from the server; an empty image if the
  // window is not wholly on the screen.
  RgbImage capture(Window window);
  // With no window manager, a window created without a position sits at
  // (-1, -1), partly off the screen: this puts it where it can be read.
  void moveToOrigin(Window window);
  // The window's size as the server has it.
  std::pair<int, int> size(Window window);
  // What a window manager sends when the user clicks the close control:
  // a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW.
  void sendDeleteWindow(Window window);
  // Asks the server to resize the window (there is no window manager).
  void resize(Window window, int width, int height);
  // A plain window of this connection's, mapped on top of every other at
  // (x, y), width x height: what covers another program's window. It goes
  // with the connection, or with destroy().
  Window cover(int x, int y, int width, int height);
  void destroy(Window window);

 private:
  Display* display_ = nullptr;
};

}  // namespace testsupport
