#pragma once

#include <cstdint>
#include <string>

#include <opencv2/core/mat.hpp>

#include "OscReport.h"

namespace testsupport {

// The report of a marker at rest on the one face the real finder (with the
// cascade at `cascadePath`) sees in a 320 x 240 picture: the face's centre
// from -0.5 to 0.5 across the picture and its width as a fraction of it, as
// the tracker works them out. `pixels` are RGB, or BGR with rgbOrder false.
// Records a test failure, and returns a report of zeros, unless the finder
// sees exactly one face.
Report restingReportOn(const uint8_t* pixels, bool rgbOrder, const std::string& cascadePath);
// The same on a BGR picture as OpenCV reads it, with the build's cascade.
Report restingReportOn(const cv::Mat& bgr);

}  // namespace testsupport
