#include "FaceCheck.h"

#include <cmath>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/opencv/cv_image.h>
#include <opencv2/core/mat.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

namespace {

// The view the detector judges: the region's box this many pixels wide in
// a square view this many pixels wide. The detector's window is 80 pixels;
// the box, a little wider than the face the landmarks cover, fits it, and
// the margin lets the detector try a few positions and sizes around it.
// Chosen on the fixtures' faces (scaled 0.7 to 1.4, turned up to 25
// degrees) and the cascade's false faces on them (hair, an ear, a shirt):
// the faces' margins were 0.68 and more, the false ones' -1.18 and less.
constexpr int kViewPixels = 104;
constexpr float kBoxPixels = 88;
// How the detector's margin becomes a score: a logistic this steep.
constexpr double kSteepness = 2.0;
// Lower than any margin that matters: every window is given a margin.
constexpr double kAdjustThreshold = -4.0;

}  // namespace

struct FaceCheck::Detector {
  dlib::frontal_face_detector hog = dlib::get_frontal_face_detector();
  std::vector<dlib::rect_detection> found;
  cv::Mat view;
};

FaceCheck::FaceCheck() : detector_(std::make_unique<Detector>()) {}

FaceCheck::~FaceCheck() = default;

float FaceCheck::score(const cv::Mat& gray, const FaceRegion& region) {
  if (gray.empty() || gray.type() != CV_8UC1) return 0;
  if (!std::isfinite(region.centre.x) || !std::isfinite(region.centre.y) || !std::isfinite(region.side) ||
      !std::isfinite(region.roll) || region.side < 1) {
    return 0;
  }
  const UprightView view(region, kViewPixels, kBoxPixels);
  double matrix[6];
  view.pictureFromView(matrix);
  cv::warpAffine(gray, detector_->view, cv::Mat(2, 3, CV_64F, matrix), cv::Size(kViewPixels, kViewPixels),
                 cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
  detector_->found.clear();
  detector_->hog(dlib::cv_image<unsigned char>(detector_->view), detector_->found, kAdjustThreshold);
  // The best window over the face: its centre within a quarter of the box of
  // the view's centre.
  const double centre = (kViewPixels - 1) / 2.0;
  double best = -1e9;
  for (const dlib::rect_detection& d : detector_->found) {
    const dlib::dpoint c = dlib::center(dlib::drectangle(d.rect));
    if (std::fabs(c.x() - centre) > kBoxPixels / 4 || std::fabs(c.y() - centre) > kBoxPixels / 4) continue;
    best = std::max(best, d.detection_confidence);
  }
  if (best <= -1e9) return 0;
  return static_cast<float>(1 / (1 + std::exp(-kSteepness * best)));
}
