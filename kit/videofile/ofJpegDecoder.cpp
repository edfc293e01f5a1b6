#include "ofJpegDecoder.h"

#include <cstdio>  // jpeglib.h needs FILE
#include <jpeglib.h>

#include <csetjmp>

#include "ofExifOrientation.h"

namespace {

struct Errors {
  jpeg_error_mgr manager;  // first: libjpeg hands this back
  std::jmp_buf back;
};

[[noreturn]] void fail(j_common_ptr info) { std::longjmp(reinterpret_cast<Errors*>(info->err)->back, 1); }
void sayNothing(j_common_ptr) {}

// The decompressor, freed when it goes.
class Decompressor {
 public:
  Decompressor() {
    info_.err = jpeg_std_error(&errors_.manager);
    errors_.manager.error_exit = fail;
    errors_.manager.output_message = sayNothing;
  }
  ~Decompressor() {
    if (created_) jpeg_destroy_decompress(&info_);
  }
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;

  jpeg_decompress_struct* info() { return &info_; }
  Errors* errors() { return &errors_; }
  void created() { created_ = true; }

 private:
  Errors errors_{};
  jpeg_decompress_struct info_{};
  bool created_ = false;
};

// The Exif orientation in the first APP1 segment that holds Exif data.
int orientationOf(const jpeg_decompress_struct& info) {
  for (jpeg_saved_marker_ptr marker = info.marker_list; marker != nullptr; marker = marker->next) {
    const std::string_view data(reinterpret_cast<const char*>(marker->data), marker->data_length);
    if (marker->marker == JPEG_APP0 + 1 && data.substr(0, 6) == std::string_view("Exif\0\0", 6)) {
      return ofExifOrientation(data.substr(6));
    }
  }
  return 1;
}

// CMYK as Adobe writes it (inverted), to BGR, as OpenCV converts it.
void cmykToBgr(const uint8_t* cmyk, uint8_t* bgr, int width) {
  for (int x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    const int k = cmyk[3];
    bgr[2] = static_cast<uint8_t>(k - ((255 - cmyk[0]) * k >> 8));
    bgr[1] = static_cast<uint8_t>(k - ((255 - cmyk[1]) * k >> 8));
    bgr[0] = static_cast<uint8_t>(k - ((255 - cmyk[2]) * k >> 8));
  }
}

// The rows into `picture` (and `cmyk`, one row of CMYK), the orientation
// into `orientation`. Holds nothing that needs destroying: libjpeg's errors
// come back here by longjmp.
bool decode(Decompressor* decompressor, std::string_view bytes, cv::Mat* picture, cv::Mat* cmyk, int* orientation) {
  jpeg_decompress_struct* info = decompressor->info();
  if (setjmp(decompressor->errors()->back) != 0) return false;
  jpeg_create_decompress(info);
  decompressor->created();
  jpeg_mem_src(info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  jpeg_save_markers(info, JPEG_APP0 + 1, 0xFFFF);
  jpeg_read_header(info, TRUE);
  *orientation = orientationOf(*info);
  const bool fourChannels = info->num_components == 4;
  info->out_color_space = fourChannels ? JCS_CMYK : JCS_EXT_BGR;
  jpeg_start_decompress(info);
  picture->create(static_cast<int>(info->output_height), static_cast<int>(info->output_width), CV_8UC3);
  if (fourChannels) cmyk->create(1, picture->cols, CV_8UC4);
  while (info->output_scanline < info->output_height) {
    const int y = static_cast<int>(info->output_scanline);
    JSAMPROW row = fourChannels ? cmyk->ptr() : picture->ptr(y);
    jpeg_read_scanlines(info, &row, 1);
    if (fourChannels) cmykToBgr(cmyk->ptr(), picture->ptr(y), picture->cols);
  }
  jpeg_finish_decompress(info);
  return info->err->num_warnings == 0;
}

}  // namespace

cv::Mat ofDecodeJpeg(std::string_view bytes) {
  Decompressor decompressor;
  cv::Mat picture, cmyk;
  int orientation = 1;
  if (!decode(&decompressor, bytes, &picture, &cmyk, &orientation)) return cv::Mat();
  return ofUpright(picture, orientation);
}
