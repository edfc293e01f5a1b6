#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ofFrameSource.h"
#include "ofTexture.h"

// A camera seen as a stream of RGB pictures of a fixed size.
//
// Frames are read on a capture thread of the grabber's own, which keeps only
// the newest one; grabFrame() takes it over under a lock and never waits for
// the camera. Frames that arrive between two grabs are dropped, not queued.
// Every other call belongs to the caller's (the frame loop's) thread.
class ofVideoGrabber {
 public:
  ofVideoGrabber() = default;
  // Stops the capture thread and frees the pixels and the texture.
  ~ofVideoGrabber();
  ofVideoGrabber(const ofVideoGrabber&) = delete;
  ofVideoGrabber& operator=(const ofVideoGrabber&) = delete;

  // Which capture device initGrabber opens: an index into the machine's video
  // capture devices (ofListCaptureDevices), counted from 0.
  void setDeviceID(int deviceID);
  // Frames come from `source` in place of a capture device (a recording, a
  // test script). Takes effect at the next initGrabber.
  void setFrameSource(std::unique_ptr<ofFrameSource> source);

  // Opens the device (or the source) for width x height pictures; with
  // useTexture, also a GL texture to draw them (needs a current GL context).
  // Whatever size the device delivers, the grabber reports and keeps
  // width x height. On failure it logs two error lines and stays unopened.
  bool initGrabber(int width, int height, bool useTexture = true);
  bool isInitialized() const { return capture_ != nullptr; }

  // Takes over the newest frame, if one arrived since the last grab, into the
  // pixel buffer (and the texture). Sets isFrameNew() to whether one did.
  void grabFrame();
  bool isFrameNew() const { return frameNew_; }

  // width x height x 3 bytes, red first, top row first, rows without gaps;
  // changes only in grabFrame. Empty (null) before the first opening.
  const uint8_t* getPixels() const { return pixels_.empty() ? nullptr : pixels_.data(); }
  int getWidth() const { return width_; }
  int getHeight() const { return height_; }

  // Draws the picture at (x, y), at getWidth() x getHeight() units, tinted by
  // the current colour; without a picture, fills that area with the colour.
  void draw(float x, float y) const;

  // Stops capturing; the grabber is unopened afterwards.
  void close();

 private:
  // Hand-over between the capture thread and grabFrame().
  struct Capture {
    std::unique_ptr<ofFrameSource> source;
    std::atomic<bool> stopRequested{false};
    std::mutex mutex;
    bool fresh = false;           // guarded by mutex
    std::vector<uint8_t> newest;  // guarded by mutex
    std::thread thread;
  };
  static void captureLoop(Capture& capture, int width, int height);

  int deviceID_ = 0;
  std::unique_ptr<ofFrameSource> pendingSource_;
  std::unique_ptr<Capture> capture_;
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> pixels_;
  bool frameNew_ = false;
  bool useTexture_ = false;
  ofTexture texture_;
};
