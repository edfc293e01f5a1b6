#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "FaceLandmarks.h"
#include "FaceRegion.h"
#include "ofFailure.h"
#include "ofRectangle.h"

// OpenCV's picture type, declared only: including this header costs what
// its own declarations cost.
namespace cv {
class Mat;
}

// Fits the 68 facial landmarks (FaceLandmarks.h) inside a face's region with
// dlib's shape predictor, loaded from a model file such as the one Debian's
// libdlib-data installs. dlib stays inside this class: including this header
// does not bring in dlib's.
//
// A fit runs on a view of the region turned upright (undoing its roll) and
// enlarged to a box of at least kFitBoxPixels (dlib's fit costs the same on
// any size of picture), and its points are mapped back: they carry
// fractions of a picture pixel, and a face tilted in the picture is fitted
// as an upright one. The fit also tells the region its points put the face
// in, upright box and roll, from which the next frame's fit can start.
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

  // The smallest box a fit runs on, in view pixels: a smaller face is
  // enlarged to it.
  static constexpr float kFitBoxPixels = 160;

  // What a fit found, in picture pixels.
  struct Fit {
    FaceLandmarks landmarks;
    // Where the points put the face: the detector-style box (as the
    // detector's box for this face would be) turned by the roll of the eyes
    // and nose. A fit from it finds the same face again.
    FaceRegion region;
  };

  // The landmarks of the face in `region` of `gray`: an 8-bit single-channel
  // picture (the camera picture turned RGB to gray). dlib's box is the
  // region's box, turned upright; parts of the face outside the picture are
  // guessed from what is inside (they read as black, as dlib reads them).
  // Nothing when `gray` is empty or not 8-bit gray, or when the region is
  // under a pixel wide, clear of the picture, or not finite (or any of its
  // numbers over a million).
  std::optional<Fit> fit(const cv::Mat& gray, const FaceRegion& region) const;
  // The same from a detector's upright box (its width as the side). Nothing
  // as well for a box under a pixel high.
  std::optional<Fit> fit(const cv::Mat& gray, const ofRectangle& box) const;

  // The model's mean shape: where a fit starts, the 68 points in the unit
  // square of dlib's box (x0, y0, x1, y1, ...).
  const std::array<ofVec2f, kLandmarkCount>& meanShape() const;

 private:
  struct Model;
  explicit LandmarkFitter(std::unique_ptr<Model> model);
  FaceRegion regionOf(const FaceLandmarks& points) const;

  const std::unique_ptr<const Model> model_;
};
