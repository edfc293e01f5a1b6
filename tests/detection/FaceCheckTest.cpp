// The face check on real photographs and on what the cascade takes for a
// face where there is none: every face the cascade finds in the fixtures,
// moved and turned, scores as a face once fitted; every false face it finds
// (in a picture without faces, on textures, and beside a turned head) scores
// below. Each box goes through what the program does with it: the fit from
// the cascade's box, then the check on the region the fit puts the face in.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "FaceCheck.h"
#include "FaceFitter.h"
#include "LandmarkFitter.h"
#include "Paths.h"
#include "Photos.h"

namespace {

const double kPi = std::acos(-1.0);

const LandmarkFitter& fitter() {
  static const LandmarkFitter::Loaded loaded = LandmarkFitter::load(testsupport::landmarkModelPath());
  if (!loaded.fitter) throw std::runtime_error(loaded.failure.why());
  return *loaded.fitter;
}

// A picture and where its one face is (none: a picture without a face).
struct Scene {
  std::string name;
  cv::Mat gray;
  bool hasFace = false;
  cv::Point2f faceCentre = {};
  float faceSide = 0;
  // Radians, clockwise on the screen.
  double faceRoll = 0;
};

// Turned clockwise on the screen by `degrees` about `centre`, the border
// filled with the picture's edge.
cv::Mat turned(const cv::Mat& gray, cv::Point2f centre, double degrees) {
  cv::Mat out;
  cv::warpAffine(gray, out, cv::getRotationMatrix2D(centre, -degrees, 1.0), gray.size(), cv::INTER_LINEAR,
                 cv::BORDER_REPLICATE);
  return out;
}

cv::Mat shifted(const cv::Mat& gray, int dx, int dy) {
  cv::Mat out;
  const cv::Mat move = (cv::Mat_<double>(2, 3) << 1, 0, dx, 0, 1, dy);
  cv::warpAffine(gray, out, move, gray.size(), cv::INTER_NEAREST, cv::BORDER_REPLICATE);
  return out;
}

// Textures with no face: grain smoothed at a few scales, stripes and a
// chequerboard, and the coffee picture tiled smaller.
std::vector<Scene> textures() {
  std::vector<Scene> scenes;
  cv::RNG rng(7);
  for (const double blur : {1.5, 3.0, 6.0}) {
    cv::Mat noise(240, 320, CV_8UC1);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 256);
    cv::GaussianBlur(noise, noise, cv::Size(), blur);
    cv::normalize(noise, noise, 0, 255, cv::NORM_MINMAX);
    scenes.push_back({"grain blurred " + std::to_string(blur), noise, false, {}, 0, 0});
  }
  cv::Mat board(240, 320, CV_8UC1);
  for (int y = 0; y < board.rows; ++y) {
    for (int x = 0; x < board.cols; ++x) board.at<uint8_t>(y, x) = ((x / 12 + y / 12) % 2) ? 200 : 40;
  }
  scenes.push_back({"chequerboard", board, false, {}, 0, 0});
  const cv::Mat coffee = photos::toGray(photos::loadRgb("coffee_noface.png"));
  cv::Mat small;
  cv::resize(coffee, small, cv::Size(), 0.5, 0.5, cv::INTER_AREA);
  cv::Mat tiled;
  cv::repeat(small, 2, 2, tiled);
  scenes.push_back({"coffee tiled", tiled, false, {}, 0, 0});
  return scenes;
}

std::vector<Scene> scenes() {
  std::vector<Scene> all;
  // Each face's box as the cascade finds it (tests/fixtures/README.md).
  struct Photo {
    const char* file;
    cv::Rect box;
  };
  for (const Photo& photo : {Photo{"astronaut.png", {100, 36, 122, 122}}, Photo{"messi.png", {145, 74, 31, 31}},
                             Photo{"basketball.png", {58, 49, 32, 32}}}) {
    const cv::Mat gray = photos::toGray(photos::loadRgb(photo.file));
    // The head's own roll in the photograph, from its upright fit.
    const auto upright = fitter().fit(gray, ofRectangle(photo.box.x, photo.box.y, photo.box.width, photo.box.height));
    if (!upright) throw std::runtime_error(std::string("no fit on ") + photo.file);
    const struct {
      const char* file;
      cv::Point2f centre;
      float side;
      double roll;
    } p{photo.file, {photo.box.x + photo.box.width / 2.0f, photo.box.y + photo.box.height / 2.0f},
        static_cast<float>(photo.box.width), upright->region.roll};
    for (const double degrees : {-45.0, -40.0, -35.0, -30.0, -25.0, -20.0, -10.0, 0.0, 10.0, 20.0, 25.0, 30.0, 35.0,
                                 40.0, 45.0}) {
      all.push_back({std::string(p.file) + " turned " + std::to_string(static_cast<int>(degrees)),
                     turned(gray, p.centre, degrees), true, p.centre, p.side, p.roll + degrees * kPi / 180});
    }
    for (const auto& [dx, dy] : {std::pair{-23, 5}, std::pair{17, -9}}) {
      all.push_back({std::string(p.file) + " moved " + std::to_string(dx) + "," + std::to_string(dy),
                     shifted(gray, dx, dy), true, p.centre + cv::Point2f(dx, dy), p.side, p.roll});
    }
  }
  all.push_back({"coffee_noface.png", photos::toGray(photos::loadRgb("coffee_noface.png")), false, {}, 0, 0});
  for (Scene& texture : textures()) all.push_back(std::move(texture));
  return all;
}

struct Judged {
  std::string scene;
  cv::Rect box;
  float score;
};

TEST(FaceCheck, TheCascadesFacesScoreAsFacesAndItsFalseFacesDoNot) {
  FaceFitter fitAndCheck(fitter());
  std::vector<Judged> faces, falseFaces;
  for (const Scene& scene : scenes()) {
    // Fewer neighbours than the program asks for: more of the cascade's
    // mistakes to judge.
    photos::DetectorSettings settings;
    settings.minNeighbors = 1;
    for (const cv::Rect& box : photos::bareDetect(scene.gray, settings)) {
      const std::optional<FaceFitter::Checked> checked =
          fitAndCheck.fit(scene.gray, FaceRegion::fromBox(ofRectangle(box.x, box.y, box.width, box.height)));
      const Judged judged{scene.name, box, checked ? checked->score : 0.0f};
      // A face: the fit puts it where the face is, as large and as turned.
      if (scene.hasFace && checked) {
        const FaceRegion& r = checked->fit.region;
        const double off = cv::norm(cv::Point2f(r.centre.x, r.centre.y) - scene.faceCentre);
        const double rollOff = std::abs(std::remainder(r.roll - scene.faceRoll, 2 * kPi)) * 180 / kPi;
        if (off < 0.25 * scene.faceSide && r.side > 0.7f * scene.faceSide && r.side < 1.4f * scene.faceSide &&
            rollOff < 10) {
          faces.push_back(judged);
          continue;
        }
      }
      // False: no face there, or a box far from it or of another size (a
      // mouth, an ear, hair, a shoulder).
      const cv::Point2f centre(box.x + box.width / 2.0f, box.y + box.height / 2.0f);
      if (!scene.hasFace || cv::norm(centre - scene.faceCentre) > 0.35 * scene.faceSide ||
          box.width < 0.6f * scene.faceSide || box.width > 1.6f * scene.faceSide) {
        falseFaces.push_back(judged);
      }
    }
  }
  const auto print = [](const char* what, const std::vector<Judged>& judged) {
    for (const Judged& j : judged) {
      std::printf("%s: %s (%d, %d, %d, %d) %.3f\n", what, j.scene.c_str(), j.box.x, j.box.y, j.box.width,
                  j.box.height, j.score);
    }
  };
  print("face", faces);
  print("false", falseFaces);
  ASSERT_GE(faces.size(), 20u);
  ASSERT_GE(falseFaces.size(), 20u);
  for (const Judged& j : faces) EXPECT_GE(j.score, FaceCheck::kFaceScore) << j.scene << " " << j.box;
  for (const Judged& j : falseFaces) EXPECT_LT(j.score, FaceCheck::kFaceScore) << j.scene << " " << j.box;
}

}  // namespace
