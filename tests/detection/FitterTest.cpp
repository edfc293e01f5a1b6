// The fitter on the real photographs of tests/fixtures with dlib's 68-point
// model: the same points as bare dlib, and a pose that follows the picture
// when it is turned or scaled.
#include <gtest/gtest.h>

#include <cmath>
#include <dlib/image_processing/shape_predictor.h>
#include <fstream>
#include <limits>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "FaceReading.h"
#include "LandmarkFitter.h"
#include "Landmarks.h"
#include "Paths.h"
#include "ofImage.h"
#include "ofxCvHaarFinder.h"

namespace {

const double kPi = std::acos(-1.0);

const LandmarkFitter& fitter() {
  static const LandmarkFitter::Loaded loaded = LandmarkFitter::load(testsupport::landmarkModelPath());
  if (!loaded.fitter) throw std::runtime_error(loaded.failure.why());
  return *loaded.fitter;
}

cv::Mat loadRgb(const std::string& fileName) {
  const std::string path = testsupport::fixturePath(fileName);
  const cv::Mat bgr = cv::imread(path, cv::IMREAD_COLOR);
  if (bgr.empty()) throw std::runtime_error("cannot read " + path);
  cv::Mat rgb;
  cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
  return rgb;
}

// The grey frame the program fits on: the camera's RGB picture turned gray.
cv::Mat grayOf(const cv::Mat& rgb) {
  cv::Mat gray;
  cv::cvtColor(rgb, gray, cv::COLOR_RGB2GRAY);
  return gray;
}

// dlib alone, as its documentation shows it: the model deserialized from the
// file, the picture copied into dlib's own image, the box as dlib's rectangle.
std::vector<ofVec2f> bareDlibFit(const cv::Mat& gray, const cv::Rect& box) {
  static const dlib::shape_predictor predictor = [] {
    dlib::shape_predictor p;
    std::ifstream in(testsupport::landmarkModelPath(), std::ios::binary);
    dlib::deserialize(p, in);
    return p;
  }();
  dlib::array2d<unsigned char> image(gray.rows, gray.cols);
  for (int r = 0; r < gray.rows; ++r) {
    for (int c = 0; c < gray.cols; ++c) image[r][c] = gray.at<unsigned char>(r, c);
  }
  const dlib::full_object_detection shape =
      predictor(image, dlib::rectangle(box.x, box.y, box.x + box.width - 1, box.y + box.height - 1));
  std::vector<ofVec2f> points;
  for (unsigned long i = 0; i < shape.num_parts(); ++i) {
    points.emplace_back(static_cast<float>(shape.part(i).x()), static_cast<float>(shape.part(i).y()));
  }
  return points;
}

ofRectangle toBox(const cv::Rect& r) {
  return ofRectangle(static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
                     static_cast<float>(r.height));
}

void expectSamePoints(const FaceLandmarks& actual, const std::vector<ofVec2f>& expected) {
  ASSERT_EQ(expected.size(), kLandmarkCount);
  for (std::size_t i = 0; i < kLandmarkCount; ++i) {
    EXPECT_EQ(actual[i].x, expected[i].x) << "point " << i;
    EXPECT_EQ(actual[i].y, expected[i].y) << "point " << i;
  }
}

// ---- The frame and the box reach dlib as they are -------------------------

struct Plumbing {
  const char* name;
  const char* photo;
  cv::Rect box;
};

void PrintTo(const Plumbing& p, std::ostream* out) { *out << p.name; }

class SameAsBareDlib : public testing::TestWithParam<Plumbing> {};

TEST_P(SameAsBareDlib, FitsTheSamePoints) {
  const cv::Mat gray = grayOf(loadRgb(GetParam().photo));
  const std::optional<FaceLandmarks> points = fitter().fit(gray, toBox(GetParam().box));
  ASSERT_TRUE(points);
  expectSamePoints(*points, bareDlibFit(gray, GetParam().box));
}

// The detector's rectangles (tests/fixtures/README.md), a false detection,
// and a box that reaches past the picture's corner.
INSTANTIATE_TEST_SUITE_P(
    Photos, SameAsBareDlib,
    testing::Values(Plumbing{"astronaut", "astronaut.png", {100, 36, 122, 122}},
                    Plumbing{"messi", "messi.png", {145, 74, 31, 31}},
                    Plumbing{"messi_false_detection", "messi.png", {160, 50, 66, 66}},
                    Plumbing{"basketball", "basketball.png", {58, 49, 32, 32}},
                    Plumbing{"astronaut_box_past_the_corner", "astronaut.png", {250, 170, 100, 100}}),
    [](const testing::TestParamInfo<Plumbing>& info) { return std::string(info.param.name); });

TEST(Fitter, ReadsAFrameWhoseRowsAreAViewIntoAWiderPicture) {
  const cv::Mat gray = grayOf(loadRgb("astronaut.png"));
  cv::Mat wider(gray.rows + 20, gray.cols + 40, CV_8UC1, cv::Scalar(7));
  gray.copyTo(wider(cv::Rect(30, 10, gray.cols, gray.rows)));
  const cv::Mat view = wider(cv::Rect(30, 10, gray.cols, gray.rows));
  ASSERT_FALSE(view.isContinuous());
  const std::optional<FaceLandmarks> points = fitter().fit(view, ofRectangle(100, 36, 122, 122));
  ASSERT_TRUE(points);
  expectSamePoints(*points, bareDlibFit(gray, {100, 36, 122, 122}));
}

TEST(Fitter, FitsTheStoredLandmarks) {
  for (const auto& [photo, box] : {std::pair<const char*, ofRectangle>{"astronaut", {100, 36, 122, 122}},
                                   std::pair<const char*, ofRectangle>{"basketball", {58, 49, 32, 32}}}) {
    SCOPED_TRACE(photo);
    const std::optional<FaceLandmarks> points = fitter().fit(grayOf(loadRgb(std::string(photo) + ".png")), box);
    ASSERT_TRUE(points);
    const FaceLandmarks stored = gesturetest::fixtureLandmarks(std::string(photo) + "_landmarks.txt");
    expectSamePoints(*points, std::vector<ofVec2f>(stored.begin(), stored.end()));
  }
}

TEST(Fitter, RefusesWhatItCannotFit) {
  const cv::Mat rgb = loadRgb("astronaut.png");
  const cv::Mat gray = grayOf(rgb);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    const char* name;
    cv::Mat frame;
    ofRectangle box;
  } cases[] = {
      {"no picture", cv::Mat(), {100, 36, 122, 122}},
      {"a colour picture", rgb, {100, 36, 122, 122}},
      {"a 16-bit picture", cv::Mat(240, 320, CV_16UC1, cv::Scalar(0)), {100, 36, 122, 122}},
      {"an empty box", gray, {100, 36, 0, 122}},
      {"a box under a pixel high", gray, {100, 36, 122, 0.4f}},
      {"a box right of the picture", gray, {320, 36, 122, 122}},
      {"a box above the picture", gray, {100, -122, 122, 122}},
      {"a box with no number", gray, {nan, 36, 122, 122}},
      {"an endless box", gray, {100, 36, std::numeric_limits<float>::infinity(), 122}},
      {"a box billions of pixels wide", gray, {-1e10f, 36, 2e10f, 122}},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(fitter().fit(c.frame, c.box)) << c.name;
  }
}

// ---- The pose on real pictures ----------------------------------------------

// The widest face the project's finder sees nearest `centre` in a picture, as
// the program finds it in a camera frame.
std::optional<ofRectangle> detectedFace(const cv::Mat& rgb, const ofPoint& centre) {
  const cv::Mat packed = rgb.clone();
  ofImage image;
  image.setFromPixels(packed.data, packed.cols, packed.rows, OF_IMAGE_COLOR, true);
  ofxCvHaarFinder finder;
  finder.loadClassifier(testsupport::cascadePath());
  finder.findHaarObjects(image);
  std::optional<ofRectangle> nearest;
  double best = std::numeric_limits<double>::infinity();
  for (const ofxCvRegion& region : finder.foundRegions) {
    const ofPoint c = region.boundingBox.getCenter();
    const double distance = std::hypot(c.x - centre.x, c.y - centre.y);
    if (distance < best) {
      best = distance;
      nearest = region.boundingBox;
    }
  }
  return nearest;
}

FaceReading readPicture(const cv::Mat& rgb, const ofPoint& faceCentre) {
  const std::optional<ofRectangle> box = detectedFace(rgb, faceCentre);
  if (!box) throw std::runtime_error("no face found");
  const std::optional<FaceLandmarks> points = fitter().fit(grayOf(rgb), *box);
  if (!points) throw std::runtime_error("no fit");
  const std::optional<FaceReading> reading = readFace(*points, rgb.cols, rgb.rows);
  if (!reading) throw std::runtime_error("no reading");
  return *reading;
}

// Sanity only: gestures on real pictures move by 10-25 % when the picture is
// turned or scaled, so these are the broad ranges of faces, nothing more.
void expectSaneGestures(const FaceGestures& g) {
  EXPECT_GT(g.mouthWidth, 0.5f);
  EXPECT_LT(g.mouthWidth, 1.6f);
  EXPECT_GT(g.mouthHeight, -0.1f);
  EXPECT_LT(g.mouthHeight, 0.8f);
  for (const float brow : {g.eyebrowLeft, g.eyebrowRight}) {
    EXPECT_GT(brow, 0.1f);
    EXPECT_LT(brow, 0.6f);
  }
  for (const float eye : {g.eyeLeft, g.eyeRight}) {
    EXPECT_GT(eye, -0.05f);
    EXPECT_LT(eye, 0.4f);
  }
  EXPECT_GT(g.jaw, 0.7f);
  EXPECT_LT(g.jaw, 1.8f);
  EXPECT_GT(g.nostrils, 0.2f);
  EXPECT_LT(g.nostrils, 0.8f);
}

struct Face {
  const char* photo;
  ofPoint centre;  // of the detector's rectangle in the upright picture
};
void PrintTo(const Face& f, std::ostream* out) { *out << f.photo; }

const Face kAstronaut{"astronaut.png", {161, 97}};
const Face kBasketball{"basketball.png", {74, 65}};

// Turned clockwise by `degrees` about the face's centre, the borders filled
// with the picture's edge, as a camera tilted the other way would see it.
cv::Mat turnedPicture(const cv::Mat& rgb, const ofPoint& centre, double degrees) {
  const cv::Mat turn = cv::getRotationMatrix2D(cv::Point2f(centre.x, centre.y), -degrees, 1.0);
  cv::Mat turned;
  cv::warpAffine(rgb, turned, turn, rgb.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  return turned;
}

// The model's own noise, measured on these two faces turned from -15 to 15
// degrees in steps of 1, each refitted in the finder's box: roll differs from
// the turn by 0.27 degrees (root mean square; 0.63 at most) on the
// astronaut's 122-pixel face and by 1.0 (2.4 at most) on the basketball
// player's 32-pixel one.
constexpr double kRollNoiseDegrees = 3;

class TurnedPicture : public testing::TestWithParam<std::tuple<Face, double>> {};

TEST_P(TurnedPicture, TurnsRollByTheSameAngle) {
  const auto& [face, degrees] = GetParam();
  const cv::Mat rgb = loadRgb(face.photo);
  const FaceReading upright = readPicture(rgb, face.centre);
  const FaceReading turned = readPicture(turnedPicture(rgb, face.centre, degrees), face.centre);
  const double change = std::remainder(turned.pose.roll - upright.pose.roll, 2 * kPi) * 180 / kPi;
  EXPECT_NEAR(change, degrees, kRollNoiseDegrees);
  expectSaneGestures(turned.gestures);
}

INSTANTIATE_TEST_SUITE_P(Photos, TurnedPicture,
                         testing::Combine(testing::Values(kAstronaut, kBasketball), testing::Values(-12.0, 12.0)),
                         [](const testing::TestParamInfo<std::tuple<Face, double>>& info) {
                           const std::string photo = std::get<0>(info.param).photo;
                           const double degrees = std::get<1>(info.param);
                           return photo.substr(0, photo.find('.')) + (degrees < 0 ? "_anticlockwise" : "_clockwise");
                         });

class ScaledPicture : public testing::TestWithParam<Face> {};

// The whole picture shrunk to 0.8 (area interpolation) in the middle of a
// frame of the same size, its edge repeated around it: the person further
// from the camera.
TEST_P(ScaledPicture, ScalesTheFaceByTheSameFactor) {
  const Face& face = GetParam();
  const cv::Mat rgb = loadRgb(face.photo);
  cv::Mat smaller;
  cv::resize(rgb, smaller, cv::Size(256, 192), 0, 0, cv::INTER_AREA);
  cv::Mat framed;
  cv::copyMakeBorder(smaller, framed, 24, 24, 32, 32, cv::BORDER_REPLICATE);
  const ofPoint centre(160 + (face.centre.x - 160) * 0.8f, 120 + (face.centre.y - 120) * 0.8f);

  const FaceReading upright = readPicture(rgb, face.centre);
  const FaceReading scaled = readPicture(framed, centre);
  EXPECT_NEAR(scaled.pose.scale / (0.8 * upright.pose.scale), 1.0, 0.05);
  expectSaneGestures(scaled.gestures);
}

INSTANTIATE_TEST_SUITE_P(Photos, ScaledPicture, testing::Values(kAstronaut, kBasketball),
                         [](const testing::TestParamInfo<Face>& info) {
                           const std::string photo = info.param.photo;
                           return photo.substr(0, photo.find('.'));
                         });

TEST(Fitter, ReadsAFaceLookingIntoTheCameraAsFacingIt) {
  const FaceReading reading = readPicture(loadRgb(kAstronaut.photo), kAstronaut.centre);
  // The astronaut looks at the camera, her head upright.
  EXPECT_NEAR(reading.pose.pitch, 0, 8 * kPi / 180);
  EXPECT_NEAR(reading.pose.yaw, 0, 8 * kPi / 180);
  EXPECT_NEAR(reading.pose.roll, 0, 8 * kPi / 180);
  EXPECT_NEAR(reading.pose.position.x, (161 / 320.0) - 0.5, 0.05);
  expectSaneGestures(reading.gestures);
}

}  // namespace
