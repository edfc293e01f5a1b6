// The fitter on the real photographs of tests/fixtures with dlib's 68-point
// model: the same points as bare dlib, and a pose that follows the picture
// when it is turned or scaled.
#include <gtest/gtest.h>

#include <algorithm>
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
std::vector<ofVec2f> bareDlibFit(const cv::Mat& gray, const dlib::rectangle& box) {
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
  const dlib::full_object_detection shape = predictor(image, box);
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

// What the fitter documents it does, written out here on its own: a view of
// the box at least 160 pixels wide (rounded), with 0.4 of that on each side,
// the box's centre at the view's, turned upright by the roll, read with
// bilinear interpolation and black outside the picture; bare dlib on that
// view, its box the view's middle; the points mapped back to the picture.
std::vector<ofVec2f> bareDlibFitOnTheView(const cv::Mat& gray, const ofRectangle& detectorBox, double roll = 0) {
  const double side = detectorBox.width;
  const double cx = detectorBox.x + detectorBox.width / 2.0, cy = detectorBox.y + detectorBox.height / 2.0;
  const long box = std::lround(std::max(side, 160.0));
  const long margin = static_cast<long>(std::ceil(box * 0.4f));
  const long size = box + 2 * margin;
  const double scale = static_cast<float>(side / box), half = (size - 1) / 2.0;
  const double c = std::cos(roll) * scale, s = std::sin(roll) * scale;
  const cv::Matx23d pictureFromView(c, -s, cx - (c * half - s * half), s, c, cy - (s * half + c * half));
  cv::Mat view;
  cv::warpAffine(gray, view, pictureFromView, cv::Size(static_cast<int>(size), static_cast<int>(size)),
                 cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT, cv::Scalar(0));
  std::vector<ofVec2f> points = bareDlibFit(view, dlib::rectangle(margin, margin, margin + box - 1, margin + box - 1));
  for (ofVec2f& p : points) {
    p = ofVec2f(static_cast<float>(pictureFromView(0, 0) * p.x + pictureFromView(0, 1) * p.y + pictureFromView(0, 2)),
                static_cast<float>(pictureFromView(1, 0) * p.x + pictureFromView(1, 1) * p.y + pictureFromView(1, 2)));
  }
  return points;
}

void expectSamePoints(const FaceLandmarks& actual, const std::vector<ofVec2f>& expected, float within = 0) {
  ASSERT_EQ(expected.size(), kLandmarkCount);
  for (std::size_t i = 0; i < kLandmarkCount; ++i) {
    EXPECT_NEAR(actual[i].x, expected[i].x, within) << "point " << i;
    EXPECT_NEAR(actual[i].y, expected[i].y, within) << "point " << i;
  }
}

// How far apart two fits are: their points' mean and largest distance.
std::pair<double, double> distances(const FaceLandmarks& a, const std::vector<ofVec2f>& b) {
  double sum = 0, most = 0;
  for (std::size_t i = 0; i < kLandmarkCount; ++i) {
    const double d = std::hypot(a[i].x - b[i].x, a[i].y - b[i].y);
    sum += d;
    most = std::max(most, d);
  }
  return {sum / kLandmarkCount, most};
}

// ---- The frame and the box reach dlib as documented -----------------------

struct Plumbing {
  const char* name;
  const char* photo;
  cv::Rect box;
  // A face in the box: dlib fits it alike on the picture and on the view.
  bool face = true;
};

void PrintTo(const Plumbing& p, std::ostream* out) { *out << p.name; }

class SameAsBareDlib : public testing::TestWithParam<Plumbing> {};

// The points are dlib's own on the enlarged view, mapped back: fractions of
// a picture pixel (whole view pixels, a fraction of a picture pixel each for
// a face under 160 pixels), close to dlib's whole-pixel fit on the picture
// itself.
TEST_P(SameAsBareDlib, FitsTheSamePointsOnTheViewAndCloseToThoseOnThePicture) {
  const cv::Mat gray = grayOf(loadRgb(GetParam().photo));
  const cv::Rect& b = GetParam().box;
  const std::optional<LandmarkFitter::Fit> fit = fitter().fit(gray, toBox(b));
  ASSERT_TRUE(fit);
  expectSamePoints(fit->landmarks, bareDlibFitOnTheView(gray, toBox(b)), 1e-3f);
  const int fractional = static_cast<int>(std::count_if(fit->landmarks.begin(), fit->landmarks.end(), [](const ofVec2f& p) {
    return p.x != std::round(p.x) || p.y != std::round(p.y);
  }));
  if (b.width < LandmarkFitter::kFitBoxPixels) EXPECT_GT(fractional, 34) << "points between whole pixels";
  if (!GetParam().face) return;
  // dlib fits the same face a little differently on a scaled picture:
  // measured on these boxes, within 1.6 pixels on average and 4.5 at most.
  const auto [mean, most] =
      distances(fit->landmarks, bareDlibFit(gray, dlib::rectangle(b.x, b.y, b.x + b.width - 1, b.y + b.height - 1)));
  EXPECT_LT(mean, 1.6);
  EXPECT_LT(most, 4.5);
}

// The detector's rectangles (tests/fixtures/README.md), a false detection,
// and a box that reaches past the picture's corner.
INSTANTIATE_TEST_SUITE_P(
    Photos, SameAsBareDlib,
    testing::Values(Plumbing{"astronaut", "astronaut.png", {100, 36, 122, 122}},
                    Plumbing{"messi", "messi.png", {145, 74, 31, 31}},
                    Plumbing{"messi_false_detection", "messi.png", {160, 50, 66, 66}},
                    Plumbing{"basketball", "basketball.png", {58, 49, 32, 32}},
                    Plumbing{"astronaut_box_past_the_corner", "astronaut.png", {250, 170, 100, 100}, false}),
    [](const testing::TestParamInfo<Plumbing>& info) { return std::string(info.param.name); });

TEST(Fitter, ReadsAFrameWhoseRowsAreAViewIntoAWiderPicture) {
  const cv::Mat gray = grayOf(loadRgb("astronaut.png"));
  cv::Mat wider(gray.rows + 20, gray.cols + 40, CV_8UC1, cv::Scalar(7));
  gray.copyTo(wider(cv::Rect(30, 10, gray.cols, gray.rows)));
  const cv::Mat view = wider(cv::Rect(30, 10, gray.cols, gray.rows));
  ASSERT_FALSE(view.isContinuous());
  const std::optional<LandmarkFitter::Fit> fromView = fitter().fit(view, ofRectangle(100, 36, 122, 122));
  const std::optional<LandmarkFitter::Fit> fromGray = fitter().fit(gray, ofRectangle(100, 36, 122, 122));
  ASSERT_TRUE(fromView && fromGray);
  expectSamePoints(fromView->landmarks, std::vector<ofVec2f>(fromGray->landmarks.begin(), fromGray->landmarks.end()));
}

// The stored landmarks are dlib's whole-pixel fits on the photographs
// themselves (tests/fixtures/README.md); the fitter's, on its enlarged view,
// lie close to them.
TEST(Fitter, FitsCloseToTheStoredLandmarks) {
  for (const auto& [photo, box] : {std::pair<const char*, ofRectangle>{"astronaut", {100, 36, 122, 122}},
                                   std::pair<const char*, ofRectangle>{"basketball", {58, 49, 32, 32}}}) {
    SCOPED_TRACE(photo);
    const std::optional<LandmarkFitter::Fit> fit = fitter().fit(grayOf(loadRgb(std::string(photo) + ".png")), box);
    ASSERT_TRUE(fit);
    const FaceLandmarks stored = gesturetest::fixtureLandmarks(std::string(photo) + "_landmarks.txt");
    const auto [mean, most] = distances(fit->landmarks, std::vector<ofVec2f>(stored.begin(), stored.end()));
    EXPECT_LT(mean, 1.6);
    EXPECT_LT(most, 4.5);
  }
}

// A face turned in the picture is fitted on a view turned back by the roll:
// on the astronaut turned by up to 45 degrees, a fit from the turned box
// finds the points of the upright fit turned, and the region they give has
// the turn as its roll.
TEST(Fitter, ATurnedFaceIsFittedUprightAndItsRegionHasTheTurn) {
  const cv::Mat gray = grayOf(loadRgb("astronaut.png"));
  const ofRectangle box(100, 36, 122, 122);
  const std::optional<LandmarkFitter::Fit> upright = fitter().fit(gray, box);
  ASSERT_TRUE(upright);
  const cv::Point2f centre(161, 97);
  for (const double degrees : {-45.0, -30.0, -10.0, 20.0, 35.0, 45.0}) {
    SCOPED_TRACE(testing::Message() << degrees << " degrees");
    // The picture turned clockwise on the screen by `degrees` about `centre`.
    const cv::Mat turn = cv::getRotationMatrix2D(centre, -degrees, 1);
    cv::Mat turned;
    cv::warpAffine(gray, turned, turn, gray.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    FaceRegion region = upright->region;
    const auto turnPoint = [&](ofVec2f p) {
      return ofVec2f(static_cast<float>(turn.at<double>(0, 0) * p.x + turn.at<double>(0, 1) * p.y + turn.at<double>(0, 2)),
                     static_cast<float>(turn.at<double>(1, 0) * p.x + turn.at<double>(1, 1) * p.y + turn.at<double>(1, 2)));
    };
    region.centre = turnPoint(region.centre);
    region.roll += static_cast<float>(degrees * kPi / 180);
    const std::optional<LandmarkFitter::Fit> fit = fitter().fit(turned, region);
    ASSERT_TRUE(fit);
    std::vector<ofVec2f> expected;
    for (const ofVec2f& p : upright->landmarks) expected.push_back(turnPoint(p));
    const auto [mean, most] = distances(fit->landmarks, expected);
    EXPECT_LT(mean, 1.5);
    EXPECT_LT(most, 4.5);
    EXPECT_NEAR(fit->region.roll, upright->region.roll + degrees * kPi / 180, 2 * kPi / 180);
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
  const std::optional<LandmarkFitter::Fit> fit = fitter().fit(grayOf(rgb), *box);
  if (!fit) throw std::runtime_error("no fit");
  const std::optional<FaceReading> reading = readFace(fit->landmarks, rgb.cols, rgb.rows);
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
