#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <ostream>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "Paths.h"
#include "Photos.h"
#include "ofxCvCascadeCheck.h"
#include "ofxCvHaarFinder.h"

// The tests run in the build folder, whose data/ holds the real cascade.
namespace {

using photos::sorted;
using photos::sortedBoxes;

const char* const kCascade = "haarcascade_frontalface_default.xml";
const char* const kAlphaLine = "ofxCvHaarFinder::findHaarObjects doesn't support OF_IMAGE_RGBA ofImage";

// An "opencv-haar-classifier" cascade from opencv-data, which OpenCV 4.10
// renamed from "licence" to "license" (the same file): whichever is installed.
std::string oldFormatCascade() {
  const std::string folder = "/usr/share/opencv4/haarcascades/";
  const std::string renamed = folder + "haarcascade_license_plate_rus_16stages.xml";
  return std::filesystem::exists(renamed) ? renamed : folder + "haarcascade_licence_plate_rus_16stages.xml";
}
const std::string kOldFormatCascade = oldFormatCascade();

// Runs f and returns what it printed on standard output.
template <typename F>
std::string stdoutOf(F f) {
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}

// Loading `name` fails, having looked for it at `path` and said so in its
// one line on standard output, nothing on standard error.
void expectLoadFailure(ofxCvHaarFinder& finder, const std::string& name, const std::string& path) {
  testing::internal::CaptureStderr();
  EXPECT_EQ("Could not load Haar cascade: " + path + "\n",
            stdoutOf([&] { EXPECT_FALSE(finder.loadClassifier(name)) << name; }))
      << name;
  EXPECT_EQ("", testing::internal::GetCapturedStderr()) << name;
  EXPECT_EQ(path, finder.getClassifierPath()) << name;
  EXPECT_FALSE(finder.isClassifierLoaded()) << name;
}

ofxCvHaarFinder loadedFinder() {
  ofxCvHaarFinder finder;
  finder.loadClassifier(kCascade);
  return finder;
}

// A record as the tests see it; compared field by field.
ofxCvRegion someRegion() { return ofxCvRegionFromDetection(cv::Rect(1, 2, 30, 40), 0, 0); }

void expectSameRegions(const std::vector<ofxCvRegion>& expected,
                       const std::vector<ofxCvRegion>& actual) {
  ASSERT_EQ(expected.size(), actual.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(expected[i].boundingBox, actual[i].boundingBox) << i;
    EXPECT_EQ(expected[i].center, actual[i].center) << i;
    EXPECT_EQ(expected[i].outlinePoints, actual[i].outlinePoints) << i;
  }
}

cv::Mat pixelsOf(const ofxCvGrayscaleImage& image) { return image.getCvImage().clone(); }

bool samePixels(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && cv::countNonZero(a != b) == 0;
}

// ---------------------------------------------------------------------------
// Real photographs: the finder reports what OpenCV reports on them (values
// from the fixtures README), whichever way the kit image is filled.

struct Photo {
  const char* file;
  std::vector<cv::Rect> faces;
};
void PrintTo(const Photo& photo, std::ostream* os) { *os << photo.file; }

enum class Filling { Rgb, BgrFlagged, Gray };
void PrintTo(Filling f, std::ostream* os) {
  *os << (f == Filling::Rgb ? "rgb" : f == Filling::BgrFlagged ? "bgr" : "gray");
}

const Photo kPhotos[] = {
    {"astronaut.png", {{100, 36, 122, 122}}},
    {"messi.png", {{145, 74, 31, 31}, {160, 50, 66, 66}}},
    {"basketball.png", {{58, 49, 32, 32}}},
    {"coffee_noface.png", {}},
};

class PhotographTest : public testing::TestWithParam<std::tuple<Photo, Filling>> {};

TEST_P(PhotographTest, FindsTheFacesOpenCvReports) {
  const auto& [photo, filling] = GetParam();
  const cv::Mat rgb = photos::loadRgb(photo.file);
  const ofImage image = filling == Filling::Rgb          ? photos::rgbImage(rgb)
                        : filling == Filling::BgrFlagged ? photos::bgrImage(rgb)
                                                         : photos::grayImage(photos::toGray(rgb));
  ofxCvHaarFinder finder = loadedFinder();

  EXPECT_EQ(static_cast<int>(photo.faces.size()), finder.findHaarObjects(image, 0, 0));
  EXPECT_EQ(sorted(photo.faces), sortedBoxes(finder.foundRegions));
  EXPECT_EQ(320, finder.getWorkWidth());
  EXPECT_EQ(240, finder.getWorkHeight());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PhotographTest,
                         testing::Combine(testing::ValuesIn(kPhotos),
                                          testing::Values(Filling::Rgb, Filling::BgrFlagged,
                                                          Filling::Gray)));

TEST(HaarFinder, RecordOfARealDetection) {
  ofxCvHaarFinder finder = loadedFinder();
  ASSERT_EQ(1, finder.findHaarObjects(photos::rgbImage(photos::loadRgb("astronaut.png"))));
  const ofxCvRegion& face = finder.foundRegions.at(0);
  EXPECT_EQ(122.0f * 122.0f, face.regionArea);
  EXPECT_EQ(488.0f, face.outlineLength);
  EXPECT_EQ(ofRectangle(100, 36, 122, 122), face.boundingBox);
  EXPECT_EQ(ofPoint(161, 97, 0), face.center);
  EXPECT_FALSE(face.isHole);
  const std::vector<ofPoint> corners = {{100, 36, 0}, {222, 36, 0}, {222, 158, 0}, {100, 158, 0}};
  EXPECT_EQ(corners, face.outlinePoints);
  EXPECT_EQ(4, face.outlinePointCount);
}

TEST(HaarFinder, AFrameWithoutFacesClearsEarlierRecords) {
  ofxCvHaarFinder finder = loadedFinder();
  ASSERT_EQ(1, finder.findHaarObjects(photos::rgbImage(photos::loadRgb("astronaut.png"))));
  EXPECT_EQ(0, finder.findHaarObjects(photos::rgbImage(photos::loadRgb("coffee_noface.png"))));
  EXPECT_TRUE(finder.foundRegions.empty());
}

// Scale factor, minimum neighbours and minimum size reach the detector: the
// finder agrees with plain OpenCV given the same settings.
TEST(HaarFinder, DetectorSettingsReachOpenCv) {
  const cv::Mat gray = photos::toGray(photos::loadRgb("messi.png"));
  const ofImage image = photos::grayImage(gray);
  const photos::DetectorSettings cases[] = {
      {static_cast<double>(1.08f), 2, cv::Size(40, 40), cv::Size()},  // only the wide one is left
      {static_cast<double>(1.08f), 2, cv::Size(30, 70), cv::Size()},
      {static_cast<double>(1.2f), 2, cv::Size(), cv::Size()},
      {static_cast<double>(1.08f), 12, cv::Size(), cv::Size()},
      {static_cast<double>(1.05f), 0, cv::Size(), cv::Size()},
  };
  for (const auto& settings : cases) {
    SCOPED_TRACE(testing::Message() << settings.scaleFactor << " " << settings.minNeighbors
                                    << " " << settings.minSize);
    ofxCvHaarFinder finder = loadedFinder();
    finder.setScaleFactor(static_cast<float>(settings.scaleFactor));
    finder.setMinNeighbors(settings.minNeighbors);
    const std::vector<cv::Rect> expected = photos::bareDetect(gray, settings);
    EXPECT_EQ(static_cast<int>(expected.size()),
              finder.findHaarObjects(image, settings.minSize.width, settings.minSize.height));
    EXPECT_EQ(expected, sortedBoxes(finder.foundRegions));
  }
  // The minimum size does cut: without it both faces are found.
  EXPECT_EQ(1u, photos::bareDetect(gray, cases[0]).size());
  EXPECT_EQ(2u, photos::bareDetect(gray).size());
}

// OpenCV 4 hands back faces smaller than the minimum size when that minimum
// nearly fills the picture; the finder reports none below what was asked for.
TEST(HaarFinder, ReportsNoFaceBelowTheMinimumSize) {
  const cv::Mat gray = photos::toGray(photos::loadRgb("astronaut.png"));
  const ofImage image = photos::grayImage(gray);
  const cv::Size minima[] = {cv::Size(0, 230), cv::Size(0, 235), cv::Size(0, 241)};
  for (const cv::Size& minimum : minima) {
    SCOPED_TRACE(testing::Message() << minimum);
    // What plain OpenCV does here: the 112- or 121-pixel face comes back.
    photos::DetectorSettings settings;
    settings.minSize = minimum;
    ASSERT_EQ(1u, photos::bareDetect(gray, settings).size());
    ASSERT_LT(photos::bareDetect(gray, settings)[0].height, minimum.height);

    ofxCvHaarFinder finder = loadedFinder();
    EXPECT_EQ(0, finder.findHaarObjects(image, minimum.width, minimum.height));
    EXPECT_TRUE(finder.foundRegions.empty());
  }
}

// ---------------------------------------------------------------------------
// Regions of the image.

// Only the region is equalised and searched; bounding boxes come back in
// whole-image pixels, centres and outlines relative to the region's corner.
TEST(HaarFinder, SearchesARegionAndShiftsOnlyTheBoundingBox) {
  const cv::Mat gray = photos::toGray(photos::loadRgb("astronaut.png"));
  const cv::Rect region(10, 20, 300, 220);
  const std::vector<cv::Rect> inRegion = photos::bareDetect(gray(region).clone());
  ASSERT_FALSE(inRegion.empty());

  ofxCvHaarFinder finder = loadedFinder();
  const ofxCvGrayscaleImage input = photos::cvGrayImage(gray);
  // The ofRectangle form truncates toward zero.
  ASSERT_EQ(static_cast<int>(inRegion.size()),
            finder.findHaarObjects(input, ofRectangle(10.9f, 20.5f, 300.7f, 220.2f)));

  std::vector<ofxCvRegion> expected;
  for (const cv::Rect& hit : inRegion) {
    ofxCvRegion record;
    record.boundingBox = ofRectangle(hit.x + 10, hit.y + 20, hit.width, hit.height);
    record.center = ofPoint(hit.x + hit.width / 2.0f, hit.y + hit.height / 2.0f, 0);
    record.outlinePoints = {{float(hit.x), float(hit.y)},
                            {float(hit.x + hit.width), float(hit.y)},
                            {float(hit.x + hit.width), float(hit.y + hit.height)},
                            {float(hit.x), float(hit.y + hit.height)}};
    expected.push_back(record);
  }
  std::vector<ofxCvRegion> found = finder.foundRegions;
  std::sort(found.begin(), found.end(), [](const ofxCvRegion& a, const ofxCvRegion& b) {
    return std::tie(a.boundingBox.x, a.boundingBox.y) < std::tie(b.boundingBox.x, b.boundingBox.y);
  });
  expectSameRegions(expected, found);

  // The work image holds the whole input with the region equalised.
  cv::Mat expectedWork = gray.clone();
  cv::equalizeHist(gray(region), expectedWork(region));
  EXPECT_TRUE(samePixels(expectedWork, pixelsOf(finder.getWorkImage())));
}

// An area searched alone, at sizes near a face's, against OpenCV's search
// of the whole image at the same sizes: every face the whole search finds is
// found by a search of the area around it, to the pixel, and the area finds
// nothing the whole search does not. Pictures moved by odd and even pixels
// put the faces at every phase of the cascade's scan.
TEST(HaarFinder, AnAreaFindsWhatTheWholeImageSearchFindsThereToThePixel) {
  const auto moved = [](const cv::Mat& rgb, int dx, int dy) {
    cv::Mat out;
    const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, dx, 0, 1, dy);
    cv::warpAffine(rgb, out, shift, rgb.size(), cv::INTER_NEAREST, cv::BORDER_REPLICATE);
    return out;
  };
  const struct {
    const char* photo;
    int dx, dy;
  } cases[] = {
      {"astronaut.png", 0, 0},   {"astronaut.png", -37, 11}, {"basketball.png", 0, 0},  {"basketball.png", 41, 33},
      {"basketball.png", -9, -20}, {"messi.png", 0, 0},      {"messi.png", -63, 27},   {"messi.png", 30, -15},
  };
  int faces = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.photo << " moved " << c.dx << ", " << c.dy);
    const cv::Mat rgb = moved(photos::loadRgb(c.photo), c.dx, c.dy);
    const ofImage input = photos::rgbImage(rgb);
    for (const cv::Rect& face : photos::bareDetect(photos::toGray(rgb))) {
      const int side = face.width;
      photos::DetectorSettings near;
      near.minSize = cv::Size(side / 2, side / 2);
      near.maxSize = cv::Size(side * 2, side * 2);
      const std::vector<cv::Rect> whole = photos::bareDetect(photos::toGray(rgb), near);
      ASSERT_NE(std::find(whole.begin(), whole.end(), face), whole.end()) << "not found at sizes near its own";

      ofxCvSearchArea area;
      area.x = std::max(0, face.x - side);
      area.y = std::max(0, face.y - side);
      area.width = std::min(320, face.x + 2 * side) - area.x;
      area.height = std::min(240, face.y + 2 * side) - area.y;
      area.minWidth = area.minHeight = near.minSize.width;
      area.maxWidth = area.maxHeight = near.maxSize.width;
      ofxCvHaarFinder finder = loadedFinder();
      finder.findHaarObjects(input, area);
      EXPECT_EQ(finder.lastFailure().why(), "");
      std::vector<cv::Rect> found;
      for (const ofxCvRegion& r : finder.foundRegions) {
        found.emplace_back(r.boundingBox.x, r.boundingBox.y, r.boundingBox.width, r.boundingBox.height);
        // Everything in whole-image pixels.
        EXPECT_EQ(r.center.x, r.boundingBox.x + r.boundingBox.width / 2);
      }
      EXPECT_NE(std::find(found.begin(), found.end(), face), found.end());
      for (const cv::Rect& hit : found) EXPECT_NE(std::find(whole.begin(), whole.end(), hit), whole.end());
      ++faces;
    }
  }
  EXPECT_GE(faces, 10);

  // The whole image at every size is the whole-image search; an area
  // without a face finds none.
  const cv::Mat rgb = photos::loadRgb("astronaut.png");
  ofxCvHaarFinder finder = loadedFinder();
  ofxCvSearchArea everything;
  everything.width = 320;
  everything.height = 240;
  finder.findHaarObjects(photos::rgbImage(rgb), everything);
  EXPECT_EQ(sortedBoxes(finder.foundRegions), photos::bareDetect(photos::toGray(rgb)));
  ofxCvSearchArea corner{0, 0, 90, 90, 24, 24, 90, 90};
  EXPECT_EQ(finder.findHaarObjects(photos::rgbImage(rgb), corner), 0);
}

// Several areas at once (the image made gray, equalised and scaled once)
// find, area by area, exactly what each area finds searched alone, from a
// colour image or its gray picture alike; overlapping areas each list the
// face they hold, and the whole image among them is the cascade's own search.
TEST(HaarFinder, SeveralAreasAtOnceFindWhatEachFindsAlone) {
  const cv::Mat rgb = photos::loadRgb("messi.png");
  const ofImage colour = photos::rgbImage(rgb);
  ofImage gray;
  const cv::Mat grayPixels = photos::toGray(rgb);
  gray.setFromPixels(grayPixels.data, grayPixels.cols, grayPixels.rows, OF_IMAGE_GRAYSCALE);
  const std::vector<cv::Rect> faces = photos::bareDetect(grayPixels);
  ASSERT_GE(faces.size(), 2u);
  std::vector<ofxCvSearchArea> areas;
  for (const cv::Rect& face : faces) {
    const int side = face.width;
    ofxCvSearchArea area;
    area.x = std::max(0, face.x - side);
    area.y = std::max(0, face.y - side);
    area.width = std::min(320, face.x + 2 * side) - area.x;
    area.height = std::min(240, face.y + 2 * side) - area.y;
    area.minWidth = area.minHeight = side / 2;
    area.maxWidth = area.maxHeight = side * 2;
    areas.push_back(area);
  }
  areas.push_back(areas.front());  // the same face twice
  areas.push_back({0, 0, 320, 240, 0, 0, 0, 0});
  areas.push_back({0, 0, 60, 60, 24, 24, 60, 60});  // nothing there

  std::vector<std::vector<cv::Rect>> alone;
  for (const ofxCvSearchArea& area : areas) {
    ofxCvHaarFinder finder = loadedFinder();
    finder.findHaarObjects(colour, area);
    alone.push_back(sortedBoxes(finder.foundRegions));
    EXPECT_TRUE(finder.getFoundAreaIndices().empty()) << "the one-area form tells no areas";
  }
  for (const ofImage* input : {&colour, static_cast<const ofImage*>(&gray)}) {
    ofxCvHaarFinder finder = loadedFinder();
    const int found = finder.findHaarObjects(*input, areas);
    EXPECT_EQ(finder.lastFailure().why(), "");
    ASSERT_EQ(static_cast<size_t>(found), finder.foundRegions.size());
    ASSERT_EQ(finder.getFoundAreaIndices().size(), finder.foundRegions.size());
    std::vector<std::vector<ofxCvRegion>> byArea(areas.size());
    int previous = 0;
    for (size_t i = 0; i < finder.foundRegions.size(); ++i) {
      const int area = finder.getFoundAreaIndices()[i];
      EXPECT_GE(area, previous) << "area by area, in order";
      previous = area;
      byArea[static_cast<size_t>(area)].push_back(finder.foundRegions[i]);
    }
    for (size_t a = 0; a < areas.size(); ++a) {
      EXPECT_EQ(sortedBoxes(byArea[a]), alone[a]) << "area " << a << (input == &gray ? " of the gray picture" : "");
    }
  }
  EXPECT_EQ(alone[areas.size() - 2], sorted(faces)) << "the whole image";
  EXPECT_TRUE(alone.back().empty());
}

// A classifier loaded and checked elsewhere is taken over without a word, and
// copies load it again from the path it came from.
TEST(HaarFinder, AnAdoptedClassifierIsQuietAndCopied) {
  const std::string path = testsupport::cascadePath();
  ofxCvHaarFinder finder;
  EXPECT_EQ("", stdoutOf([&] { finder.setClassifier(ofxCvLoadCheckedCascade(path).classifier, path); }));
  ASSERT_TRUE(finder.isClassifierLoaded());
  EXPECT_EQ(path, finder.getClassifierPath());
  const ofImage astronaut = photos::rgbImage(photos::loadRgb("astronaut.png"));
  EXPECT_EQ(1, finder.findHaarObjects(astronaut));
  const ofxCvHaarFinder copy(finder);
  EXPECT_TRUE(copy.isClassifierLoaded());
}

TEST(HaarFinder, EmptyOrOutsideRegionsFindNothing) {
  const ofxCvGrayscaleImage input = photos::cvGrayImage(photos::toGray(photos::loadRgb("astronaut.png")));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const ofRectangle regions[] = {
      {0, 0, 0, 0},          {50, 50, 0, 100},     {50, 50, 100, -20},
      {400, 300, 100, 100},  // clamped to the last pixel
      {-1e30f, 1e30f, 5, 5}, {nan, nan, nan, nan}, {1e30f, -1e30f, 1e30f, 1e30f},
  };
  for (const ofRectangle& region : regions) {
    SCOPED_TRACE(testing::Message() << region.x << " " << region.y << " " << region.width << " "
                                    << region.height);
    ofxCvHaarFinder finder = loadedFinder();
    finder.foundRegions.push_back(someRegion());
    std::string printed = stdoutOf([&] { EXPECT_EQ(0, finder.findHaarObjects(input, region)); });
    EXPECT_TRUE(finder.foundRegions.empty());
    EXPECT_EQ("", printed);
  }
  // The same through the integer form, at the limits of int.
  ofxCvHaarFinder finder = loadedFinder();
  EXPECT_EQ(0, finder.findHaarObjects(input, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN));
  EXPECT_EQ(0, finder.findHaarObjects(input, INT32_MIN, INT32_MIN, 0, INT32_MAX));
}

// ---------------------------------------------------------------------------
// The work image.

TEST(HaarFinder, WorkImageFollowsTheInput) {
  const cv::Mat astronaut = photos::toGray(photos::loadRgb("astronaut.png"));
  const cv::Mat coffee = photos::toGray(photos::loadRgb("coffee_noface.png"));
  ofxCvHaarFinder finder = loadedFinder();
  EXPECT_EQ(0, finder.getWorkWidth());
  EXPECT_EQ(0, finder.getWorkHeight());

  // Same size: the buffer is reused and holds the second input's pixels,
  // whatever region the first detection used.
  finder.findHaarObjects(photos::cvGrayImage(astronaut), 0, 0, 100, 100);
  const unsigned char* buffer = finder.getWorkImage().getPixels();
  finder.findHaarObjects(photos::cvGrayImage(coffee));
  EXPECT_EQ(buffer, finder.getWorkImage().getPixels());
  cv::Mat equalizedCoffee;
  cv::equalizeHist(coffee, equalizedCoffee);
  EXPECT_TRUE(samePixels(equalizedCoffee, pixelsOf(finder.getWorkImage())));

  // A 640 x 480 frame after 320 x 240 ones: reallocated, and detection runs.
  cv::Mat large;
  cv::resize(astronaut, large, cv::Size(640, 480), 0, 0, cv::INTER_LINEAR);
  const std::vector<cv::Rect> expected = photos::bareDetect(large);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(static_cast<int>(expected.size()), finder.findHaarObjects(photos::grayImage(large)));
  EXPECT_EQ(expected, sortedBoxes(finder.foundRegions));
  EXPECT_EQ(640, finder.getWorkWidth());
  EXPECT_EQ(480, finder.getWorkHeight());
}

// ---------------------------------------------------------------------------
// Loading the classifier.

// The failure line shows where the data-folder rule looked first: the
// working directory's data/, whether or not it exists (the folders looked at
// after it, beside the executable and the installed one, have none of these).
TEST(HaarFinder, LoadFailureNamesTheResolvedPath) {
  char emptyFolder[] = "/tmp/finder-empty-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(emptyFolder));
  const std::string buildFolder = std::filesystem::current_path();
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {buildFolder, "missing.xml", "data/missing.xml"},
      {buildFolder, "sub/missing.xml", "data/sub/missing.xml"},
      {buildFolder, "data/missing.xml", "data/missing.xml"},
      {buildFolder, "/nonexistent/missing.xml", "/nonexistent/missing.xml"},
      {buildFolder, "C:missing.xml", "C:missing.xml"},
      {buildFolder, "", "data/"},  // the folder itself
      {emptyFolder, "missing.xml", "data/missing.xml"},
      {emptyFolder, "data/missing.xml", "data/missing.xml"},
      {emptyFolder, "/nonexistent/missing.xml", "/nonexistent/missing.xml"},
  };
  for (const auto& [folder, name, path] : cases) {
    std::filesystem::current_path(folder);
    ofxCvHaarFinder finder;
    expectLoadFailure(finder, name, path);
    EXPECT_EQ(name, finder.getClassifierFileName());
    EXPECT_EQ(0, finder.findHaarObjects(photos::rgbImage(photos::loadRgb("astronaut.png"))));
    EXPECT_TRUE(finder.foundRegions.empty());
  }
  std::filesystem::current_path(buildFolder);
  rmdir(emptyFolder);
}

TEST(HaarFinder, LoadsFromTheDataFolderOrAPath) {
  for (const std::string& name :
       {std::string(kCascade), std::string("data/") + kCascade, testsupport::cascadePath()}) {
    ofxCvHaarFinder finder;
    EXPECT_EQ("", stdoutOf([&] { EXPECT_TRUE(finder.loadClassifier(name)); })) << name;
    EXPECT_TRUE(finder.isClassifierLoaded()) << name;
    EXPECT_EQ(1, finder.findHaarObjects(photos::rgbImage(photos::loadRgb("astronaut.png"))));
  }
}

// Files that exist but hold no usable cascade: OpenCV returns false or throws
// on them; the finder prints its line and goes on without a classifier.
TEST(HaarFinder, BadCascadeFilesLeaveNoClassifier) {
  char folderTemplate[] = "/tmp/finder-cascades-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(folderTemplate));
  const std::string folder = folderTemplate;

  std::ifstream realFile(testsupport::cascadePath(), std::ios::binary);
  const std::string real((std::istreambuf_iterator<char>(realFile)), {});
  ASSERT_GT(real.size(), 1000u);

  std::vector<std::string> files;
  const auto write = [&](const std::string& name, const std::string& content) {
    files.push_back(folder + "/" + name);
    std::ofstream(files.back(), std::ios::binary) << content;
  };
  write("empty.xml", "");
  write("truncated.xml", real.substr(0, real.size() / 2));
  write("cut-short.xml", real.substr(0, real.size() - 40));
  write("garbage.xml", std::string("\x89\x01\xff\xfe garbage \0\x7f", 16));
  write("plain-text.xml", "not a cascade at all\n");
  {
    files.push_back(folder + "/matrix.xml");
    cv::FileStorage storage(files.back(), cv::FileStorage::WRITE);
    storage << "matrix" << cv::Mat::eye(3, 3, CV_8U);
  }

  const ofImage astronaut = photos::rgbImage(photos::loadRgb("astronaut.png"));
  for (const std::string& file : files) {
    ofxCvHaarFinder finder = loadedFinder();
    ASSERT_EQ(1, finder.findHaarObjects(astronaut));
    const std::vector<ofxCvRegion> before = finder.foundRegions;

    expectLoadFailure(finder, file, file);

    // A failed reload released the old classifier; the last records stay.
    EXPECT_EQ("", stdoutOf([&] { EXPECT_EQ(0, finder.findHaarObjects(astronaut)); }));
    expectSameRegions(before, finder.foundRegions);
  }
  for (const std::string& file : files) unlink(file.c_str());
  rmdir(folder.c_str());
}

// Cascades that OpenCV itself loads without complaint and then crashes on,
// while parsing or in every later detection: each is one small edit of a real
// cascade. The finder refuses them with its load-failure line.
TEST(HaarFinder, DamagedCascadesThatWouldCrashOpenCvAreRefused) {
  char folderTemplate[] = "/tmp/finder-damaged-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(folderTemplate));
  const std::string folder = folderTemplate;
  const auto readFile = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  const std::string current = readFile(testsupport::cascadePath());
  const std::string older = readFile(kOldFormatCascade);
  ASSERT_GT(older.size(), 1000u) << "opencv-data's older-layout cascade";

  const struct {
    const char* name;
    const std::string* base;
    std::string from, to;
  } edits[] = {
      {"cut just after an attribute's =", &current, "", ""},
      {"NUL bytes where an attribute's value starts", &current, "<cascade type_id=\"",
       std::string("<cascade type_id=\0\0\0\0\"", 22)},
      {"feature index past the features", &current, "0 -1 0 -3.1511999666690826e-02", "0 -1 9999 -3.1511999666690826e-02"},
      {"child index past the tree", &current, "0 -1 0 -3.1511999666690826e-02", "3 -1 0 -3.1511999666690826e-02"},
      {"a leaf value missing", &current, "2.0875380039215088e+00 -2.2172100543975830e+00", "2.0875380039215088e+00"},
      {"a word among the numbers", &current, "0 -1 0 -3.1511999666690826e-02", "0 -1 zero -3.1511999666690826e-02"},
      {"rectangle outside the window", &current, "6 4 12 9 -1.", "16 4 12 9 -1."},
      {"four rectangles in a feature", &current, "6 7 12 3 3.</_></rects>", "6 7 12 3 3.</_><_>0 0 1 1 1.</_><_>0 0 1 1 1.</_></rects>"},
      {"older layout: a node pointing back at itself", &older, "<left_val>-9.5547717809677124e-001</left_val>", "<left_node>0</left_node>"},
  };
  const ofImage astronaut = photos::rgbImage(photos::loadRgb("astronaut.png"));
  for (const auto& edit : edits) {
    SCOPED_TRACE(edit.name);
    std::string content = *edit.base;
    if (edit.from.empty()) {
      content = content.substr(0, content.find("<cascade type_id=") + 17);
    } else {
      const size_t at = content.find(edit.from);
      ASSERT_NE(at, std::string::npos);
      content.replace(at, edit.from.size(), edit.to);
    }
    const std::string file = folder + "/damaged.xml";
    std::ofstream(file, std::ios::binary) << content;
    ofxCvHaarFinder finder;
    expectLoadFailure(finder, file, file);
    EXPECT_EQ(0, finder.findHaarObjects(astronaut));
    unlink(file.c_str());
  }
  rmdir(folder.c_str());
}

// The older layout, which OpenCV still reads, passes the same checks and
// gives the classifier OpenCV's own loader builds from it: on a drawn licence
// plate, both see the same candidates (every one, with no neighbours needed:
// the photographs hold no plate and the drawing only a weak one).
TEST(HaarFinder, LoadsACascadeInTheOlderLayout) {
  ofxCvHaarFinder finder;
  EXPECT_EQ("", stdoutOf([&] { EXPECT_TRUE(finder.loadClassifier(kOldFormatCascade)); }));
  ASSERT_TRUE(finder.isClassifierLoaded());

  cv::Mat plate(240, 320, CV_8UC1, cv::Scalar(90));
  const cv::Rect border(40, 100, 152, 38);
  cv::rectangle(plate, border, cv::Scalar(255), cv::FILLED);
  cv::rectangle(plate, border, cv::Scalar(0), 2);
  cv::putText(plate, "A123BC", {50, 130}, cv::FONT_HERSHEY_SIMPLEX, 1.0, cv::Scalar(0), 1);

  finder.setMinNeighbors(0);
  finder.findHaarObjects(photos::cvGrayImage(plate));
  cv::CascadeClassifier opencvs(kOldFormatCascade);
  cv::Mat equalized;
  cv::equalizeHist(plate, equalized);
  std::vector<cv::Rect> expected;
  opencvs.detectMultiScale(equalized, expected, static_cast<double>(1.08f), 0);
  ASSERT_FALSE(expected.empty()) << "the drawing no longer looks like a plate to OpenCV";
  EXPECT_EQ(sorted(expected), sortedBoxes(finder.foundRegions));
}

TEST(HaarFinder, WithoutClassifierNothingRunsOrChanges) {
  const cv::Mat rgb = photos::loadRgb("astronaut.png");
  const ofImage image = photos::rgbImage(rgb);
  const ofxCvGrayscaleImage gray = photos::cvGrayImage(photos::toGray(rgb));
  ofxCvHaarFinder finder;
  finder.foundRegions.push_back(someRegion());
  const std::string printed = stdoutOf([&] {
    EXPECT_EQ(0, finder.findHaarObjects(image));
    EXPECT_EQ(0, finder.findHaarObjects(gray));
    EXPECT_EQ(0, finder.findHaarObjects(gray, ofRectangle(0, 0, 100, 100)));
    EXPECT_EQ(0, finder.findHaarObjects(gray, 0, 0, 100, 100));
    EXPECT_EQ(0, finder.findHaarObjects(ofImage()));
  });
  EXPECT_EQ("", printed);
  EXPECT_EQ("", finder.lastFailure().why()) << "nothing ran, so nothing went wrong";
  expectSameRegions({someRegion()}, finder.foundRegions);
  EXPECT_EQ(0, finder.getWorkWidth());
}

// ---------------------------------------------------------------------------
// Failures during a detection.

TEST(HaarFinder, ImageWithAlphaIsRefused) {
  const cv::Mat rgb = photos::loadRgb("coffee_noface.png");
  cv::Mat rgba;
  cv::cvtColor(rgb, rgba, cv::COLOR_RGB2RGBA);
  ofImage withAlpha;
  withAlpha.setFromPixels(rgba.data, rgba.cols, rgba.rows, OF_IMAGE_COLOR_ALPHA);

  ofxCvHaarFinder finder = loadedFinder();
  ASSERT_EQ(1, finder.findHaarObjects(photos::rgbImage(photos::loadRgb("astronaut.png"))));
  const std::vector<ofxCvRegion> regions = finder.foundRegions;
  const cv::Mat work = pixelsOf(finder.getWorkImage());

  EXPECT_EQ(std::string("OF_ERROR: ") + kAlphaLine + "\n",
            stdoutOf([&] { EXPECT_EQ(0, finder.findHaarObjects(withAlpha)); }));
  EXPECT_EQ("", finder.lastFailure().why()) << "told once, by the finder itself";
  expectSameRegions(regions, finder.foundRegions);
  EXPECT_TRUE(samePixels(work, pixelsOf(finder.getWorkImage())));
}

// OpenCV errors and inputs it cannot work on end the detection with 0, no
// records and one line saying why; the finder works on afterwards.
TEST(HaarFinder, DetectionErrorsAreReportedNotThrown) {
  const ofImage astronaut = photos::rgbImage(photos::loadRgb("astronaut.png"));
  struct Case {
    const char* name;
    std::function<int(ofxCvHaarFinder&)> detect;
    const char* lineStart;
  };
  const Case cases[] = {
      {"ofImage without pixels", [](ofxCvHaarFinder& f) { return f.findHaarObjects(ofImage()); },
       "ofxCvHaarFinder::findHaarObjects: the image has no pixels"},
      {"gray image without pixels",
       [](ofxCvHaarFinder& f) { return f.findHaarObjects(ofxCvGrayscaleImage(), 0, 0, 10, 10); },
       "ofxCvHaarFinder::findHaarObjects: the image has no pixels"},
      {"scale factor 1",
       [&](ofxCvHaarFinder& f) {
         f.setScaleFactor(1.0f);
         return f.findHaarObjects(astronaut);
       },
       "ofxCvHaarFinder::findHaarObjects: (-215:Assertion failed) scaleFactor > 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ofxCvHaarFinder finder = loadedFinder();
    ASSERT_EQ(1, finder.findHaarObjects(astronaut));
    EXPECT_EQ("", stdoutOf([&] { EXPECT_EQ(0, c.detect(finder)); }));
    const std::string why = finder.lastFailure().why();
    EXPECT_EQ(0u, why.find(c.lineStart)) << why;
    EXPECT_EQ(std::string::npos, why.find('\n')) << "one line: " << why;
    EXPECT_TRUE(finder.foundRegions.empty());
    finder.setScaleFactor(1.08f);
    EXPECT_EQ(1, finder.findHaarObjects(astronaut));
    EXPECT_EQ("", finder.lastFailure().why()) << "a detection that runs clears it";
  }
}

// ---------------------------------------------------------------------------
// Copies.

TEST(HaarFinder, CopiesLoadTheirOwnClassifier) {
  const ofImage messi = photos::rgbImage(photos::loadRgb("messi.png"));
  auto source = std::make_unique<ofxCvHaarFinder>(loadedFinder());
  source->setScaleFactor(1.1f);
  source->setMinNeighbors(3);
  const int sourceCount = source->findHaarObjects(messi);
  const std::vector<cv::Rect> sourceBoxes = sortedBoxes(source->foundRegions);

  ofxCvHaarFinder constructed(*source);
  ofxCvHaarFinder assigned = loadedFinder();
  assigned.findHaarObjects(messi);
  ASSERT_FALSE(assigned.foundRegions.empty());
  assigned = *source;

  // The source goes, and its classifier with it.
  source.reset();
  for (ofxCvHaarFinder* copy : {&constructed, &assigned}) {
    EXPECT_TRUE(copy->foundRegions.empty());
    EXPECT_EQ(0, copy->getWorkWidth());
    EXPECT_EQ(1.1f, copy->getScaleFactor());
    EXPECT_EQ(3, copy->getMinNeighbors());
    EXPECT_EQ(kCascade, copy->getClassifierFileName());
    ASSERT_TRUE(copy->isClassifierLoaded());
    EXPECT_EQ(sourceCount, copy->findHaarObjects(messi));
    EXPECT_EQ(sourceBoxes, sortedBoxes(copy->foundRegions));
  }
}

TEST(HaarFinder, CopiesOfFindersWithoutClassifier) {
  ofxCvHaarFinder failed;
  expectLoadFailure(failed, "missing.xml", "data/missing.xml");
  // The copy tries the same file again, and fails the same way, saying so.
  EXPECT_EQ("Could not load Haar cascade: data/missing.xml\n", stdoutOf([&] {
              const ofxCvHaarFinder copy(failed);
              EXPECT_FALSE(copy.isClassifierLoaded());
              EXPECT_EQ("data/missing.xml", copy.getClassifierPath());
            }));

  // One that was never given a file has nothing to load.
  const ofxCvHaarFinder fresh;
  ofxCvHaarFinder assigned = loadedFinder();
  EXPECT_EQ("", stdoutOf([&] {
              ofxCvHaarFinder copy(fresh);
              EXPECT_FALSE(copy.isClassifierLoaded());
              assigned = fresh;
            }));
  EXPECT_FALSE(assigned.isClassifierLoaded());
  EXPECT_EQ("", assigned.getClassifierFileName());
}

}  // namespace
