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
#include <vector>

#include "ShapeModelCheck.h"

struct LandmarkFitter::Model {
  dlib::shape_predictor predictor;
};

namespace {

constexpr float kMaxBoxPixels = 1e6f;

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

std::optional<FaceLandmarks> LandmarkFitter::fit(const cv::Mat& gray, const ofRectangle& box) const {
  if (gray.empty() || gray.type() != CV_8UC1 || gray.dims != 2) return std::nullopt;
  // Also keeps the rounded box's sums far from overflowing.
  const auto sane = [](float v) { return std::isfinite(v) && std::fabs(v) <= kMaxBoxPixels; };
  if (!sane(box.x) || !sane(box.y) || !sane(box.width) || !sane(box.height)) return std::nullopt;
  const long left = std::lround(box.x);
  const long top = std::lround(box.y);
  const long width = std::lround(box.width);
  const long height = std::lround(box.height);
  if (width < 1 || height < 1) return std::nullopt;
  if (left >= gray.cols || top >= gray.rows || left + width <= 0 || top + height <= 0) return std::nullopt;

  const dlib::cv_image<unsigned char> image(gray);
  const dlib::full_object_detection shape =
      model_->predictor(image, dlib::rectangle(left, top, left + width - 1, top + height - 1));
  FaceLandmarks points;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const dlib::point& p = shape.part(i);
    points[i] = ofVec2f(static_cast<float>(p.x()), static_cast<float>(p.y()));
  }
  return points;
}
