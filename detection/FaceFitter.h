#pragma once

#include <optional>

#include "FaceCheck.h"
#include "FaceRegion.h"
#include "LandmarkFitter.h"

// The landmarks of a face and whether they are a face's: a fit
// (LandmarkFitter) judged by the check (FaceCheck) on the region the fit put
// the face in. Not thread-safe, as the check is not; the landmark fitter is
// shared, not owned.
class FaceFitter {
 public:
  struct Checked {
    LandmarkFitter::Fit fit;
    // 0 to 1; FaceCheck::kFaceScore and more: a face.
    float score = 0;
  };

  explicit FaceFitter(const LandmarkFitter& landmarks) : landmarks_(landmarks) {}

  // Nothing when no fit can be made (LandmarkFitter::fit).
  std::optional<Checked> fit(const cv::Mat& gray, const FaceRegion& region);

 private:
  const LandmarkFitter& landmarks_;
  FaceCheck check_;
};
