/*
 * Runs a frame source on a thread of its own and hands its newest RGB frame to the caller's
 * thread. initGrabber opens the source, then starts captureLoop on a heap-held Capture.
 * captureLoop swaps each converted frame into Capture::newest under the mutex, and grabFrame swaps
 * that into pixels_. close stops, wakes and joins the thread before the Capture is freed.
 */
#include "ofVideoGrabber.h"

#include <exception>

#include "ofCameraSource.h"
#include "ofLog.h"
#include "ofNearestScale.h"

ofVideoGrabber::~ofVideoGrabber() { close(); }

void ofVideoGrabber::setDeviceID(int deviceID) { deviceID_ = deviceID; }

void ofVideoGrabber::setFrameSource(std::unique_ptr<ofFrameSource> source) {
  pendingSource_ = std::move(source);
}

bool ofVideoGrabber::initGrabber(int width, int height, bool useTexture) {
  // Any earlier capture thread is joined and its buffers freed before the new source is opened.
  close();
  width_ = width;
  height_ = height;
  useTexture_ = useTexture;
  ofLog(OF_LOG_NOTICE, "choosing %i", deviceID_);

  // A source given by setFrameSource is used once; later calls fall back to a camera at deviceID_.
  std::unique_ptr<ofFrameSource> source =
      pendingSource_ ? std::move(pendingSource_) : std::make_unique<ofCameraSource>(deviceID_);
  bool opened = false;
  try {
    opened = source->open(width, height);
  } catch (const std::exception&) {
    // OpenCV's backends may throw on a device that vanished while opening.
  }
  if (!opened) {
    ofLog(OF_LOG_ERROR, "error allocating a video device");
    ofLog(OF_LOG_ERROR, "please check your camera with AMCAP or other software");
    return false;
  }

  pixels_.assign(static_cast<size_t>(width) * height * 3, 0);
  if (useTexture_) {
    texture_.allocate(width, height);
    texture_.loadData(pixels_.data(), width, height);
  }
  capture_ = std::make_unique<Capture>();
  capture_->source = std::move(source);
  // Capture lives behind a unique_ptr, so the reference the thread holds stays valid until close
  // resets it after the join.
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
      if (!capture.stopRequested) ofLog(OF_LOG_WARNING, "ofVideoGrabber: the camera stopped delivering frames");
      return;
    }
    const std::lock_guard<std::mutex> lock(capture.mutex);
    // The thread gets back either the buffer grabFrame last returned or an untaken frame, which is
    // dropped; the buffers rotate without allocation.
    capture.newest.swap(rgb);
    capture.fresh = true;
  }
}

void ofVideoGrabber::grabFrame() {
  frameNew_ = false;
  if (!capture_) return;
  {
    const std::lock_guard<std::mutex> lock(capture_->mutex);
    if (capture_->fresh) {
      // Swapping keeps both buffers alive: no allocation per frame.
      pixels_.swap(capture_->newest);
      capture_->fresh = false;
      frameNew_ = true;
    }
  }
  if (frameNew_ && useTexture_) texture_.loadData(pixels_.data(), width_, height_);
}

void ofVideoGrabber::draw(float x, float y) const {
  texture_.draw(x, y, static_cast<float>(width_), static_cast<float>(height_));
}

void ofVideoGrabber::close() {
  if (capture_) {
    capture_->stopRequested = true;
    capture_->source->interrupt();
    // The flag and interrupt make a waiting read return; joining before reset keeps the thread
    // from touching a freed Capture.
    capture_->thread.join();
    capture_.reset();
  }
  frameNew_ = false;
  pixels_.clear();
  texture_.clear();
}
