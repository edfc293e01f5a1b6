#pragma once

#include <opencv2/core/mat.hpp>
#include <string_view>

// The orientation a camera wrote into a picture's Exif data (a TIFF
// structure: byte order, IFD0 and its tags), as OpenCV's own picture
// reading applies it: 1 to 8, 1 when there is none or it cannot be read.
int ofExifOrientation(std::string_view tiff);

// The picture turned and flipped upright for that orientation.
cv::Mat ofUpright(const cv::Mat& picture, int orientation);
