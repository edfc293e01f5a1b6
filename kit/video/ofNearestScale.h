#pragma once

#include <cstdint>
#include <opencv2/core/mat.hpp>
#include <vector>

// Turns an 8-bit frame as OpenCV delivers it (BGR, BGRA or gray, any size)
// into width x height RGB bytes, top row first, rows without gaps. A frame of
// another size is scaled by nearest neighbour: output column i takes source
// column i * (source width / width), truncated, and rows likewise.
// False (and `rgb` untouched) for an empty frame or one that is not 8-bit.
bool ofFrameToRgb(const cv::Mat& frame, int width, int height, std::vector<uint8_t>& rgb);
