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
// device, once every reopen interval until it delivers again; meanwhile the
// last picture stays. So is a recording whose files went away
// (ofFrameSource::mayComeBack). Pixels only: showing them is the window's business
// (ofTexture). Failures are answered, not printed: initGrabber returns false,
// hasStoppedDelivering() tells while the source delivers nothing, and
// takeNotices() hands the caller each stop and each return once, with what
// the source left out.
class ofVideoGrabber {
 public:
  static constexpr std::chrono::milliseconds kReopenInterval{1000};

  // `reopenInterval`: how long a stopped camera rests between tries to open
  // it again (tests shorten it).
  explicit ofVideoGrabber(std::chrono::milliseconds reopenInterval = kReopenInterval)
      : reopenInterval_(reopenInterval) {}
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
  // When the frame in the pixel buffer was taken (ofFrameSource::read: a
  // camera's capture time, a recording's due time); changes only in
  // grabFrame. The clock's zero before the first frame.
  ofFrameTime getFrameTime() const { return frameTime_; }
  // Whether the source ended or failed after it was opened (a camera
  // unplugged) and has not delivered since: the last picture stays.
  bool hasStoppedDelivering() const { return capture_ && capture_->stopped; }
  // What happened since the last call, each thing once: the source stopped
  // delivering (ofFrameNotice::Kind::stopped), delivered again after a stop
  // (deliversAgain: a camera plugged back in), in the order they happened,
  // then what the source left out (ofFrameSource::takeNotices).
  std::vector<ofFrameNotice> takeNotices();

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
    std::mutex mutex;
    std::vector<ofFrameNotice> changes;  // stops and returns not taken yet; guarded by mutex
    std::condition_variable closing;  // wakes a wait to reopen
    bool fresh = false;           // guarded by mutex
    std::vector<uint8_t> newest;  // guarded by mutex
    ofFrameTime newestTime{};     // guarded by mutex
    std::thread thread;
  };
  static void captureLoop(Capture& capture, int width, int height, std::chrono::milliseconds reopenInterval);
  static void handOver(Capture& capture, std::vector<uint8_t>& rgb, ofFrameTime time);
  static void markStopped(Capture& capture);
  // Waits until the next try to reopen; false if the grabber closes first.
  static bool waitToReopen(Capture& capture, std::chrono::milliseconds interval);

  const std::chrono::milliseconds reopenInterval_;
  int deviceID_ = 0;
  std::unique_ptr<ofFrameSource> pendingSource_;
  std::unique_ptr<Capture> capture_;
  int width_ = 0;
  int height_ = 0;
  std::vector<uint8_t> pixels_;
  ofFrameTime frameTime_{};
  bool frameNew_ = false;
};
