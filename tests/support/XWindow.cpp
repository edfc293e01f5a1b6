/*
 * Talks to one X display through Xlib: finds a top-level window by its size, reads its size and
 * pixels, sends it the delete request a window manager would, and moves, resizes, covers and
 * destroys windows. Errors go to a handler that ignores them, so a test sees what each call
 * returns. RgbImage holds three bytes per pixel, row by row, and savePpm writes them as binary
 * PPM.
 */
#include "XWindow.h"

#include <X11/Xutil.h>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace testsupport {

void RgbImage::savePpm(const std::string& path) const {
  FILE* f = std::fopen(path.c_str(), "wb");
  // A path that cannot be opened writes nothing and reports nothing.
  if (!f) return;
  // The P6 header gives the width, the height and a maximum of 255; the raw RGB bytes follow.
  std::fprintf(f, "P6\n%d %d\n255\n", width, height);
  std::fwrite(pixels.data(), 1, pixels.size(), f);
  std::fclose(f);
}

namespace {

// Xlib's default handler ends the process on any error; a test should fail
// on what the failed request returns instead.
int ignoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

XConnection::XConnection(const std::string& display) {
  display_ = XOpenDisplay(display.c_str());
  if (!display_) throw std::runtime_error("cannot open display " + display);
  // XSetErrorHandler installs one handler for the whole process, not just for this connection.
  XSetErrorHandler(ignoreError);
}

XConnection::~XConnection() { XCloseDisplay(display_); }

std::optional<Window> XConnection::waitForWindow(int width, int height,
                                                 std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  do {
    Window root, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    std::optional<Window> found;
    // Only direct children of the root are examined; with no window manager, those are the
    // programs' top-level windows.
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
      for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display_, children[i], &attributes) &&
            attributes.map_state == IsViewable && attributes.width == width &&
            attributes.height == height) {
          found = children[i];
        }
      }
      // XQueryTree allocates the child list, so it is freed on every round.
      if (children) XFree(children);
    }
    if (found) return found;
    // The do-while asks at least once even with a zero timeout, then checks again every 20 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < end);
  return std::nullopt;
}

std::pair<int, int> XConnection::size(Window window) {
  XWindowAttributes attributes;
  XGetWindowAttributes(display_, window, &attributes);
  return {attributes.width, attributes.height};
}

RgbImage XConnection::capture(Window window) {
  const auto [width, height] = size(window);
  XImage* image = XGetImage(display_, window, 0, 0, width, height, AllPlanes, ZPixmap);
  if (!image) return RgbImage{};  // e.g. the window is not wholly on the screen
  RgbImage out;
  out.width = width;
  out.height = height;
  out.pixels.resize(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      auto* d = &out.pixels[(static_cast<size_t>(y) * width + x) * 3];
      // With masks 0xff0000, 0x00ff00 and 0x0000ff, the pixel 0x336699 gives the bytes 0x33, 0x66
      // and 0x99.
      d[0] = (p & image->red_mask) >> 16;
      d[1] = (p & image->green_mask) >> 8;
      d[2] = (p & image->blue_mask);
    }
  }
  // XGetImage allocated the image, so it is freed once its pixels have been copied.
  XDestroyImage(image);
  return out;
}

void XConnection::sendDeleteWindow(Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  // WM_PROTOCOLS carrying WM_DELETE_WINDOW in data.l[0] is the standard close request, which a
  // client that has registered for it handles as a close from a window manager.
  event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask, the event goes to the client that created the window.
  XSendEvent(display_, window, False, NoEventMask, &event);
  // XFlush sends the request without waiting for the server, whereas the XSync calls elsewhere
  // wait until it has been processed.
  XFlush(display_);
}

void XConnection::moveToOrigin(Window window) {
  XMoveWindow(display_, window, 0, 0);
  // XSync returns only after the server has handled the move.
  XSync(display_, False);
}

void XConnection::resize(Window window, int width, int height) {
  XResizeWindow(display_, window, width, height);
  XFlush(display_);
}

Window XConnection::cover(int x, int y, int width, int height) {
  const int screen = DefaultScreen(display_);
  // A plain window with no border and a white background.
  const Window cover = XCreateSimpleWindow(display_, RootWindow(display_, screen), x, y, width, height, 0,
                                           BlackPixel(display_, screen), WhitePixel(display_, screen));
  // XMapRaised puts the window above its siblings, so it hides whatever lies under that rectangle.
  XMapRaised(display_, cover);
  XSync(display_, False);
  return cover;
}

void XConnection::destroy(Window window) {
  XDestroyWindow(display_, window);
  // The sync means the window is gone by the time this returns.
  XSync(display_, False);
}

}  // namespace testsupport
