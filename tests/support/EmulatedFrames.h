#pragma once

#include <cstdint>
#include <opencv2/core/mat.hpp>
#include <vector>

namespace testsupport {

// How an emulated camera makes a frame of a picture, and how libv4l2 turns
// the frame back into a picture: what a test needs to know exactly which
// picture a program got from the camera.

// The picture (BGR) at the camera's width x height (area averaging).
cv::Mat scaleForCamera(const cv::Mat& bgr, uint32_t width, uint32_t height);
// A frame's bytes in `fourcc` (V4L2_PIX_FMT_YUYV: BT.601 studio range, chroma
// of each pixel pair averaged; V4L2_PIX_FMT_MJPEG: a JPEG of quality 90).
std::vector<uint8_t> encodeForCamera(const cv::Mat& bgr, uint32_t fourcc);
// What libv4l2 makes of such a frame for a program that asks for BGR: the
// frame converted by libv4lconvert itself, as for a camera offering only
// that format and size. Empty if it cannot convert it.
cv::Mat decodeAsLibv4lDoes(const std::vector<uint8_t>& frame, uint32_t fourcc, uint32_t width, uint32_t height);

// The picture a program gets from an emulated camera showing `bgr` in
// `fourcc` at width x height: scaled, encoded and decoded as above.
cv::Mat throughCamera(const cv::Mat& bgr, uint32_t fourcc, uint32_t width, uint32_t height);

}  // namespace testsupport
