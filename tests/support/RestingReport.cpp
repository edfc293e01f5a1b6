/*
 * Runs the real Haar finder on a 320 x 240 picture and turns the one face it finds into the report
 * a marker at rest gives. The cv::Mat overload checks the picture's shape, then hands its bytes,
 * marked BGR, to the pointer overload with the build's cascade.
 */
#include "RestingReport.h"

#include <gtest/gtest.h>

#include "Paths.h"
#include "ofImage.h"
#include "ofxCvHaarFinder.h"

namespace testsupport {

Report restingReportOn(const uint8_t* pixels, bool rgbOrder, const std::string& cascadePath) {
  ofxCvHaarFinder finder;
  EXPECT_TRUE(finder.loadClassifier(cascadePath)) << cascadePath;
  ofImage image;
  image.setFromPixels(pixels, 320, 240, OF_IMAGE_COLOR, rgbOrder);
  EXPECT_EQ(finder.findHaarObjects(image), 1) << "faces seen by the finder";
  // The size is checked here as well as in the expectation, so foundRegions[0] is read only when
  // exactly one region exists.
  if (finder.foundRegions.size() != 1) return {0, 0, 0};
  const ofRectangle face = finder.foundRegions[0].boundingBox;
  const ofPoint centre = face.getCenter();
  // A face 80 wide centred at (200, 90) gives 200 / 320 - 0.5 = 0.125, 90 / 240 - 0.5 = -0.125 and
  // a width of 80 / 320 = 0.25.
  return {static_cast<float>(static_cast<double>(centre.x) / 320 - 0.5),
          static_cast<float>(static_cast<double>(centre.y) / 240 - 0.5),
          static_cast<float>(static_cast<double>(face.width) / 320)};
}

Report restingReportOn(const cv::Mat& bgr) {
  EXPECT_EQ(bgr.cols, 320);
  EXPECT_EQ(bgr.rows, 240);
  EXPECT_EQ(bgr.type(), CV_8UC3);
  // The pointer overload reads the rows back to back, so a picture whose rows are not contiguous
  // is turned away as well.
  if (bgr.cols != 320 || bgr.rows != 240 || bgr.type() != CV_8UC3 || !bgr.isContinuous()) return {0, 0, 0};
  return restingReportOn(bgr.data, false, cascadePath());
}

}  // namespace testsupport
