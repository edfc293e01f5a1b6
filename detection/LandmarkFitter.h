#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "FaceLandmarks.h"
#include "ofFailure.h"
#include "ofRectangle.h"

// OpenCV's picture type, declared only: including this header costs what
// its own declarations cost.
namespace cv {
class Mat;
}

// Fits the 68 facial landmarks (FaceLandmarks.h) inside a face's box with
// dlib's shape predictor, loaded from a model file such as the one Debian's
// libdlib-data installs. dlib stays inside this
// class: including this header does not bring in dlib's.
//
// Loading reads the whole file (100 MB for dlib's 68-point model, a second
// or more) once through to check it (ShapeModelCheck.h) and once more into
// dlib, streaming both times: the memory it keeps and peaks at is the
// model's own (70 MB), with no copy of the file beside it. Nothing is printed and nothing
// is thrown: a file that cannot be used comes back as a reason.
//
// A loaded fitter does not change; fit may be called from several threads.
class LandmarkFitter {
 public:
  // Either a fitter or, when the file cannot be used, one line saying why
  // that names the file: "landmark model '<path>': no such file" (or "is a
  // directory", "is empty", "the file ends at byte N, inside a leaf
  // (truncated?)", "is not a dlib shape predictor: ...", "has 5 points, not
  // 68", ...).
  struct Loaded {
    std::unique_ptr<LandmarkFitter> fitter;
    ofFailure failure;
  };
  static Loaded load(const std::string& modelPath);

  // No real 68-point model comes near this (Debian's is 100 MB): a file
  // larger is refused before it is read.
  static constexpr std::uint64_t kLargestModelFile = std::uint64_t{256} << 20;

  ~LandmarkFitter();
  LandmarkFitter(const LandmarkFitter&) = delete;
  LandmarkFitter& operator=(const LandmarkFitter&) = delete;

  // The landmarks of the face inside `box` on `gray`: an 8-bit single-channel
  // picture (the camera picture turned RGB to gray) and the detector's
  // rectangle on it, in its pixels. The box is rounded to whole pixels, its
  // right and bottom edges exclusive (dlib's rectangle (x, y, x + width - 1,
  // y + height - 1)). The points are whole pixels, as dlib gives them; parts
  // of the face outside the picture are guessed from what is inside.
  // Nothing when `gray` is empty or not 8-bit gray, or when the box is under
  // a pixel wide or high, clear of the picture, or not finite (or any of its
  // numbers over a million).
  std::optional<FaceLandmarks> fit(const cv::Mat& gray, const ofRectangle& box) const;

 private:
  struct Model;
  explicit LandmarkFitter(std::unique_ptr<Model> model);

  const std::unique_ptr<const Model> model_;
};
