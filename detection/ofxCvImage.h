#pragma once

#include <opencv2/core.hpp>

#include "ofRectangle.h"

// What the kit's OpenCV image wrappers share: an 8-bit OpenCV image of a fixed
// channel count, owned by the wrapper, and a region of interest (ROI) that
// OpenCV operations on the wrapper are restricted to.
//
// Pixels are stored top row first. Copies are deep: two wrappers never share
// pixels, except through a header obtained from getCvImage()/getRoiImage().
// Not used directly: see ofxCvGrayscaleImage and ofxCvColorImage.
class ofxCvImage {
 public:
  // Makes a width x height image of zeros, ROI the whole image. False, with
  // the image as it was, for a size that is not positive.
  bool allocate(int width, int height);
  // Frees the pixels: 0 x 0, not allocated.
  void clear();
  bool isAllocated() const { return !image_.empty(); }

  int getWidth() const { return image_.cols; }
  int getHeight() const { return image_.rows; }
  int getChannels() const { return image_.channels(); }

  // Copies width x height pixels, rows packed (width * channels bytes each),
  // into the whole image, row by row into the image's own row stride. An
  // unallocated image allocates itself at that size first. False, having
  // copied nothing, for a size other than the allocated one or a null source.
  bool setFromPixels(const unsigned char* pixels, int width, int height);

  // The whole image, width * height * channels bytes, or null when not
  // allocated. Rows are packed: the wrapper always owns a continuous buffer.
  const unsigned char* getPixels() const { return isAllocated() ? image_.data : nullptr; }

  // Restricts later operations to a region, clamped to the image in floats and
  // truncated to whole pixels: x into [0, width - 1], y into [0, height - 1],
  // then the width into [0, width - x] and the height into [0, height - y].
  // The region may come out empty (zero width or height). False, changing
  // nothing, on an unallocated image.
  bool setROI(int x, int y, int width, int height);
  bool setROI(const ofRectangle& region);
  // The whole image again.
  void resetROI();
  ofRectangle getROI() const;

  // The whole image. The non-const header shares this wrapper's pixels:
  // writing through it changes the image, reassigning it does not.
  const cv::Mat& getCvImage() const { return image_; }
  cv::Mat getCvImage() { return image_; }
  // The ROI as a header that shares this wrapper's pixels.
  cv::Mat getRoiImage() const { return image_(roi_); }

 protected:
  // cvType: CV_8UC1 or CV_8UC3.
  explicit ofxCvImage(int cvType) : cvType_(cvType) {}
  // Deep copies; assignment reuses this image's buffer when the size matches.
  ofxCvImage(const ofxCvImage& other);
  ofxCvImage& operator=(const ofxCvImage& other);
  ofxCvImage(ofxCvImage&&) = default;
  ofxCvImage& operator=(ofxCvImage&&) = default;
  ~ofxCvImage() = default;

  int cvType() const { return cvType_; }

  cv::Mat image_;
  cv::Rect roi_;

 private:
  int cvType_;
};
