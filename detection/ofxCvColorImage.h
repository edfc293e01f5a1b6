#pragma once

#include "ofxCvImage.h"

// A colour image for OpenCV: three bytes per pixel in the kit's RGB order
// (red first), held in a CV_8UC3 cv::Mat. Allocation, pixel loading, copies
// and the region of interest are those of ofxCvImage.
class ofxCvColorImage : public ofxCvImage {
 public:
  ofxCvColorImage() : ofxCvImage(CV_8UC3) {}
  ofxCvColorImage(const ofxCvColorImage&) = default;
  ofxCvColorImage& operator=(const ofxCvColorImage&) = default;
  ofxCvColorImage(ofxCvColorImage&&) = default;
  ofxCvColorImage& operator=(ofxCvColorImage&&) = default;
};
