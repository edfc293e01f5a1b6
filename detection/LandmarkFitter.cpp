#include "LandmarkFitter.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <dlib/image_processing/shape_predictor.h>
#include <dlib/opencv/cv_image.h>
#include <exception>
#include <fstream>
#include <new>
#include <opencv2/core/mat.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "ShapeModelCheck.h"

struct LandmarkFitter::Model {
  dlib::shape_predictor predictor;
  std::array<ofVec2f, kLandmarkCount> meanShape;
};

namespace {

constexpr float kMaxBoxPixels = 1e6f;

// A fit's view reaches this far beyond its box on each side, in boxes:
// dlib's model samples pixels around the face, some outside its box.
constexpr float kViewMargin = 0.4f;

// The Haar cascade's box for a face against the box of the mean shape laid
// over its fitted eyes and nose, measured on the fixtures' three faces moved
// and scaled (43 boxes of 26 to 158 pixels): its side (0.8 to 1.34 times,
// larger for small faces), and its centre's shift in mean-shape units (a
// little up and left).
constexpr double kDetectorBoxPerModelBox = 1.12;
const ofVec2f kDetectorCentreShift(-0.024f, -0.048f);

ofFailure failure(const std::string& path, const std::string& reason) {
  return ofFailure("landmark model '" + path + "': " + reason);
}

// Why the file at `path` cannot be read as a model, or "" with its size.
std::string unreadable(const std::string& path, std::uint64_t& size) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) {
    return errno == ENOENT ? std::string("no such file") : std::string(std::strerror(errno));
  }
  if (S_ISDIR(status.st_mode)) return "is a directory";
  // A pipe or a device could block or never end.
  if (!S_ISREG(status.st_mode)) return "is not a regular file";
  if (status.st_size == 0) return "is empty";
  if (static_cast<std::uint64_t>(status.st_size) > LandmarkFitter::kLargestModelFile) {
    return "is " + std::to_string(status.st_size) + " bytes, more than a 68-point model holds (at most " +
           std::to_string(LandmarkFitter::kLargestModelFile >> 20) + " MB)";
  }
  size = static_cast<std::uint64_t>(status.st_size);
  return "";
}

// Why a 68-point mean shape (x0, y0, ... in the unit square of a face's box)
// is not spread like a face, or "". Fits start from it, so a model whose
// points all coincide, or lie in a line, would fit nothing a face's reading
// can use. Checked loosely, in the layout's own order: the jaw from the
// picture's left to its right, the right eye left of the left one, and from
// the top down the eyes, the tip of the nose, the mouth and the chin; and
// over a tenth of the box each way.
std::string notAFace(const std::vector<double>& shape) {
  const auto x = [&](std::size_t i) { return shape[2 * i]; };
  const auto y = [&](std::size_t i) { return shape[2 * i + 1]; };
  const auto meanY = [&](std::size_t first, std::size_t last) {
    double sum = 0;
    for (std::size_t i = first; i <= last; ++i) sum += y(i);
    return sum / static_cast<double>(last - first + 1);
  };
  const auto meanX = [&](std::size_t first, std::size_t last) {
    double sum = 0;
    for (std::size_t i = first; i <= last; ++i) sum += x(i);
    return sum / static_cast<double>(last - first + 1);
  };
  double left = x(0), right = x(0), top = y(0), bottom = y(0);
  for (std::size_t i = 0; i < kLandmarkCount; ++i) {
    left = std::min(left, x(i));
    right = std::max(right, x(i));
    top = std::min(top, y(i));
    bottom = std::max(bottom, y(i));
  }
  if (!(right - left >= 0.1) || !(bottom - top >= 0.1)) {
    return "its mean shape is not spread like a face (all its points close together)";
  }
  const bool inOrder = x(0) < x(16) && meanX(36, 41) < meanX(42, 47) && meanY(36, 47) < y(30) &&
                       y(30) < meanY(48, 67) && meanY(48, 67) < y(8);
  if (!inOrder) return "its mean shape is not laid out like a face (eyes, nose, mouth and chin out of place)";
  return "";
}

}  // namespace

LandmarkFitter::Loaded LandmarkFitter::load(const std::string& modelPath) {
  std::uint64_t size = 0;
  if (const std::string reason = unreadable(modelPath, size); !reason.empty()) {
    return {nullptr, failure(modelPath, reason)};
  }
  try {
    std::ifstream in(modelPath, std::ios::binary);
    if (!in) return {nullptr, failure(modelPath, std::string("cannot be opened: ") + std::strerror(errno))};
    // Checked first: dlib allocates whatever sizes a damaged file names.
    std::vector<double> meanShape;
    if (const ofFailure problem = checkShapeModel(in, size, &meanShape)) {
      const bool truncated = problem.why().rfind("the file ends", 0) == 0;
      return {nullptr, failure(modelPath, "is not a dlib shape predictor: " + problem.why() +
                                              (truncated ? " (truncated?)" : ""))};
    }
    if (meanShape.size() != 2 * kLandmarkCount) {
      return {nullptr, failure(modelPath, "has " + std::to_string(meanShape.size() / 2) + " points, not " +
                                              std::to_string(kLandmarkCount))};
    }
    if (const std::string wrong = notAFace(meanShape); !wrong.empty()) return {nullptr, failure(modelPath, wrong)};
    in.clear();
    in.seekg(0);
    auto model = std::make_unique<Model>();
    for (std::size_t i = 0; i < kLandmarkCount; ++i) {
      model->meanShape[i] = ofVec2f(static_cast<float>(meanShape[2 * i]), static_cast<float>(meanShape[2 * i + 1]));
    }
    dlib::deserialize(model->predictor, in);
    const unsigned long parts = model->predictor.num_parts();
    if (parts != kLandmarkCount) {
      return {nullptr, failure(modelPath, "has " + std::to_string(parts) + " points, not " +
                                              std::to_string(kLandmarkCount))};
    }
    return {std::unique_ptr<LandmarkFitter>(new LandmarkFitter(std::move(model))), ofFailure()};
  } catch (const std::bad_alloc&) {
    return {nullptr, failure(modelPath, "cannot be loaded: not enough memory")};
  } catch (const std::exception& e) {
    // dlib::serialization_error, or a read error.
    return {nullptr, failure(modelPath, std::string("cannot be loaded: ") + e.what())};
  }
}

LandmarkFitter::LandmarkFitter(std::unique_ptr<Model> model) : model_(std::move(model)) {}

LandmarkFitter::~LandmarkFitter() = default;

const std::array<ofVec2f, kLandmarkCount>& LandmarkFitter::meanShape() const { return model_->meanShape; }

std::optional<LandmarkFitter::Fit> LandmarkFitter::fit(const cv::Mat& gray, const FaceRegion& region) const {
  if (gray.empty() || gray.type() != CV_8UC1 || gray.dims != 2) return std::nullopt;
  // Also keeps the view's sizes far from overflowing.
  const auto sane = [](float v) { return std::isfinite(v) && std::fabs(v) <= kMaxBoxPixels; };
  if (!sane(region.centre.x) || !sane(region.centre.y) || !sane(region.side) || !std::isfinite(region.roll)) {
    return std::nullopt;
  }
  if (region.side < 1) return std::nullopt;
  // The turned box's upright bounding box: clear of the picture, nothing to fit.
  const float reach = region.side / 2 * (std::fabs(std::cos(region.roll)) + std::fabs(std::sin(region.roll)));
  if (region.centre.x + reach <= 0 || region.centre.y + reach <= 0 ||
      region.centre.x - reach >= static_cast<float>(gray.cols) ||
      region.centre.y - reach >= static_cast<float>(gray.rows)) {
    return std::nullopt;
  }

  // The box whole pixels wide in the view, with a margin of the same parity
  // so that the box's centre is the view's.
  const int box = static_cast<int>(std::lround(std::max(region.side, kFitBoxPixels)));
  const int margin = static_cast<int>(std::ceil(box * kViewMargin));
  const UprightView view(region, box + 2 * margin, static_cast<float>(box));
  double matrix[6];
  view.pictureFromView(matrix);
  cv::Mat upright;
  cv::warpAffine(gray, upright, cv::Mat(2, 3, CV_64F, matrix), cv::Size(view.size(), view.size()),
                 cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT, cv::Scalar(0));

  const dlib::cv_image<unsigned char> image(upright);
  const dlib::full_object_detection shape =
      model_->predictor(image, dlib::rectangle(margin, margin, margin + box - 1, margin + box - 1));
  Fit fit;
  for (std::size_t i = 0; i < kLandmarkCount; ++i) {
    const dlib::point& p = shape.part(i);
    fit.landmarks[i] = view.toPicture(ofVec2f(static_cast<float>(p.x()), static_cast<float>(p.y())));
  }
  fit.region = regionOf(fit.landmarks);
  return fit;
}

std::optional<LandmarkFitter::Fit> LandmarkFitter::fit(const cv::Mat& gray, const ofRectangle& box) const {
  if (!(box.height >= 1)) return std::nullopt;
  return fit(gray, FaceRegion::fromBox(box));
}

FaceRegion LandmarkFitter::regionOf(const FaceLandmarks& points) const {
  // The similarity (scale, turn, shift) that best lays the mean shape's eyes
  // and nose over the fitted ones: they move little with what the face does.
  const std::array<ofVec2f, kLandmarkCount>& mean = model_->meanShape;
  constexpr std::size_t first = 27;
  constexpr std::size_t last = 47;
  constexpr double count = last - first + 1;
  double mx = 0, my = 0, px = 0, py = 0;
  for (std::size_t i = first; i <= last; ++i) {
    mx += mean[i].x;
    my += mean[i].y;
    px += points[i].x;
    py += points[i].y;
  }
  mx /= count;
  my /= count;
  px /= count;
  py /= count;
  double dot = 0, cross = 0, norm = 0;
  for (std::size_t i = first; i <= last; ++i) {
    const double ux = mean[i].x - mx, uy = mean[i].y - my;
    const double vx = points[i].x - px, vy = points[i].y - py;
    dot += ux * vx + uy * vy;
    cross += ux * vy - uy * vx;
    norm += ux * ux + uy * uy;
  }
  const double scale = std::hypot(dot, cross) / norm;
  const double roll = std::atan2(cross, dot);
  const double c = std::cos(roll), s = std::sin(roll);
  // The mean shape's box: dlib lays the unit square's corners on the box's
  // first and last pixels, so the box is one pixel wider than the scale.
  // The detector-style box is that, scaled and shifted as measured on the
  // fixtures' faces (their Haar boxes against their fits' boxes).
  const double side = (scale + 1) * kDetectorBoxPerModelBox;
  const double ux = 0.5 + kDetectorCentreShift.x - mx, uy = 0.5 + kDetectorCentreShift.y - my;
  FaceRegion region;
  region.centre = ofVec2f(static_cast<float>(px + scale * (c * ux - s * uy)),
                          static_cast<float>(py + scale * (s * ux + c * uy)));
  region.side = static_cast<float>(side);
  region.roll = static_cast<float>(roll);
  return region;
}
