#include "LandmarkFitter.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <dlib/image_processing/shape_predictor.h>
#include <dlib/opencv/cv_image.h>
#include <exception>
#include <fstream>
#include <opencv2/core/mat.hpp>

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
  size = static_cast<std::uint64_t>(status.st_size);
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
    if (const ofFailure problem = checkShapeModel(in, size)) {
      const bool truncated = problem.why().rfind("the file ends", 0) == 0;
      return {nullptr, failure(modelPath, "is not a dlib shape predictor: " + problem.why() +
                                              (truncated ? " (truncated?)" : ""))};
    }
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
  } catch (const std::exception& e) {
    // dlib::serialization_error, a read error, or no memory for the model.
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
