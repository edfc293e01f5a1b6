#pragma once

#include <memory>

#include "FaceRegion.h"

// OpenCV's picture type, declared only.
namespace cv {
class Mat;
}

// Whether a face found by the cascade and fitted by its landmarks is a face,
// judged by a detector of another kind than the one that proposed it:
// dlib's HOG frontal-face detector (a linear classifier of gradient
// histograms, built into dlib's code: no model file), run on the face's
// region turned upright, so that a tilted head is judged as an upright one.
// What the cascade takes for a face in hair, an ear or a texture scores low;
// faces looking at the camera, or turned a little, score high. dlib stays
// inside: including this header does not bring in dlib's.
//
// Not thread-safe: the detector keeps its working state between calls.
class FaceCheck {
 public:
  // The score from which a region counts as a face: the HOG detector's own
  // threshold.
  static constexpr float kFaceScore = 0.5f;

  FaceCheck();
  ~FaceCheck();
  FaceCheck(const FaceCheck&) = delete;
  FaceCheck& operator=(const FaceCheck&) = delete;

  // 0 to 1: how sure the HOG detector is that `region` of `gray` (8-bit, one
  // channel) holds a face, a logistic of its best margin near the region
  // (0.5 at its threshold, above 0.9 for the fixtures' faces, below 0.2 for
  // what the cascade mistook for one). 0 for an empty picture or a region
  // that is not finite or under a pixel.
  float score(const cv::Mat& gray, const FaceRegion& region);

 private:
  struct Detector;
  std::unique_ptr<Detector> detector_;
};
