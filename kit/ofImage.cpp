/*
 * Holds an image as a packed byte vector of width x height x channels, where the channel count
 * follows from the type. allocate and setFromPixels check their input through checkArguments,
 * logging and leaving the image unchanged when it is bad. They then size the buffer through
 * resize.
 */
#include "ofImage.h"

#include <algorithm>
#include <cstring>

#include "ofLog.h"

// 0 marks an unknown type; checkArguments relies on it to reject the type before any size is
// computed.
int ofImage::bytesPerPixel(int type) {
  switch (type) {
    case OF_IMAGE_GRAYSCALE: return 1;
    case OF_IMAGE_COLOR: return 3;
    case OF_IMAGE_COLOR_ALPHA: return 4;
    default: return 0;
  }
}

bool ofImage::checkArguments(const char* operation, int width, int height, int type) const {
  if (bytesPerPixel(type) == 0) {
    ofLog(OF_LOG_ERROR, "ofImage::%s: unknown image type %d", operation, type);
    return false;
  }
  if (width <= 0 || height <= 0) {
    ofLog(OF_LOG_ERROR, "ofImage::%s: %d x %d is not a valid size", operation, width, height);
    return false;
  }
  return true;
}

// Keeps the buffer when size and type stay, so that a camera stream of equal
// frames does not allocate.
void ofImage::resize(int width, int height, int type) {
  width_ = width;
  height_ = height;
  type_ = type;
  // Example: 640 x 480 OF_IMAGE_COLOR needs 640 * 480 * 3 = 921600 bytes; the product is taken in
  // size_t.
  pixels_.resize(static_cast<size_t>(width) * height * bytesPerPixel(type));
}

void ofImage::allocate(int width, int height, int type) {
  if (!checkArguments("allocate", width, height, type)) return;
  resize(width, height, type);
  std::fill(pixels_.begin(), pixels_.end(), 0);
}

void ofImage::clear() {
  pixels_.clear();
  pixels_.shrink_to_fit();
  width_ = 0;
  height_ = 0;
}

void ofImage::setFromPixels(const unsigned char* pixels, int width, int height, int type,
                            bool isRGBOrder) {
  if (!checkArguments("setFromPixels", width, height, type)) return;
  if (pixels == nullptr) {
    ofLog(OF_LOG_ERROR, "ofImage::setFromPixels: no pixels given");
    return;
  }
  resize(width, height, type);
  const int channels = bytesPerPixel(type);
  if (isRGBOrder || channels == 1) {
    // The caller's buffer must hold width * height * channels bytes; exactly that many are copied.
    std::memcpy(pixels_.data(), pixels, pixels_.size());
    return;
  }
  // BGR(A) to RGB(A): swap the first and third byte of every pixel.
  for (size_t i = 0; i < pixels_.size(); i += channels) {
    // Reads from the caller's buffer, not pixels_, so a BGR pixel 10,20,30 becomes 30,20,10.
    pixels_[i] = pixels[i + 2];
    pixels_[i + 1] = pixels[i + 1];
    pixels_[i + 2] = pixels[i];
    if (channels == 4) pixels_[i + 3] = pixels[i + 3];
  }
}
