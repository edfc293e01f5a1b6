#include "ofxCvGrayscaleImage.h"

#include <opencv2/imgproc.hpp>

#include "ofLog.h"

ofxCvGrayscaleImage& ofxCvGrayscaleImage::operator=(const ofxCvColorImage& color) {
  if (!color.isAllocated()) {
    ofLog(OF_LOG_ERROR, "ofxCvGrayscaleImage: cannot convert a colour image that is not allocated");
    return *this;
  }
  if (color.getWidth() != getWidth() || color.getHeight() != getHeight()) {
    allocate(color.getWidth(), color.getHeight());
  }
  cv::cvtColor(color.getCvImage(), image_, cv::COLOR_RGB2GRAY);
  return *this;
}
