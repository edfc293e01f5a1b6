// The OpenCV image wrappers the finder works on.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ofxCvColorImage.h"
#include "ofxCvGrayscaleImage.h"

namespace {

using Pixels = std::vector<uint8_t>;

// Starts capturing standard output, runs f and returns what it printed, so a test can check that a
// failing call stays silent.
template <typename F>
std::string stdoutOf(F f) {
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}

// Copies width × height × channels bytes from the start of getPixels() as one packed block; for
// example, the 2 × 2 colour image gives 12 bytes. The width is cast to size_t first, so the
// product is computed in size_t.
Pixels pixelsOf(const ofxCvImage& image) {
  const uint8_t* p = image.getPixels();
  return Pixels(p, p + static_cast<size_t>(image.getWidth()) * image.getHeight() *
                          image.getChannels());
}

TEST(ofxCvImage, SetFromPixelsFillsRowsTopFirst) {
  const Pixels gray = {1, 2, 3, 4, 5, 6};  // 3 x 2
  ofxCvGrayscaleImage image;
  image.setFromPixels(gray.data(), 3, 2);  // allocates on first use
  ASSERT_EQ(3, image.getWidth());
  ASSERT_EQ(2, image.getHeight());
  // at(row, column) reads row-major: row 1, column 0 of the 3-wide image is the fourth byte (4),
  // and row 0, column 2 is the third (3).
  EXPECT_EQ(4, image.getCvImage().at<uint8_t>(1, 0));
  EXPECT_EQ(3, image.getCvImage().at<uint8_t>(0, 2));

  const Pixels rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 2 x 2
  ofxCvColorImage color;
  color.allocate(2, 2);
  color.setFromPixels(rgb.data(), 2, 2);
  // In the 2 × 2 colour image, row 1, column 0 is the third pixel, so it holds bytes 7, 8 and 9 in
  // the order given.
  EXPECT_EQ(cv::Vec3b(7, 8, 9), color.getCvImage().at<cv::Vec3b>(1, 0));
  EXPECT_EQ(rgb, pixelsOf(color));
}

TEST(ofxCvImage, SizeMismatchFailsQuietlyAndCopiesNothing) {
  const Pixels first = {1, 2, 3, 4}, second = {9, 9, 9, 9, 9, 9};
  ofxCvGrayscaleImage image;
  EXPECT_TRUE(image.setFromPixels(first.data(), 2, 2));
  // None of these sizes is 2 × 2, so each call returns false and prints nothing.
  for (const auto& [w, h] : {std::pair{3, 2}, std::pair{2, 3}, std::pair{1, 1}}) {
    EXPECT_EQ("", stdoutOf([&] { EXPECT_FALSE(image.setFromPixels(second.data(), w, h)); }));
  }
  EXPECT_FALSE(image.setFromPixels(nullptr, 2, 2));
  // The failed calls, including the null one, left the first pixels untouched.
  EXPECT_EQ(first, pixelsOf(image));

  // An unallocated image takes the size it is given, if it is one.
  ofxCvGrayscaleImage unallocated;
  // A zero width is not a size an image can take, so nothing is allocated, and the call prints
  // nothing.
  EXPECT_EQ("", stdoutOf([&] { EXPECT_FALSE(unallocated.setFromPixels(first.data(), 0, 2)); }));
  EXPECT_FALSE(unallocated.isAllocated());
  EXPECT_FALSE(unallocated.allocate(2, -1));
  EXPECT_FALSE(unallocated.isAllocated());
}

// Red is the first byte: pure red, green, blue and white give OpenCV's
// RGB-to-gray weights 0.299, 0.587, 0.114 of 255.
TEST(ofxCvGrayscaleImage, ConvertsFromRgbColour) {
  const Pixels rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  ofxCvColorImage color;
  color.setFromPixels(rgb.data(), 4, 1);

  ofxCvGrayscaleImage gray;  // unallocated: takes the colour image's size
  gray = color;
  // Traced through the weights: 0.299 × 255 = 76.2 gives 76, 0.587 × 255 = 149.7 gives 150, 0.114
  // × 255 = 29.07 gives 29, and white stays 255.
  EXPECT_EQ(Pixels({76, 150, 29, 255}), pixelsOf(gray));

  ofxCvGrayscaleImage other;
  other.allocate(7, 3);
  // Assigning from a differently sized colour image reallocates the target to 4 × 1 and resets its
  // region to the whole image.
  other = color;
  EXPECT_EQ(4, other.getWidth());
  EXPECT_EQ(1, other.getHeight());
  EXPECT_EQ(ofRectangle(0, 0, 4, 1), other.getROI());

  // An empty colour image is not copied in: the assignment prints nothing and keeps the earlier
  // pixels.
  EXPECT_EQ("", stdoutOf([&] { other = ofxCvColorImage(); }));
  EXPECT_EQ(Pixels({76, 150, 29, 255}), pixelsOf(other));
}

TEST(ofxCvImage, CopiesOwnTheirPixels) {
  const Pixels pixels = {1, 2, 3, 4, 5, 6};
  ofxCvGrayscaleImage original;
  original.setFromPixels(pixels.data(), 3, 2);
  original.setROI(1, 0, 2, 2);

  ofxCvGrayscaleImage constructed(original);
  ofxCvGrayscaleImage assigned;
  assigned.allocate(3, 2);
  const unsigned char* buffer = assigned.getPixels();
  assigned = original;
  EXPECT_EQ(buffer, assigned.getPixels());  // same size: the buffer is kept

  for (ofxCvGrayscaleImage* copy : {&constructed, &assigned}) {
    EXPECT_EQ(pixels, pixelsOf(*copy));
    EXPECT_EQ(ofRectangle(1, 0, 2, 2), copy->getROI());
    // Zeroing each copy while the original keeps its pixels shows that neither copy shares the
    // original's buffer.
    copy->getCvImage().setTo(0);
  }
  EXPECT_EQ(pixels, pixelsOf(original));
}

// Clamped in floats, then truncated: x and y into the image, then width and
// height into what is left of it.
TEST(ofxCvImage, RegionOfInterestIsClampedToTheImage) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    ofRectangle asked, clamped;
  } cases[] = {
      {{10, 20, 100, 50}, {10, 20, 100, 50}},
      {{0, 0, 320, 240}, {0, 0, 320, 240}},
      {{-5, -7, 100, 100}, {0, 0, 100, 100}},  // the corner moves, the size stays
      {{300, 200, 100, 100}, {300, 200, 20, 40}},
      {{400, 300, 10, 10}, {319, 239, 1, 1}},
      {{10, 10, -5, 0}, {10, 10, 0, 0}},
      {{10.7f, 20.9f, 30.5f, 40.99f}, {10, 20, 30, 40}},
      {{319.5f, 0, 10, 10}, {319, 0, 1, 10}},
      {{100.5f, 0, 219.9f, 10}, {100, 0, 219, 10}},  // 219.5 left, truncated
      {{1e30f, -1e30f, 1e30f, 1e30f}, {319, 0, 1, 240}},
      {{nan, nan, nan, nan}, {0, 0, 0, 0}},
  };
  ofxCvGrayscaleImage image;
  image.allocate(320, 240);
  // For example, x 300 and width 100 leave 320 − 300 = 20 columns. A corner of 400, 300 clamps to
  // the last pixel (319, 239), which leaves 1 × 1.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.asked.x << " " << c.asked.y << " " << c.asked.width
                                    << " " << c.asked.height);
    image.setROI(c.asked);
    EXPECT_EQ(c.clamped, image.getROI());
    const cv::Mat roi = image.getRoiImage();
    EXPECT_EQ(static_cast<int>(c.clamped.width), roi.cols);
    EXPECT_EQ(static_cast<int>(c.clamped.height), roi.rows);
  }
  // The integer form clamps the same way: x −3 becomes 0, and the width of 400 is cut to the 320
  // columns to the right of it.
  image.setROI(-3, 5, 400, 10);
  EXPECT_EQ(ofRectangle(0, 5, 320, 10), image.getROI());
  image.resetROI();
  EXPECT_EQ(ofRectangle(0, 0, 320, 240), image.getROI());

  ofxCvGrayscaleImage unallocated;
  // With no image to clamp to, setROI returns false, prints nothing, and the region stays empty.
  EXPECT_EQ("", stdoutOf([&] { EXPECT_FALSE(unallocated.setROI(0, 0, 10, 10)); }));
  EXPECT_EQ(ofRectangle(0, 0, 0, 0), unallocated.getROI());
}

}  // namespace
