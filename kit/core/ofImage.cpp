#include "ofImage.h"

#include <algorithm>
#include <cstring>

int ofImage::bytesPerPixel(int type) {
  switch (type) {
    case OF_IMAGE_GRAYSCALE: return 1;
    case OF_IMAGE_COLOR: return 3;
    case OF_IMAGE_COLOR_ALPHA: return 4;
    default: return 0;
  }
}

bool ofImage::validArguments(int width, int height, int type) {
  return bytesPerPixel(type) != 0 && width > 0 && height > 0;
}

// Keeps the buffer when size and type stay, so that a camera stream of equal
// frames does not allocate.
void ofImage::resize(int width, int height, int type) {
  width_ = width;
  height_ = height;
  type_ = type;
  pixels_.resize(static_cast<size_t>(width) * height * bytesPerPixel(type));
}

bool ofImage::allocate(int width, int height, int type) {
  if (!validArguments(width, height, type)) return false;
  resize(width, height, type);
  std::fill(pixels_.begin(), pixels_.end(), 0);
  return true;
}

void ofImage::clear() {
  pixels_.clear();
  pixels_.shrink_to_fit();
  width_ = 0;
  height_ = 0;
}

bool ofImage::setFromPixels(const unsigned char* pixels, int width, int height, int type,
                            bool isRGBOrder) {
  if (!validArguments(width, height, type) || pixels == nullptr) return false;
  resize(width, height, type);
  const int channels = bytesPerPixel(type);
  if (isRGBOrder || channels == 1) {
    std::memcpy(pixels_.data(), pixels, pixels_.size());
    return true;
  }
  // BGR(A) to RGB(A): swap the first and third byte of every pixel.
  for (size_t i = 0; i < pixels_.size(); i += channels) {
    pixels_[i] = pixels[i + 2];
    pixels_[i + 1] = pixels[i + 1];
    pixels_[i + 2] = pixels[i];
    if (channels == 4) pixels_[i + 3] = pixels[i + 3];
  }
  return true;
}
