#include "FaceFitter.h"

std::optional<FaceFitter::Checked> FaceFitter::fit(const cv::Mat& gray, const FaceRegion& region) {
  std::optional<LandmarkFitter::Fit> fit = landmarks_.fit(gray, region);
  if (!fit) return std::nullopt;
  // Judged where the points put the face, upright as they have it.
  const float score = check_.score(gray, fit->region);
  return Checked{*fit, score};
}
