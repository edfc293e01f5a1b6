#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ofFrameSource.h"

// A camera seen as a stream of RGB pictures of a fixed size.
//
// Frames are read on a capture thread of the grabber's own, which keeps only
// the newest one; grabFrame() takes it over under a lock and never waits for
// the camera. Frames that arrive between two grabs are dropped, not queued.
// Every other call belongs to the caller's (the frame loop's) thread.
//
// A camera that stops delivering (unplugged) is opened again, the same
// device, once every kReopenInterval until it delivers again; meanwhile the
// last picture stays. Pixels only: showing them is the window's business
// (ofTexture). Failures are answered, not printed: initGrabber returns false,
// hasStoppedDelivering() tells while the source delivers nothing, and
// stopCount() and resumeCount() let the caller tell each stop and return once.
class ofVideoGrabber {
 public:
  static constexpr std::chrono::milliseconds kReopenInterval{1000};

  ofVideoGrabber() = default;
  // Stops the capture thread and frees the pixels.
  ~ofVideoGrabber();
  ofVideoGrabber(const ofVideoGrabber&) = delete;
  ofVideoGrabber& operator=(const ofVideoGrabber&) = delete;

  // Which capture device initGrabber opens: an index into the machine's video
  // capture devices (ofListCaptureDevices), counted from 0.
  void setDeviceID(int deviceID);
  // Frames come from `source` in place of a capture device (a recording, a
  // test script). Takes effect at the next initGrabber.
  void setFrameSource(std::unique_ptr<ofFrameSource> source);

  // Opens the device (or the source) for width x height pictures. Whatever
  // size the device delivers, the grabber reports and keeps width x height.
  // False if it cannot be opened (no such device, busy, unreadable source);
  // the grabber then stays unopened.
  bool initGrabber(int width, int height);
  bool isInitialized() const { return capture_ != nullptr; }

  // Takes over the newest frame, if one arrived since the last grab, into the
  // pixel buffer. Sets isFrameNew() to whether one did.
  void grabFrame();
  bool isFrameNew() const { return frameNew_; }
  // Whether the source ended or failed after it was opened (a camera
  // unplugged) and has not delivered since: the last picture stays.
  bool hasStoppedDelivering() const { return capture_ && capture_->stopped; }
  // How often since initGrabber the source stopped delivering, and how often
  // it delivered again after a stop (a camera plugged back in). Read the
  // returns first: a return counted here has its stop counted too.
  int stopCount() const { return capture_ ? capture_->stops.load() : 0; }
  int resumeCount() const { return capture_ ? capture_->resumes.load() : 0; }
  // What the source left out since the last call (ofFrameSource::takeNotices).
  std::vector<ofFrameNotice> takeSourceNotices();

  // width x height x 3 bytes, red first, top row first, rows without gaps;
  // changes only in grabFrame. Empty (null) before the first opening.
  const uint8_t* getPixels() const { return pixels_.empty() ? nullptr : pixels_.data(); }
  int getWidth() const { return width_; }
  int getHeight() const { return height_; }

  // Stops capturing; the grabber is unopened afterwards.
  void close();

 private:
  // Hand-over between the capture thread and grabFrame().
  struct Capture {
    std::unique_ptr<ofFrameSource> source;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> stopped{false};  // the source ended by itself, for now
    std::atomic<int> stops{0};
    std::atomic<int> resumes{0};
    std::mutex mutex;
    std::condition_variable closing;  // wakes a wait to reopen
    bool fresh = false;           // guarded by mutex
    std::vector<uint8_t> newest;  // guarded by mutex
    std::thread thread;
  };
  static void captureLoop(Capture& capture, int width, int height);
  static void handOver(Capture& capture, std::vector<uint8_t>& rgb);
  static void markStopped(Capture& capture);
  // Waits until the next try to reopen; false if the grabber closes first.
  static bool waitToReopen(Capture& capture);

  int deviceID_ = 0;
  std::unique_ptr<ofFrameSource> pendingSource_;
  std::unique_ptr<Capture> capture_;
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> pixels_;
  bool frameNew_ = false;
};
