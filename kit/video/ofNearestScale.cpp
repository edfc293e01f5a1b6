/*
 * Converts an 8-bit OpenCV frame to packed RGB of a fixed size. When the sizes match, one cvtColor
 * writes straight into the output; otherwise the frame is converted first and then sampled by
 * nearest pixel.
 */
#include "ofNearestScale.h"

#include <opencv2/imgproc.hpp>

namespace {

int rgbConversionFor(int channels) {
  switch (channels) {
    case 1: return cv::COLOR_GRAY2RGB;
    case 4: return cv::COLOR_BGRA2RGB;
    // Any other count reaching here is 3, since ofFrameToRgb rejects the rest first.
    default: return cv::COLOR_BGR2RGB;
  }
}

}  // namespace

bool ofFrameToRgb(const cv::Mat& frame, int width, int height, std::vector<uint8_t>& rgb) {
  const int channels = frame.channels();
  if (frame.empty() || frame.depth() != CV_8U || (channels != 1 && channels != 3 && channels != 4)) {
    return false;
  }
  rgb.resize(static_cast<size_t>(width) * height * 3);
  if (frame.cols == width && frame.rows == height) {
    cv::Mat out(height, width, CV_8UC3, rgb.data());
    cv::cvtColor(frame, out, rgbConversionFor(channels));
    return true;
  }
  cv::Mat converted;
  cv::cvtColor(frame, converted, rgbConversionFor(channels));
  const float columnStep = static_cast<float>(frame.cols) / static_cast<float>(width);
  // Example: 640 source columns to 320 gives step 2.0, so output column 5 takes column 10; 320 to
  // 640 gives 0.5, and column 5 takes column 2.
  const float rowStep = static_cast<float>(frame.rows) / static_cast<float>(height);
  uint8_t* out = rgb.data();
  for (int j = 0; j < height; ++j) {
    const uint8_t* sourceRow = converted.ptr<uint8_t>(static_cast<int>(j * rowStep));
    for (int i = 0; i < width; ++i) {
      const uint8_t* pixel = sourceRow + static_cast<int>(i * columnStep) * 3;
      *out++ = pixel[0];
      *out++ = pixel[1];
      *out++ = pixel[2];
    }
  }
  return true;
}
