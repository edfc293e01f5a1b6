#pragma once

#include "ofxCvColorImage.h"
#include "ofxCvImage.h"

// An 8-bit, one-channel image for OpenCV, held in a CV_8UC1 cv::Mat.
// Allocation, pixel loading, copies and the region of interest are those of
// ofxCvImage.
class ofxCvGrayscaleImage : public ofxCvImage {
 public:
  ofxCvGrayscaleImage() : ofxCvImage(CV_8UC1) {}
  ofxCvGrayscaleImage(const ofxCvGrayscaleImage&) = default;
  ofxCvGrayscaleImage& operator=(const ofxCvGrayscaleImage&) = default;
  ofxCvGrayscaleImage(ofxCvGrayscaleImage&&) = default;
  ofxCvGrayscaleImage& operator=(ofxCvGrayscaleImage&&) = default;

  // Converts the whole colour image to gray (OpenCV's RGB-to-gray weights, red
  // first). This image takes the colour image's size: it keeps its buffer and
  // ROI when the size already matches, otherwise it is reallocated with the ROI
  // on the whole image. An unallocated colour image leaves this image as it
  // was.
  ofxCvGrayscaleImage& operator=(const ofxCvColorImage& color);
};
