/*
 * Loads fixture photographs with OpenCV, converts them between RGB, BGR and grey, and wraps them
 * as kit images. It also runs a bare equalise-and-detect with the real cascade, whose rectangles
 * the finder's results are compared against. bareDetect and sortedBoxes both end in sorted, so the
 * two sides share one order.
 */
#include "Photos.h"

#include <algorithm>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <stdexcept>
#include <tuple>

#include "Paths.h"

namespace photos {

cv::Mat loadRgb(const std::string& fileName) {
  const std::string path = testsupport::fixturePath(fileName);
  const cv::Mat bgr = cv::imread(path, cv::IMREAD_COLOR);
  // cv::imread gives an empty matrix rather than throwing when the file is missing or unreadable,
  // so the check turns that into an exception naming the path.
  if (bgr.empty()) throw std::runtime_error("cannot read " + path);
  cv::Mat rgb;
  cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
  return rgb;
}

cv::Mat toGray(const cv::Mat& rgb) {
  cv::Mat gray;
  cv::cvtColor(rgb, gray, cv::COLOR_RGB2GRAY);
  return gray;
}

namespace {
// clone() packs the rows, as setFromPixels expects.
ofImage packedImage(const cv::Mat& pixels, ofImageType type) {
  const cv::Mat packed = pixels.clone();
  ofImage image;
  image.setFromPixels(packed.data, packed.cols, packed.rows, type, true);
  return image;
}
}  // namespace

ofImage rgbImage(const cv::Mat& rgb) { return packedImage(rgb, OF_IMAGE_COLOR); }

ofImage bgrImage(const cv::Mat& rgb) {
  cv::Mat bgr;
  cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
  ofImage image;
  // cvtColor writes its result into a new continuous matrix, so no clone is needed here; false
  // marks the bytes as BGR order.
  image.setFromPixels(bgr.data, bgr.cols, bgr.rows, OF_IMAGE_COLOR, false);
  return image;
}

ofImage grayImage(const cv::Mat& gray) { return packedImage(gray, OF_IMAGE_GRAYSCALE); }

ofxCvGrayscaleImage cvGrayImage(const cv::Mat& gray) {
  const cv::Mat packed = gray.clone();
  ofxCvGrayscaleImage image;
  image.setFromPixels(packed.data, packed.cols, packed.rows);
  return image;
}

std::vector<cv::Rect> bareDetect(const cv::Mat& gray, const DetectorSettings& settings) {
  // Static, so the cascade file is read on the first call only and reused by later ones.
  static cv::CascadeClassifier cascade(testsupport::cascadePath());
  cv::Mat equalized;
  cv::equalizeHist(gray, equalized);
  std::vector<cv::Rect> hits;
  cascade.detectMultiScale(equalized, hits, settings.scaleFactor, settings.minNeighbors,
                           cv::CASCADE_DO_CANNY_PRUNING, settings.minSize, settings.maxSize);
  return sorted(hits);
}

std::vector<cv::Rect> sorted(std::vector<cv::Rect> rects) {
  std::sort(rects.begin(), rects.end(), [](const cv::Rect& a, const cv::Rect& b) {
    // Ordered by x, then y, then width and height, so two lists holding the same rectangles
    // compare equal whatever order detection gave.
    return std::tie(a.x, a.y, a.width, a.height) < std::tie(b.x, b.y, b.width, b.height);
  });
  return rects;
}

std::vector<cv::Rect> sortedBoxes(const std::vector<ofxCvRegion>& regions) {
  std::vector<cv::Rect> boxes;
  for (const ofxCvRegion& region : regions) {
    const ofRectangle& b = region.boundingBox;
    // The float box is truncated to ints so the finder's regions compare directly with
    // bareDetect's rectangles.
    boxes.emplace_back(static_cast<int>(b.x), static_cast<int>(b.y), static_cast<int>(b.width),
                       static_cast<int>(b.height));
  }
  return sorted(boxes);
}

}  // namespace photos
