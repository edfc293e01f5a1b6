/*
 * Decodes PNG bytes held in memory through libpng into 8-bit BGR, then turns the picture upright
 * by its Exif orientation. Reader owns libpng's structures; decode reads through readFrom from a
 * Source cursor over the bytes. Any libpng error, running out of bytes included, goes to fail,
 * which longjmps back into decode so that it returns false; warnings go to ignore and are dropped.
 */
#include "ofPngDecoder.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "ofExifOrientation.h"

namespace {

struct Source {
  std::string_view bytes;
  size_t at = 0;
};

void readFrom(png_structp png, png_bytep out, png_size_t count) {
  auto* source = static_cast<Source*>(png_get_io_ptr(png));
  // Comparing count against what is left keeps at + count from overflowing; png_error does not
  // return but reaches fail.
  if (count > source->bytes.size() - source->at) png_error(png, "the file ends early");
  std::memcpy(out, source->bytes.data() + source->at, count);
  source->at += count;
}

// Must not return into libpng: jumping to the setjmp in decode is the only way out of an error.
[[noreturn]] void fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void ignore(png_structp, png_const_charp) {}

// The libpng structures, freed when they go.
class Reader {
 public:
  Reader() : png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, fail, ignore)) {
    if (png_ != nullptr) info_ = png_create_info_struct(png_);
  }
  // Runs whether or not creation succeeded; info_ is passed only once it was created.
  ~Reader() { png_destroy_read_struct(&png_, info_ != nullptr ? &info_ : nullptr, nullptr); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  bool ready() const { return png_ != nullptr && info_ != nullptr; }
  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_;
  png_infop info_ = nullptr;
};

// The rows into `picture`, and the Exif orientation into `orientation`.
// Holds nothing that needs destroying: libpng's errors come back here by
// longjmp.
bool decode(png_structp png, png_infop info, Source* source, cv::Mat* picture, int* orientation) {
  // setjmp must come before any libpng call that can fail; a jump back makes it return nonzero.
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_set_read_fn(png, source, readFrom);
  png_read_info(png, info);
  png_bytep exif = nullptr;
  png_uint_32 exifSize = 0;
  if (png_get_eXIf_1(png, info, &exifSize, &exif) != 0 && exif != nullptr) {
    *orientation = ofExifOrientation(std::string_view(reinterpret_cast<const char*>(exif), exifSize));
  }
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int type = png_get_color_type(png, info);
  // These transforms take effect at png_read_update_info and together give three 8-bit channels
  // for every colour type, as the CV_8UC3 rows expect.
  if (png_get_bit_depth(png, info) == 16) png_set_strip_16(png);
  png_set_strip_alpha(png);
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if ((type & PNG_COLOR_MASK_COLOR) == 0 && png_get_bit_depth(png, info) < 8) png_set_expand_gray_1_2_4_to_8(png);
  if ((type & PNG_COLOR_MASK_COLOR) != 0) {
    // libpng gives RGB order; this swaps to OpenCV's BGR. Grey expanded to three equal channels
    // needs no swap.
    png_set_bgr(png);
  } else {
    png_set_gray_to_rgb(png);
  }
  // Rows are read once per pass into the same buffer, which libpng fills in as the passes go.
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  picture->create(static_cast<int>(height), static_cast<int>(width), CV_8UC3);
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < picture->rows; ++y) png_read_row(png, picture->ptr(y), nullptr);
  }
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

cv::Mat ofDecodePng(std::string_view bytes) {
  Reader reader;
  if (!reader.ready()) return cv::Mat();
  Source source{bytes};
  cv::Mat picture;
  // 1 is the upright orientation, kept when the file has no eXIf chunk.
  int orientation = 1;
  if (!decode(reader.png(), reader.info(), &source, &picture, &orientation)) return cv::Mat();
  return ofUpright(picture, orientation);
}
