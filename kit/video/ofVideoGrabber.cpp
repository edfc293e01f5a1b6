/*
 * Runs one capture thread per opened grabber, which reads frames, converts them to width x height
 * RGB and leaves only the newest in a shared Capture for grabFrame to swap out. initGrabber opens
 * the source on the caller's thread and starts captureLoop only after that succeeds. close sets
 * stopRequested under the mutex, wakes any reopen wait, interrupts the source and joins the thread
 * before freeing Capture. After a failed read the loop records one stop, retries reopen once per
 * interval while the source may come back, and handOver records the return at the first frame
 * after that.
 */
#include "ofVideoGrabber.h"

#include <exception>

#include "ofCameraSource.h"
#include "ofNearestScale.h"

ofVideoGrabber::~ofVideoGrabber() { close(); }

void ofVideoGrabber::setDeviceID(int deviceID) { deviceID_ = deviceID; }

void ofVideoGrabber::setFrameSource(std::unique_ptr<ofFrameSource> source) {
  pendingSource_ = std::move(source);
}

bool ofVideoGrabber::initGrabber(int width, int height) {
  // Any running capture is stopped first, so a second initGrabber replaces the first.
  close();
  width_ = width;
  height_ = height;

  // A pending source is used once; the next initGrabber falls back to the camera at deviceID_.
  std::unique_ptr<ofFrameSource> source =
      pendingSource_ ? std::move(pendingSource_) : std::make_unique<ofCameraSource>(deviceID_);
  bool opened = false;
  try {
    // open's failure converts to false on success, hence the negation.
    opened = !source->open(width, height);
  } catch (const std::exception&) {
    // OpenCV's backends may throw on a device that vanished while opening.
  }
  if (!opened) return false;

  // Filled before the thread starts, so getPixels shows black until the first grab.
  pixels_.assign(static_cast<size_t>(width) * height * 3, 0);
  capture_ = std::make_unique<Capture>();
  capture_->source = std::move(source);
  // Capture lives on the heap so that the reference the thread holds stays valid until close joins
  // it.
  capture_->thread = std::thread(captureLoop, std::ref(*capture_), width, height, reopenInterval_);
  return true;
}

namespace {

// Reads one frame into width x height RGB; a source that throws (a device
// that went away mid-read) has failed like any other.
bool readFrame(ofFrameSource& source, cv::Mat& frame, ofFrameTime& time, int width, int height,
               std::vector<uint8_t>& rgb) {
  try {
    return source.read(frame, time) && ofFrameToRgb(frame, width, height, rgb);
  } catch (const std::exception&) {
    return false;
  }
}

bool reopened(ofFrameSource& source) {
  try {
    return source.reopen();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

void ofVideoGrabber::captureLoop(Capture& capture, int width, int height,
                                 const std::chrono::milliseconds reopenInterval) {
  cv::Mat frame;
  ofFrameTime time;
  std::vector<uint8_t> rgb;
  while (!capture.stopRequested) {
    if (readFrame(*capture.source, frame, time, width, height, rgb)) {
      handOver(capture, rgb, time);
      continue;
    }
    // Closing interrupts the source too: only an end of its own counts.
    if (capture.stopRequested) return;
    markStopped(capture);
    if (!capture.source->mayComeBack()) return;
    // Retries until a reopen succeeds, then goes back to reading; a reopened source that fails
    // again adds no second stop, since markStopped sees `stopped` still set.
    do {
      if (!waitToReopen(capture, reopenInterval)) return;
    } while (!reopened(*capture.source));
  }
}

void ofVideoGrabber::handOver(Capture& capture, std::vector<uint8_t>& rgb, const ofFrameTime time) {
  const std::lock_guard<std::mutex> lock(capture.mutex);
  // rgb gets back the previous newest buffer, which the next conversion overwrites.
  capture.newest.swap(rgb);
  capture.newestTime = time;
  capture.fresh = true;
  if (capture.stopped) {
    capture.stopped = false;
    capture.changes.push_back({ofFrameNotice::Kind::deliversAgain, capture.source->recording(), ""});
  }
}

void ofVideoGrabber::markStopped(Capture& capture) {
  const std::lock_guard<std::mutex> lock(capture.mutex);
  if (capture.stopped) return;  // a reopened camera that still sends nothing
  capture.stopped = true;
  capture.changes.push_back({ofFrameNotice::Kind::stopped, capture.source->recording(), ""});
}

bool ofVideoGrabber::waitToReopen(Capture& capture, const std::chrono::milliseconds interval) {
  std::unique_lock<std::mutex> lock(capture.mutex);
  // wait_for with a predicate returns true when stopRequested was set, so the negation means a
  // timed-out wait is the signal to try again.
  return !capture.closing.wait_for(lock, interval, [&] { return capture.stopRequested.load(); });
}

void ofVideoGrabber::grabFrame() {
  frameNew_ = false;
  if (!capture_) return;
  const std::lock_guard<std::mutex> lock(capture_->mutex);
  if (!capture_->fresh) return;
  // Swapping keeps both buffers alive: no allocation per frame.
  pixels_.swap(capture_->newest);
  frameTime_ = capture_->newestTime;
  capture_->fresh = false;
  frameNew_ = true;
}

std::vector<ofFrameNotice> ofVideoGrabber::takeNotices() {
  std::vector<ofFrameNotice> notices;
  if (!capture_) return notices;
  {
    const std::lock_guard<std::mutex> lock(capture_->mutex);
    notices.swap(capture_->changes);
  }
  // The source's own notices are taken outside the lock and come after the grabber's stops and
  // returns.
  for (ofFrameNotice& notice : capture_->source->takeNotices()) notices.push_back(std::move(notice));
  return notices;
}

void ofVideoGrabber::close() {
  if (capture_) {
    {
      // Under the lock: a wait to reopen either sees the request or is woken.
      const std::lock_guard<std::mutex> lock(capture_->mutex);
      capture_->stopRequested = true;
    }
    capture_->closing.notify_all();
    capture_->source->interrupt();
    capture_->thread.join();
    capture_.reset();
  }
  // Cleared even when nothing was open.
  frameNew_ = false;
  frameTime_ = {};
  pixels_.clear();
}
