/*
 * Tests ofImage on small buffers. It checks how `setFromPixels` stores each pixel type and channel
 * order, that a new size or type replaces the old buffer, and that `allocate` and `clear` behave
 * as expected. It also checks that bad arguments return false, print nothing and leave the earlier
 * image as it was. `pixelsOf` copies exactly width × height × bytes-per-pixel bytes, so every
 * comparison covers the whole buffer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ofImage.h"

namespace {

using Pixels = std::vector<uint8_t>;

// Runs `f` and returns what it printed to stdout, using gtest's capture.
template <typename F>
std::string stdoutOf(F f) {
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}

Pixels pixelsOf(const ofImage& image) {
  const uint8_t* p = image.getPixels();
  // The width is widened to size_t before the multiplications, so the product is computed in
  // size_t rather than int.
  return Pixels(p, p + static_cast<size_t>(image.getWidth()) * image.getHeight() *
                          image.getBytesPerPixel());
}

// ---------------------------------------------------------------------------
// ofImage

// Two pixels in a row, per type and channel order. BGR sources are turned
// into the kit's RGB order; gray has nothing to swap.
TEST(ofImage, SetFromPixelsKeepsRgbAndSwapsBgr) {
  const struct {
    int type;
    bool isRGBOrder;
    Pixels source, stored;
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

  const Pixels rgb6 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  image.setFromPixels(rgb6.data(), 3, 2, OF_IMAGE_COLOR);
  EXPECT_EQ(rgb6, pixelsOf(image));

  const Pixels gray2 = {200, 100};
  image.setFromPixels(gray2.data(), 1, 2, OF_IMAGE_GRAYSCALE);
  EXPECT_EQ(OF_IMAGE_GRAYSCALE, image.getType());
  EXPECT_EQ(1, image.getBytesPerPixel());
  EXPECT_EQ(gray2, pixelsOf(image));

  image.allocate(2, 2, OF_IMAGE_COLOR_ALPHA);
  // A 2 × 2 four-channel image is 16 bytes, all expected to be zero after allocate.
  EXPECT_EQ(Pixels(16, 0), pixelsOf(image));

  image.clear();
  EXPECT_FALSE(image.isAllocated());
  EXPECT_EQ(0, image.getWidth());
}

TEST(ofImage, BadArgumentsFailQuietlyAndChangeNothing) {
  // 64 bytes, enough for any of the sizes and types below if a case were wrongly accepted.
  const Pixels source(4 * 4 * 4, 7);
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
    const Pixels rgb = {1, 2, 3};
    ofImage image;
    image.setFromPixels(rgb.data(), 1, 1, OF_IMAGE_COLOR);
    const std::string printed =
        stdoutOf([&] { EXPECT_FALSE(image.setFromPixels(c.pixels, c.width, c.height, c.type)); });
    EXPECT_EQ("", printed) << "the caller says what matters";
    // `allocate` takes no pixel pointer, so the null case has nothing to check there. Every other
    // case must be refused by `allocate` too.
    if (c.pixels != nullptr) {
      EXPECT_FALSE(image.allocate(c.width, c.height, c.type));
    }
    // The 1 × 1 RGB image set before the failing call must survive it unchanged.
    EXPECT_EQ(1, image.getWidth());
    EXPECT_EQ(OF_IMAGE_COLOR, image.getType());
    EXPECT_EQ(rgb, pixelsOf(image));
  }
}

}  // namespace
