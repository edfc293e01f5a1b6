#include "EmulatedFrames.h"

#include <algorithm>
#include <linux/videodev2.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace testsupport {

namespace {

constexpr int kJpegQuality = 90;

std::vector<uint8_t> toYuyv(const cv::Mat& bgr) {
  std::vector<uint8_t> out(static_cast<size_t>(bgr.cols) * bgr.rows * 2);
  auto clamp = [](double v) { return static_cast<uint8_t>(std::clamp(v + 0.5, 0.0, 255.0)); };
  uint8_t* o = out.data();
  for (int y = 0; y < bgr.rows; ++y) {
    const uint8_t* p = bgr.ptr<uint8_t>(y);
    for (int x = 0; x < bgr.cols; x += 2, p += 6, o += 4) {
      double luma[2], cb = 0, cr = 0;
      for (int i = 0; i < 2; ++i) {
        const double b = p[3 * i], g = p[3 * i + 1], r = p[3 * i + 2];
        luma[i] = 16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255;
        cb += 128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255;
        cr += 128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255;
      }
      o[0] = clamp(luma[0]);
      o[1] = clamp(cb / 2);
      o[2] = clamp(luma[1]);
      o[3] = clamp(cr / 2);
    }
  }
  return out;
}

}  // namespace

cv::Mat scaleForCamera(const cv::Mat& bgr, uint32_t width, uint32_t height) {
  cv::Mat out;
  cv::resize(bgr, out, cv::Size(static_cast<int>(width), static_cast<int>(height)), 0, 0, cv::INTER_AREA);
  return out;
}

std::vector<uint8_t> encodeForCamera(const cv::Mat& bgr, uint32_t fourcc) {
  if (fourcc == V4L2_PIX_FMT_YUYV) return toYuyv(bgr);
  std::vector<uint8_t> jpeg;
  cv::imencode(".jpg", bgr, jpeg, {cv::IMWRITE_JPEG_QUALITY, kJpegQuality});
  return jpeg;
}

cv::Mat decodeAsOpenCvDoes(const std::vector<uint8_t>& frame, uint32_t fourcc, uint32_t width, uint32_t height) {
  cv::Mat bgr;
  if (fourcc == V4L2_PIX_FMT_YUYV) {
    const cv::Mat yuyv(static_cast<int>(height), static_cast<int>(width), CV_8UC2,
                       const_cast<uint8_t*>(frame.data()));
    cv::cvtColor(yuyv, bgr, cv::COLOR_YUV2BGR_YUYV);
  } else {
    bgr = cv::imdecode(frame, cv::IMREAD_COLOR);
  }
  return bgr;
}

}  // namespace testsupport
