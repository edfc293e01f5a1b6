#pragma once

#include <cstdint>
#include <vector>

// Pixel layouts of an ofImage. The kit keeps colour in RGB order.
enum ofImageType {
  OF_IMAGE_GRAYSCALE = 0,    // one byte per pixel
  OF_IMAGE_COLOR = 1,        // three bytes per pixel: red, green, blue
  OF_IMAGE_COLOR_ALPHA = 2,  // four bytes per pixel: red, green, blue, alpha
};

// A picture held in memory: width x height pixels of one type, top row first,
// rows packed without padding. The image owns its pixels.
//
// Pixels only: nothing in this program draws an ofImage, so it keeps no GL
// texture and needs no GL context (ofTexture is what draws pictures).
class ofImage {
 public:
  ofImage() = default;

  // Copies width x height pixels of the given type from `pixels` (rows packed,
  // top row first). With isRGBOrder false the source is BGR (or BGRA) and is
  // swapped into the kit's RGB order; grayscale is copied as it is. The image
  // allocates itself on first use and again when the size or type changes.
  // False, with the image as it was, for a null source, a size that is not
  // positive or an unknown type.
  bool setFromPixels(const unsigned char* pixels, int width, int height, int type,
                     bool isRGBOrder = true);

  // Makes a width x height image of the given type with every byte 0. False,
  // with the image as it was, for bad arguments as in setFromPixels.
  bool allocate(int width, int height, int type);

  // Frees the pixels: 0 x 0, not allocated.
  void clear();

  bool isAllocated() const { return !pixels_.empty(); }

  // width * height * getBytesPerPixel() bytes, or null when not allocated.
  unsigned char* getPixels() { return isAllocated() ? pixels_.data() : nullptr; }
  const unsigned char* getPixels() const { return isAllocated() ? pixels_.data() : nullptr; }

  int getWidth() const { return width_; }
  int getHeight() const { return height_; }
  // One of ofImageType; OF_IMAGE_COLOR before the first allocation.
  int getType() const { return type_; }
  int getBytesPerPixel() const { return bytesPerPixel(type_); }

  // Bytes per pixel of a type, or 0 for a type the kit does not know.
  static int bytesPerPixel(int type);

 private:
  static bool validArguments(int width, int height, int type);
  void resize(int width, int height, int type);

  std::vector<uint8_t> pixels_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t type_ = OF_IMAGE_COLOR;
};
