/*
 * Fills this gray image from a colour one through OpenCV's cvtColor, reallocating it only when the
 * two sizes differ.
 */
#include "ofxCvGrayscaleImage.h"

#include <opencv2/imgproc.hpp>

ofxCvGrayscaleImage& ofxCvGrayscaleImage::operator=(const ofxCvColorImage& color) {
  if (!color.isAllocated()) return *this;
  if (color.getWidth() != getWidth() || color.getHeight() != getHeight()) {
    allocate(color.getWidth(), color.getHeight());
  }
  cv::cvtColor(color.getCvImage(), image_, cv::COLOR_RGB2GRAY);
  return *this;
}
