#include "FaceReading.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <optional>
#include <vector>

namespace {

struct Point {
  double x = 0;
  double y = 0;
};

Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }

// The mean of points first..last of `points`.
template <typename Points>
Point mean(const Points& points, std::size_t first, std::size_t last) {
  Point sum;
  for (std::size_t i = first; i <= last; ++i) {
    sum.x += points[i].x;
    sum.y += points[i].y;
  }
  const auto n = static_cast<double>(last - first + 1);
  return {sum.x / n, sum.y / n};
}

// A rigid head, in millimetres: x toward the person's left, y down, z away
// from the camera, origin between the eye centres, which lie 60.5 mm apart
// (an adult's average). Only points that expressions hardly move: the eye
// corners and the nose. x and y are where dlib places these points on a face
// looking into the camera; the depths are those of an average adult face
// (eye corners behind the nose's bridge, the tip furthest forward). It is
// symmetric, so a mirrored face fits the mirror image of the same pose.
struct ModelPoint {
  std::size_t landmark;
  double x, y, z;
};
constexpr ModelPoint kHead[] = {
    {36, -42.0, 0.0, 13.0},   {39, -17.0, 2.0, 0.0},    {42, 17.0, 2.0, 0.0},     {45, 42.0, 0.0, 13.0},
    {27, 0.0, -1.0, -12.0},   {28, 0.0, 11.0, -18.0},   {29, 0.0, 22.0, -25.0},   {30, 0.0, 34.0, -33.0},
    {31, -13.0, 40.5, -9.0},  {32, -7.0, 42.0, -14.0},  {33, 0.0, 43.5, -16.0},   {34, 7.0, 42.0, -14.0},
    {35, 13.0, 40.5, -9.0},
};
// The face frame's unit.
constexpr double kHeadEyeDistance = 60.5;

// A webcam with a 60-degree horizontal field of view, 320 pixels across, has
// a focal length of 160 / tan(30 degrees) pixels. In the face frame the eye
// distance is 1, so the reference face is seen with this focal length.
const double kFocalLength = 160.0 / std::tan(std::acos(-1.0) / 6) / kReferenceEyeDistance;

struct HeadTurn {
  double pitch = 0;
  double yaw = 0;
  // The head model's distance from the camera, in face-frame units.
  double distance = 0;
};

// Fits the head model to face-frame points (roll undone, eye distance 1,
// origin between the eyes), starting from the model looking into the camera
// at the reference distance. Nothing when the fit fails.
std::optional<HeadTurn> turnOfHead(const std::array<Point, kLandmarkCount>& face) {
  std::vector<cv::Point3d> model;
  std::vector<cv::Point2d> image;
  for (const ModelPoint& m : kHead) {
    model.emplace_back(m.x / kHeadEyeDistance, m.y / kHeadEyeDistance, m.z / kHeadEyeDistance);
    image.emplace_back(face[m.landmark].x, face[m.landmark].y);
  }
  const cv::Matx33d camera(kFocalLength, 0, 0, 0, kFocalLength, 0, 0, 0, 1);
  cv::Mat rotation = cv::Mat::zeros(3, 1, CV_64F);
  cv::Mat translation = (cv::Mat_<double>(3, 1) << 0, 0, kFocalLength);
  try {
    if (!cv::solvePnP(model, image, camera, cv::noArray(), rotation, translation, true,
                      cv::SOLVEPNP_ITERATIVE)) {
      return std::nullopt;
    }
  } catch (const cv::Exception&) {
    return std::nullopt;
  }
  cv::Matx33d r;
  cv::Rodrigues(rotation, r);
  const double distance = translation.at<double>(2);
  if (!std::isfinite(distance) || distance <= 0) return std::nullopt;
  // r = Rz * Ry * Rx: the turn about x (nodding) and about y (shaking),
  // signed so that looking up and turning to the person's left are positive.
  HeadTurn turn;
  turn.pitch = -std::atan2(r(2, 1), r(2, 2));
  turn.yaw = std::asin(std::max(-1.0, std::min(1.0, r(2, 0))));
  turn.distance = distance;
  return turn;
}

}  // namespace

std::optional<FaceReading> readFace(const FaceLandmarks& landmarks, int frameWidth, int frameHeight) {
  for (const ofVec2f& p : landmarks) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
  }
  const Point rightEye = mean(landmarks, 36, 41);
  const Point leftEye = mean(landmarks, 42, 47);
  const Point eyeLine = leftEye - rightEye;
  const double eyeDistance = std::hypot(eyeLine.x, eyeLine.y);
  if (!(eyeDistance > 0)) return std::nullopt;
  const double roll = std::atan2(eyeLine.y, eyeLine.x);

  // The face frame: origin between the eye centres, the eye line along x,
  // the eye distance as unit.
  const Point origin{(rightEye.x + leftEye.x) / 2, (rightEye.y + leftEye.y) / 2};
  const double c = std::cos(roll) / eyeDistance;
  const double s = std::sin(roll) / eyeDistance;
  std::array<Point, kLandmarkCount> face;
  for (std::size_t i = 0; i < kLandmarkCount; ++i) {
    const Point p{landmarks[i].x - origin.x, landmarks[i].y - origin.y};
    face[i] = {p.x * c + p.y * s, p.y * c - p.x * s};
  }

  const std::optional<HeadTurn> turn = turnOfHead(face);
  if (!turn) return std::nullopt;

  FaceReading reading;
  const Point centre = mean(landmarks, 27, 47);
  reading.pose.position = ofVec2f(static_cast<float>(centre.x / frameWidth - 0.5),
                                  static_cast<float>(centre.y / frameHeight - 0.5));
  // Nearer than the reference by the eye distance, corrected by how far the
  // fitted model is from the one seen at the reference distance.
  reading.pose.scale =
      static_cast<float>(eyeDistance / kReferenceEyeDistance * (kFocalLength / turn->distance));
  reading.pose.pitch = static_cast<float>(turn->pitch);
  reading.pose.yaw = static_cast<float>(turn->yaw);
  reading.pose.roll = static_cast<float>(roll);

  const auto dy = [&face](std::size_t upper, std::size_t lower) { return face[lower].y - face[upper].y; };
  FaceGestures& g = reading.gestures;
  g.mouthWidth = static_cast<float>(std::hypot(face[54].x - face[48].x, face[54].y - face[48].y));
  g.mouthHeight = static_cast<float>((dy(61, 67) + dy(62, 66) + dy(63, 65)) / 3);
  g.eyebrowLeft = static_cast<float>(mean(face, 42, 47).y - mean(face, 22, 26).y);
  g.eyebrowRight = static_cast<float>(mean(face, 36, 41).y - mean(face, 17, 21).y);
  g.eyeLeft = static_cast<float>((dy(43, 47) + dy(44, 46)) / 2);
  g.eyeRight = static_cast<float>((dy(37, 41) + dy(38, 40)) / 2);
  g.jaw = static_cast<float>(dy(33, 8));
  g.nostrils = static_cast<float>(face[35].x - face[31].x);
  return reading;
}
