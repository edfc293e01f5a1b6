#pragma once

#include <opencv2/core/mat.hpp>
#include <string_view>

// A PNG file's bytes decoded as OpenCV's imread(IMREAD_COLOR) decodes them
// (8-bit BGR: 16-bit channels keep their high byte, alpha is dropped,
// palettes and grey are expanded, the Exif orientation applied), through
// libpng with handlers of its own, so that libpng says nothing on the
// console (OpenCV lets it print its errors and warnings there). Empty when
// the file cannot be decoded whole.
cv::Mat ofDecodePng(std::string_view bytes);
