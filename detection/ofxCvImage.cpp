/*
 * Implements the wrapper's storage: deep copies, allocation as zeros, row-by-row pixel upload, and
 * clamping that turns any requested rectangle into an ROI inside the image. Each path that changes
 * image_ also sets roi_: allocate resets it to the whole image, clear empties both, and copies
 * carry the pair together.
 */
#include "ofxCvImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// clone gives the copy its own buffer, so later writes to either image leave the other unchanged.
ofxCvImage::ofxCvImage(const ofxCvImage& other)
    : image_(other.image_.clone()), roi_(other.roi_), cvType_(other.cvType_) {}

ofxCvImage& ofxCvImage::operator=(const ofxCvImage& other) {
  if (this == &other) return *this;
  // copyTo keeps the destination's buffer when size and type already match.
  other.image_.copyTo(image_);
  roi_ = other.roi_;
  return *this;
}

bool ofxCvImage::allocate(int width, int height) {
  if (width <= 0 || height <= 0) return false;
  // The old ROI may not fit the new size, so it is reset right after the pixels are replaced.
  image_ = cv::Mat::zeros(height, width, cvType_);
  resetROI();
  return true;
}

void ofxCvImage::clear() {
  image_.release();
  roi_ = cv::Rect();
}

bool ofxCvImage::setFromPixels(const unsigned char* pixels, int width, int height) {
  // The first upload sizes an unallocated image from the source; after that the size must match
  // exactly.
  if (!isAllocated() && !allocate(width, height)) return false;
  if (width != getWidth() || height != getHeight() || pixels == nullptr) return false;
  const size_t rowBytes = static_cast<size_t>(width) * getChannels();
  // Each row goes to image_.ptr(row), which follows the Mat's own row stride.
  for (int row = 0; row < height; ++row) {
    std::memcpy(image_.ptr(row), pixels + row * rowBytes, rowBytes);
  }
  return true;
}

bool ofxCvImage::setROI(int x, int y, int width, int height) {
  return setROI(ofRectangle(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                     static_cast<float>(height)));
}

bool ofxCvImage::setROI(const ofRectangle& region) {
  if (!isAllocated()) return false;
  const float imageWidth = static_cast<float>(getWidth());
  const float imageHeight = static_cast<float>(getHeight());
  // fmax/fmin before clamping turn NaN into the lower bound.
  const auto clampTo = [](float value, float low, float high) {
    return std::fmin(std::fmax(value, low), high);
  };
  // Example on a 100 x 50 image with region (120, -5, 30, 80): x becomes 99 and y 0, then the
  // width is clamped into [0, 1] giving 1 and the height into [0, 50] giving 50.
  const float x = clampTo(region.x, 0, imageWidth - 1);
  const float y = clampTo(region.y, 0, imageHeight - 1);
  const float width = clampTo(region.width, 0, imageWidth - x);
  const float height = clampTo(region.height, 0, imageHeight - y);
  // All four values are non-negative here, so the int casts truncate downward: x 10.7 becomes 10,
  // width 5.9 becomes 5.
  roi_ = cv::Rect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(width),
                  static_cast<int>(height));
  return true;
}

void ofxCvImage::resetROI() { roi_ = cv::Rect(0, 0, getWidth(), getHeight()); }

ofRectangle ofxCvImage::getROI() const {
  return ofRectangle(static_cast<float>(roi_.x), static_cast<float>(roi_.y),
                     static_cast<float>(roi_.width), static_cast<float>(roi_.height));
}
