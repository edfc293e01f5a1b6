#pragma once

#include <cstdint>
#include <opencv2/core/mat.hpp>
#include <vector>

namespace testsupport {

// How an emulated camera makes a frame of a picture, and how OpenCV's V4L2
// backend turns the frame back into a picture: what a test needs to know
// exactly which picture a program got from the camera.

// The picture (BGR) at the camera's width x height (area averaging).
cv::Mat scaleForCamera(const cv::Mat& bgr, uint32_t width, uint32_t height);
// A frame's bytes in `fourcc` (V4L2_PIX_FMT_YUYV: BT.601 studio range, chroma
// of each pixel pair averaged; V4L2_PIX_FMT_MJPEG: a JPEG of quality 90).
std::vector<uint8_t> encodeForCamera(const cv::Mat& bgr, uint32_t fourcc);
// What OpenCV 4.6's V4L2 backend reads from such a frame (BGR).
cv::Mat decodeAsOpenCvDoes(const std::vector<uint8_t>& frame, uint32_t fourcc, uint32_t width, uint32_t height);

}  // namespace testsupport
