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
  close();
  width_ = width;
  height_ = height;

  std::unique_ptr<ofFrameSource> source =
      pendingSource_ ? std::move(pendingSource_) : std::make_unique<ofCameraSource>(deviceID_);
  bool opened = false;
  try {
    opened = source->open(width, height);
  } catch (const std::exception&) {
    // OpenCV's backends may throw on a device that vanished while opening.
  }
  if (!opened) return false;

  pixels_.assign(static_cast<size_t>(width) * height * 3, 0);
  capture_ = std::make_unique<Capture>();
  capture_->source = std::move(source);
  capture_->thread = std::thread(captureLoop, std::ref(*capture_), width, height);
  return true;
}

void ofVideoGrabber::captureLoop(Capture& capture, int width, int height) {
  cv::Mat frame;
  std::vector<uint8_t> rgb;
  while (!capture.stopRequested) {
    bool delivered = false;
    try {
      delivered = capture.source->read(frame) && ofFrameToRgb(frame, width, height, rgb);
    } catch (const std::exception&) {
      // A device that goes away mid-read ends the stream like any failure.
    }
    if (!delivered) {
      // Closing interrupts the source too: only an end of its own counts.
      if (!capture.stopRequested) capture.stopped = true;
      return;
    }
    const std::lock_guard<std::mutex> lock(capture.mutex);
    capture.newest.swap(rgb);
    capture.fresh = true;
  }
}

void ofVideoGrabber::grabFrame() {
  frameNew_ = false;
  if (!capture_) return;
  const std::lock_guard<std::mutex> lock(capture_->mutex);
  if (!capture_->fresh) return;
  // Swapping keeps both buffers alive: no allocation per frame.
  pixels_.swap(capture_->newest);
  capture_->fresh = false;
  frameNew_ = true;
}

std::vector<ofFrameNotice> ofVideoGrabber::takeSourceNotices() {
  return capture_ ? capture_->source->takeNotices() : std::vector<ofFrameNotice>();
}

void ofVideoGrabber::close() {
  if (capture_) {
    capture_->stopRequested = true;
    capture_->source->interrupt();
    capture_->thread.join();
    capture_.reset();
  }
  frameNew_ = false;
  pixels_.clear();
}
