/*
 * Tests ofImage and the ofxCv grayscale and colour images. The tests cover how pixels are stored,
 * channel order, resizing, copying, colour-to-gray conversion and region-of-interest clamping. Bad
 * calls are checked two ways: by the exact error text printed on standard output, and by showing
 * that the image's size, type and pixels are unchanged afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ofImage.h"
#include "ofxCvColorImage.h"
#include "ofxCvGrayscaleImage.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Relies on googletest's internal stdout capture, so error messages can be compared as whole
// strings, newline included.
template <typename F>
std::string stdoutOf(F f) {
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}

// Width times height times bytes per pixel, which assumes rows are stored packed with no padding
// between them.
Bytes pixelsOf(const ofImage& image) {
  const uint8_t* p = image.getPixels();
  return Bytes(p, p + static_cast<size_t>(image.getWidth()) * image.getHeight() *
                          image.getBytesPerPixel());
}

// Uses the channel count instead of bytes per pixel, and assumes one byte per channel in packed
// rows.
Bytes pixelsOf(const ofxCvImage& image) {
  const uint8_t* p = image.getPixels();
  return Bytes(p, p + static_cast<size_t>(image.getWidth()) * image.getHeight() *
                          image.getChannels());
}

// ---------------------------------------------------------------------------
// ofImage

// Two pixels in a row, per type and channel order. BGR sources are turned
// into the kit's RGB order; gray has nothing to swap.
TEST(ofImage, SetFromPixelsKeepsRgbAndSwapsBgr) {
  const struct {
    int type;
    bool isRGBOrder;
    Bytes source, stored;
  } cases[] = {
      {OF_IMAGE_GRAYSCALE, true, {10, 20}, {10, 20}},
      {OF_IMAGE_GRAYSCALE, false, {10, 20}, {10, 20}},
      {OF_IMAGE_COLOR, true, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
      {OF_IMAGE_COLOR, false, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}},
      {OF_IMAGE_COLOR_ALPHA, true, {1, 2, 3, 9, 4, 5, 6, 8}, {1, 2, 3, 9, 4, 5, 6, 8}},
      {OF_IMAGE_COLOR_ALPHA, false, {1, 2, 3, 9, 4, 5, 6, 8}, {3, 2, 1, 9, 6, 5, 4, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " rgb " << c.isRGBOrder);
    ofImage image;
    // Width 2 and height 1, so each source holds exactly two pixels. For example, BGR {1, 2, 3} is
    // stored as {3, 2, 1}, and alpha keeps its fourth place.
    image.setFromPixels(c.source.data(), 2, 1, c.type, c.isRGBOrder);
    EXPECT_EQ(2, image.getWidth());
    EXPECT_EQ(1, image.getHeight());
    EXPECT_EQ(c.type, image.getType());
    EXPECT_EQ(c.stored, pixelsOf(image));
  }
}

TEST(ofImage, FollowsSizeAndTypeChanges) {
  ofImage image;
  EXPECT_FALSE(image.isAllocated());
  EXPECT_EQ(nullptr, image.getPixels());

  // 3 x 2 pixels of 3 bytes each give 18 bytes.
  const Bytes rgb6 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  image.setFromPixels(rgb6.data(), 3, 2, OF_IMAGE_COLOR);
  EXPECT_EQ(rgb6, pixelsOf(image));

  const Bytes gray2 = {200, 100};
  // A new size and type replace the old ones, so bytes per pixel drops from 3 to 1.
  image.setFromPixels(gray2.data(), 1, 2, OF_IMAGE_GRAYSCALE);
  EXPECT_EQ(OF_IMAGE_GRAYSCALE, image.getType());
  EXPECT_EQ(1, image.getBytesPerPixel());
  EXPECT_EQ(gray2, pixelsOf(image));

  image.allocate(2, 2, OF_IMAGE_COLOR_ALPHA);
  // Allocation zero-fills: 2 x 2 pixels times 4 channels give 16 zero bytes.
  EXPECT_EQ(Bytes(16, 0), pixelsOf(image));

  image.clear();
  EXPECT_FALSE(image.isAllocated());
  EXPECT_EQ(0, image.getWidth());
}

TEST(ofImage, BadArgumentsAreLoggedAndChangeNothing) {
  const Bytes source(4 * 4 * 4, 7);
  // The cases are a null source, a zero width, a negative height and two type values the image
  // does not accept.
  const struct {
    const unsigned char* pixels;
    int width, height, type;
  } cases[] = {
      {nullptr, 2, 2, OF_IMAGE_COLOR},       {source.data(), 0, 2, OF_IMAGE_COLOR},
      {source.data(), 2, -1, OF_IMAGE_GRAYSCALE}, {source.data(), 2, 2, 3},
      {source.data(), 2, 2, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " type " << c.type);
    const Bytes rgb = {1, 2, 3};
    ofImage image;
    // Each case starts from a valid 1 x 1 RGB image, which the failed call must leave exactly as
    // it was.
    image.setFromPixels(rgb.data(), 1, 1, OF_IMAGE_COLOR);
    const std::string printed =
        stdoutOf([&] { image.setFromPixels(c.pixels, c.width, c.height, c.type); });
    // A find result of 0 means the output starts with this prefix; the rest of the message is not
    // checked.
    EXPECT_EQ(0u, printed.find("OF_ERROR: ofImage::setFromPixels: ")) << printed;
    EXPECT_EQ(1, image.getWidth());
    EXPECT_EQ(OF_IMAGE_COLOR, image.getType());
    EXPECT_EQ(rgb, pixelsOf(image));
  }
}

// ---------------------------------------------------------------------------
// ofxCvGrayscaleImage and ofxCvColorImage

TEST(ofxCvImage, SetFromPixelsFillsRowsTopFirst) {
  const Bytes gray = {1, 2, 3, 4, 5, 6};  // 3 x 2
  ofxCvGrayscaleImage image;
  image.setFromPixels(gray.data(), 3, 2);  // allocates on first use
  ASSERT_EQ(3, image.getWidth());
  ASSERT_EQ(2, image.getHeight());
  // at takes (row, column): (1, 0) is the first pixel of the second row, which holds 4. (0, 2) is
  // the last pixel of the first row, which holds 3.
  EXPECT_EQ(4, image.getCvImage().at<uint8_t>(1, 0));
  EXPECT_EQ(3, image.getCvImage().at<uint8_t>(0, 2));

  const Bytes rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 2 x 2
  ofxCvColorImage color;
  color.allocate(2, 2);
  color.setFromPixels(rgb.data(), 2, 2);
  // The bytes are stored in the order given, with no swap, so the pixel at row 1, column 0 reads
  // 7, 8, 9.
  EXPECT_EQ(cv::Vec3b(7, 8, 9), color.getCvImage().at<cv::Vec3b>(1, 0));
  EXPECT_EQ(rgb, pixelsOf(color));
}

TEST(ofxCvImage, SizeMismatchIsLoggedAndCopiesNothing) {
  const Bytes first = {1, 2, 3, 4}, second = {9, 9, 9, 9, 9, 9};
  ofxCvGrayscaleImage image;
  image.setFromPixels(first.data(), 2, 2);
  // None of these sizes matches the allocated 2 x 2, so each call must print the exact message and
  // leave the first pixels in place.
  for (const auto& [w, h] : {std::pair{3, 2}, std::pair{2, 3}, std::pair{1, 1}}) {
    EXPECT_EQ("OF_ERROR: in setFromPixels, size mismatch\n",
              stdoutOf([&] { image.setFromPixels(second.data(), w, h); }));
  }
  EXPECT_EQ(first, pixelsOf(image));

  // An unallocated image takes the size it is given, if it is one.
  ofxCvGrayscaleImage unallocated;
  // The rejected size comes from allocate, which the unallocated image calls on first use.
  EXPECT_EQ("OF_ERROR: ofxCvImage::allocate: 0 x 2 is not a valid size\n",
            stdoutOf([&] { unallocated.setFromPixels(first.data(), 0, 2); }));
  EXPECT_FALSE(unallocated.isAllocated());
}

// Red is the first byte: pure red, green, blue and white give OpenCV's
// RGB-to-gray weights 0.299, 0.587, 0.114 of 255.
TEST(ofxCvGrayscaleImage, ConvertsFromRgbColour) {
  // Four pixels in one row. The expected bytes are 0.299 x 255 = 76.2 giving 76, 0.587 x 255 =
  // 149.7 giving 150, 0.114 x 255 = 29.1 giving 29, and white staying 255.
  const Bytes rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  ofxCvColorImage color;
  color.setFromPixels(rgb.data(), 4, 1);

  ofxCvGrayscaleImage gray;  // unallocated: takes the colour image's size
  gray = color;
  EXPECT_EQ(Bytes({76, 150, 29, 255}), pixelsOf(gray));

  ofxCvGrayscaleImage other;
  other.allocate(7, 3);
  // An allocated 7 x 3 image is resized to the colour image's 4 x 1, and its region of interest
  // becomes the whole image.
  other = color;
  EXPECT_EQ(4, other.getWidth());
  EXPECT_EQ(1, other.getHeight());
  EXPECT_EQ(ofRectangle(0, 0, 4, 1), other.getROI());

  // Converting from an unallocated colour image logs an error and keeps the previous gray pixels.
  EXPECT_EQ("OF_ERROR: ofxCvGrayscaleImage: cannot convert a colour image that is not allocated\n",
            stdoutOf([&] { other = ofxCvColorImage(); }));
  EXPECT_EQ(Bytes({76, 150, 29, 255}), pixelsOf(other));
}

TEST(ofxCvImage, CopiesOwnTheirPixels) {
  const Bytes pixels = {1, 2, 3, 4, 5, 6};
  ofxCvGrayscaleImage original;
  original.setFromPixels(pixels.data(), 3, 2);
  // A 2 x 2 region at (1, 0), which both copies must carry over.
  original.setROI(1, 0, 2, 2);

  ofxCvGrayscaleImage constructed(original);
  ofxCvGrayscaleImage assigned;
  assigned.allocate(3, 2);
  const unsigned char* buffer = assigned.getPixels();
  assigned = original;
  // An assignment between images of the same size reuses the target's buffer instead of
  // reallocating.
  EXPECT_EQ(buffer, assigned.getPixels());  // same size: the buffer is kept

  for (ofxCvGrayscaleImage* copy : {&constructed, &assigned}) {
    EXPECT_EQ(pixels, pixelsOf(*copy));
    EXPECT_EQ(ofRectangle(1, 0, 2, 2), copy->getROI());
    // Zeroing each copy must leave the original untouched, which shows the copies do not share
    // pixel memory.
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
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.asked.x << " " << c.asked.y << " " << c.asked.width
                                    << " " << c.asked.height);
    // For example, {300, 200, 100, 100} leaves 20 columns right of x and 40 rows below y, giving
    // 20 x 40. An x past 319 stops at 319, leaving a width of 1. NaN becomes 0.
    image.setROI(c.asked);
    EXPECT_EQ(c.clamped, image.getROI());
    // The region image is expected to have exactly the clamped width and height.
    const cv::Mat roi = image.getRoiImage();
    EXPECT_EQ(static_cast<int>(c.clamped.width), roi.cols);
    EXPECT_EQ(static_cast<int>(c.clamped.height), roi.rows);
  }
  // x moves from -3 to 0, and the width of 400 is then cut to the 320 columns left.
  image.setROI(-3, 5, 400, 10);
  EXPECT_EQ(ofRectangle(0, 5, 320, 10), image.getROI());
  image.resetROI();
  EXPECT_EQ(ofRectangle(0, 0, 320, 240), image.getROI());

  ofxCvGrayscaleImage unallocated;
  // Setting a region on an unallocated image logs an error and leaves the region empty.
  EXPECT_EQ("OF_ERROR: ofxCvImage::setROI: the image is not allocated\n",
            stdoutOf([&] { unallocated.setROI(0, 0, 10, 10); }));
  EXPECT_EQ(ofRectangle(0, 0, 0, 0), unallocated.getROI());
}

}  // namespace
