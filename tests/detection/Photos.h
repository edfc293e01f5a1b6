#pragma once

#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "ofImage.h"
#include "ofxCvGrayscaleImage.h"
#include "ofxCvRegion.h"

// The face photographs of tests/fixtures (320 x 240, see the README there) and
// the plain OpenCV pipeline that the finder is held against.
namespace photos {

// A fixture loaded with OpenCV and turned from its BGR into RGB order.
cv::Mat loadRgb(const std::string& fileName);
cv::Mat toGray(const cv::Mat& rgb);

// A kit image of the given picture: RGB (or gray) as it is, or BGR handed
// over with the RGB-order flag off.
ofImage rgbImage(const cv::Mat& rgb);
ofImage bgrImage(const cv::Mat& rgb);
ofImage grayImage(const cv::Mat& gray);
ofxCvGrayscaleImage cvGrayImage(const cv::Mat& gray);

// Equalise + detectMultiScale on a copy of `gray`, with the finder's defaults
// unless told otherwise.
struct DetectorSettings {
  double scaleFactor = static_cast<double>(1.08f);
  int minNeighbors = 2;
  cv::Size minSize;
  cv::Size maxSize;  // empty: no limit
};
std::vector<cv::Rect> bareDetect(const cv::Mat& gray, const DetectorSettings& settings = {});

// Rectangles in a fixed order, since OpenCV's depends on its thread count.
std::vector<cv::Rect> sorted(std::vector<cv::Rect> rects);
std::vector<cv::Rect> sortedBoxes(const std::vector<ofxCvRegion>& regions);

}  // namespace photos
