#pragma once

#include <opencv2/core/mat.hpp>
#include <string_view>

// A JPEG file's bytes decoded as OpenCV's imread(IMREAD_COLOR) decodes them
// (8-bit BGR, CMYK converted as OpenCV does, the Exif orientation applied),
// through libjpeg with an error handler of its own, so that libjpeg says
// nothing on the console (OpenCV lets it print its warnings there). Empty
// when the file cannot be decoded whole: an error, or data libjpeg had to
// make up or skip (a truncated or damaged file, which it warns about).
cv::Mat ofDecodeJpeg(std::string_view bytes);
