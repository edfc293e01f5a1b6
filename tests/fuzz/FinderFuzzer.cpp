// libFuzzer target: ofxCvHaarFinder::findHaarObjects, every form.
//
// Each input is one to three detections (one form searches an area of an RGB
// picture at sizes from the input: see detectInArea), each on an image whose size (up to
// 96 x 96, or none at all), type (grey, RGB or RGBA ofImage; grey
// ofxCvGrayscaleImage) and pixels (input bytes, a face photograph scaled and
// disturbed, flat or a ramp) come from the input, over regions inside,
// across and outside the image (integers, or floats of any bit pattern), with
// minimum sizes from the input. The finder with the real cascade is loaded
// once; a second finder never gets one. What must hold:
//   - no crash and no sanitizer report;
//   - nothing is printed but the finder's own RGBA line: anything else it
//     answers, and its caller says what matters;
//   - no classifier: 0, no error, foundRegions as it was;
//   - RGBA: 0, the one "OF_ERROR: ... doesn't support OF_IMAGE_RGBA" line
//     logged and no error left to tell, foundRegions and the work image as
//     they were;
//   - an image without pixels: 0, lastFailure().why() saying so, foundRegions empty;
//   - otherwise no error; the result is foundRegions.size(); the work
//     image is the input in grey with the clamped region equalised; every
//     record lies inside that region and is consistent in itself.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "Paths.h"
#include "StdoutCapture.h"
#include "ofImage.h"
#include "ofxCvHaarFinder.h"

namespace {

const char* const kAlphaLine = "ofxCvHaarFinder::findHaarObjects doesn't support OF_IMAGE_RGBA ofImage";
const char* const kNoPixelsLine = "ofxCvHaarFinder::findHaarObjects: the image has no pixels";
constexpr int kMaxSide = 96;

// What the current detection was asked, for the report of a failure.
std::string context;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "finder fuzzer: %s\n  %s\n", what, context.c_str());
  std::abort();
}

void require(bool condition, const char* what) {
  if (!condition) fail(what);
}

struct Fixtures {
  ofxCvHaarFinder loaded;
  ofxCvHaarFinder empty;     // never given a classifier
  std::vector<cv::Mat> faces;  // RGB crops around a face, from the photographs
};

Fixtures* fixtures = nullptr;

// What the executions covered, printed when the fuzzer exits.
struct Counts {
  long perForm[7] = {};
  long alpha = 0, noClassifier = 0, noPixels = 0, ran = 0, emptyRegion = 0, withRecords = 0, records = 0;
};
Counts counts;

void printCounts() {
  std::fprintf(stderr,
               "fuzz_finder: detections by form (gray, RGB, RGBA ofImage; whole, ofRectangle, int "
               "region; area): %ld %ld %ld %ld %ld %ld %ld; RGBA %ld, no classifier %ld, no pixels %ld, ran %ld "
               "(empty region %ld, with records %ld, records %ld)\n",
               counts.perForm[0], counts.perForm[1], counts.perForm[2], counts.perForm[3],
               counts.perForm[4], counts.perForm[5], counts.perForm[6], counts.alpha, counts.noClassifier, counts.noPixels,
               counts.ran, counts.emptyRegion, counts.withRecords, counts.records);
}

cv::Mat faceCrop(const char* file, const cv::Rect& around) {
  cv::Mat bgr = cv::imread(testsupport::fixturePath(file), cv::IMREAD_COLOR);
  if (bgr.empty()) fail("a fixture photograph is missing");
  cv::Mat rgb;
  cv::cvtColor(bgr(around), rgb, cv::COLOR_BGR2RGB);
  return rgb;
}

// The picture: RGB, width x height, from the input.
cv::Mat makePicture(FuzzedDataProvider& input, int width, int height) {
  cv::Mat rgb(height, width, CV_8UC3, cv::Scalar::all(0));
  switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: {  // the input's own bytes, repeated as far as needed
      const std::vector<uint8_t> bytes = input.ConsumeBytes<uint8_t>(rgb.total() * 3);
      if (bytes.empty()) break;
      for (size_t i = 0; i < rgb.total() * 3; ++i) rgb.data[i] = bytes[i % bytes.size()];
      break;
    }
    case 1: {  // a real face, scaled to the size and disturbed by the input
      const cv::Mat& face =
          fixtures->faces[input.ConsumeIntegralInRange<size_t>(0, fixtures->faces.size() - 1)];
      cv::resize(face, rgb, rgb.size(), 0, 0, cv::INTER_AREA);
      const std::vector<uint8_t> noise = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 64));
      for (size_t i = 0; i < noise.size(); ++i) {
        rgb.data[(static_cast<size_t>(noise[i]) * 97 + i * 131) % (rgb.total() * 3)] ^= noise[i];
      }
      break;
    }
    case 2:
      rgb.setTo(cv::Scalar::all(input.ConsumeIntegral<uint8_t>()));
      break;
    default:
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          const uint8_t v = static_cast<uint8_t>(x * 255 / width ^ y * 255 / height);
          rgb.at<cv::Vec3b>(y, x) = cv::Vec3b(v, static_cast<uint8_t>(255 - v), static_cast<uint8_t>(v / 2));
        }
      }
      break;
  }
  return rgb;
}

ofImage kitImage(const cv::Mat& rgb, int type) {
  ofImage image;
  if (rgb.empty()) return image;
  cv::Mat pixels;
  switch (type) {
    case OF_IMAGE_GRAYSCALE: cv::cvtColor(rgb, pixels, cv::COLOR_RGB2GRAY); break;
    case OF_IMAGE_COLOR_ALPHA: cv::cvtColor(rgb, pixels, cv::COLOR_RGB2RGBA); break;
    default: pixels = rgb; break;
  }
  image.setFromPixels(pixels.data, rgb.cols, rgb.rows, type);
  return image;
}

// A coordinate: mostly near the image, sometimes anything an int can be.
int coordinate(FuzzedDataProvider& input) {
  return input.ConsumeBool() ? input.ConsumeIntegralInRange<int>(-2 * kMaxSide, 2 * kMaxSide)
                             : input.ConsumeIntegral<int>();
}

// A float for an ofRectangle field: near the image with a fraction, or any
// bit pattern at all (NaN, infinities, denormals, huge values).
float floatCoordinate(FuzzedDataProvider& input) {
  if (input.ConsumeBool()) {
    return static_cast<float>(input.ConsumeIntegralInRange<int>(-2 * kMaxSide * 8, 2 * kMaxSide * 8)) / 8.0f;
  }
  const uint32_t bits = input.ConsumeIntegral<uint32_t>();
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

int minimumSize(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
    case 1: return 0;
    case 2: return input.ConsumeIntegralInRange<int>(-8, kMaxSide + 8);
    default: return input.ConsumeIntegral<int>();
  }
}

// The region as documented for the integer form: x into [0, w - 1], y into
// [0, h - 1], then the size into what is left, computed in floats.
cv::Rect clampedRegion(int x, int y, int width, int height, int imageWidth, int imageHeight) {
  const auto clamp = [](float v, float low, float high) { return std::min(std::max(v, low), high); };
  const float cx = clamp(static_cast<float>(x), 0, static_cast<float>(imageWidth - 1));
  const float cy = clamp(static_cast<float>(y), 0, static_cast<float>(imageHeight - 1));
  const float cw = clamp(static_cast<float>(width), 0, static_cast<float>(imageWidth) - cx);
  const float ch = clamp(static_cast<float>(height), 0, static_cast<float>(imageHeight) - cy);
  return cv::Rect(static_cast<int>(cx), static_cast<int>(cy), static_cast<int>(cw), static_cast<int>(ch));
}

bool exactInt(float value) { return std::isfinite(value) && std::fabs(value) < 1e9f; }

bool samePixels(const cv::Mat& a, const cv::Mat& b) {
  return a.size() == b.size() && a.type() == b.type() && (a.empty() || cv::countNonZero(a != b) == 0);
}

bool sameRegions(const std::vector<ofxCvRegion>& a, const std::vector<ofxCvRegion>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].boundingBox != b[i].boundingBox || !(a[i].center == b[i].center) ||
        a[i].outlinePoints != b[i].outlinePoints || a[i].regionArea != b[i].regionArea) {
      return false;
    }
  }
  return true;
}

void checkRecords(const ofxCvHaarFinder& finder, const cv::Rect& region, int minWidth, int minHeight) {
  for (const ofxCvRegion& record : finder.foundRegions) {
    const ofRectangle& box = record.boundingBox;
    require(box.width > 0 && box.height > 0, "empty bounding box");
    require(box.x >= region.x && box.y >= region.y &&
                box.x + box.width <= static_cast<float>(region.x + region.width) &&
                box.y + box.height <= static_cast<float>(region.y + region.height),
            "bounding box outside the searched region");
    require(box.width >= static_cast<float>(minWidth) && box.height >= static_cast<float>(minHeight),
            "bounding box below the minimum size");
    require(record.regionArea == box.width * box.height, "area is not width x height");
    require(record.outlineLength == 2 * box.width + 2 * box.height, "outline length is wrong");
    require(!record.isHole, "a detection marked as a hole");
    const float left = box.x - static_cast<float>(region.x);
    const float top = box.y - static_cast<float>(region.y);
    require(record.center == ofPoint(left + box.width / 2, top + box.height / 2, 0), "centre is wrong");
    const std::vector<ofPoint> corners = {ofPoint(left, top, 0), ofPoint(left + box.width, top, 0),
                                          ofPoint(left + box.width, top + box.height, 0),
                                          ofPoint(left, top + box.height, 0)};
    require(record.outlinePoints == corners && record.outlinePointCount == 4, "outline is wrong");
  }
}

std::string sizes(int minWidth, int minHeight) {
  return ", minimum " + std::to_string(minWidth) + " x " + std::to_string(minHeight);
}

// A detection in an area of an RGB picture: an area and sizes anywhere ints
// reach. Nothing printed, no error (with pixels and a classifier), the whole
// picture equalised, every record inside the picture and within the sizes.
void detectInArea(ofxCvHaarFinder& finder, FuzzedDataProvider& input, const cv::Mat& rgb, const cv::Mat& gray,
                  StdoutCapture& capture) {
  ofxCvSearchArea area;
  area.x = coordinate(input);
  area.y = coordinate(input);
  area.width = coordinate(input);
  area.height = coordinate(input);
  area.minWidth = minimumSize(input);
  area.minHeight = minimumSize(input);
  area.maxWidth = minimumSize(input);
  area.maxHeight = minimumSize(input);
  context = "area (" + std::to_string(area.x) + ", " + std::to_string(area.y) + ", " + std::to_string(area.width) +
            ", " + std::to_string(area.height) + ")" + sizes(area.minWidth, area.minHeight) + ", largest " +
            std::to_string(area.maxWidth) + " x " + std::to_string(area.maxHeight) + " in " +
            std::to_string(rgb.cols) + " x " + std::to_string(rgb.rows);
  const int found = finder.findHaarObjects(kitImage(rgb, OF_IMAGE_COLOR), area);
  const std::string printed = capture.finish();
  ++counts.perForm[6];
  if (!printed.empty()) fail("an area detection printed something");
  if (!finder.isClassifierLoaded()) {
    require(found == 0 && finder.lastFailure().why().empty(), "an area detection without a classifier found something");
    return;
  }
  if (rgb.empty()) {
    require(found == 0 && finder.foundRegions.empty() && finder.lastFailure().why() == kNoPixelsLine,
            "an area detection without pixels found something or did not say so");
    return;
  }
  require(finder.lastFailure().why().empty(), "an area detection failed");
  require(static_cast<size_t>(found) == finder.foundRegions.size(), "result is not the number of records");
  for (const ofxCvRegion& record : finder.foundRegions) {
    const ofRectangle& box = record.boundingBox;
    require(box.width > 0 && box.height > 0 && box.x >= 0 && box.y >= 0 &&
                box.x + box.width <= static_cast<float>(rgb.cols) && box.y + box.height <= static_cast<float>(rgb.rows),
            "an area's record lies outside the picture");
    require(box.width >= static_cast<float>(area.minWidth) && box.height >= static_cast<float>(area.minHeight),
            "an area's record below its smallest size");
    require((area.maxWidth <= 0 || box.width <= static_cast<float>(area.maxWidth)) &&
                (area.maxHeight <= 0 || box.height <= static_cast<float>(area.maxHeight)),
            "an area's record above its largest size");
  }
  cv::Mat expected;
  cv::equalizeHist(gray, expected);
  require(samePixels(finder.getWorkImage().getCvImage(), expected), "the work image is not the picture equalised");
  ++counts.ran;
  if (found > 0) ++counts.withRecords;
  counts.records += found;
}

// One detection, described by the input, and its checks.
void detectOnce(FuzzedDataProvider& input) {
  // An input that has run out reads as zeros: that gives the loaded finder
  // and a 48 x 48 picture, not the rarer cases.
  ofxCvHaarFinder& finder = input.ConsumeIntegralInRange<int>(0, 7) == 7 ? fixtures->empty : fixtures->loaded;
  const int form = input.ConsumeIntegralInRange<int>(0, 6);
  // Side 0 now and then: an image without pixels.
  const int width = (input.ConsumeIntegralInRange<int>(0, kMaxSide) + kMaxSide / 2) % (kMaxSide + 1);
  const int height = (input.ConsumeIntegralInRange<int>(0, kMaxSide) + kMaxSide / 2) % (kMaxSide + 1);
  const bool hasPixels = width > 0 && height > 0;
  const cv::Mat rgb = hasPixels ? makePicture(input, width, height) : cv::Mat();
  cv::Mat gray;
  if (hasPixels) cv::cvtColor(rgb, gray, cv::COLOR_RGB2GRAY);

  const std::vector<ofxCvRegion> regionsBefore = finder.foundRegions;
  const cv::Mat workBefore = finder.getWorkImage().getCvImage().clone();
  const ofRectangle workRoiBefore = finder.getWorkImage().getROI();

  // The searched region as documented; float regions that do not truncate to
  // an int exactly only get the looser checks.
  cv::Rect region(0, 0, width, height);
  bool regionKnown = true;
  int minWidth = 0;
  int minHeight = 0;
  int found = 0;
  bool alpha = false;
  StdoutCapture capture;
  if (form == 6) {
    detectInArea(finder, input, rgb, gray, capture);
    return;
  }
  if (form <= 2) {
    const int type = form;  // OF_IMAGE_GRAYSCALE, OF_IMAGE_COLOR, OF_IMAGE_COLOR_ALPHA
    alpha = type == OF_IMAGE_COLOR_ALPHA;
    const ofImage image = hasPixels ? kitImage(rgb, type) : ofImage();
    if (!hasPixels && input.ConsumeBool()) {
      // An unallocated image of the type, as a caller might hold one.
      ofImage typed;
      typed.allocate(1, 1, type);
      typed.clear();
      minWidth = minimumSize(input);
      minHeight = minimumSize(input);
      context = "unallocated ofImage of type " + std::to_string(type) + sizes(minWidth, minHeight);
      found = finder.findHaarObjects(typed, minWidth, minHeight);
      alpha = alpha && typed.getType() == OF_IMAGE_COLOR_ALPHA;
    } else {
      if (!hasPixels) alpha = false;  // an unallocated ofImage reports OF_IMAGE_COLOR
      minWidth = minimumSize(input);
      minHeight = minimumSize(input);
      context = "ofImage of type " + std::to_string(type) + " " + std::to_string(width) + " x " +
                std::to_string(height) + sizes(minWidth, minHeight);
      found = finder.findHaarObjects(image, minWidth, minHeight);
    }
  } else {
    context = "ofxCvGrayscaleImage " + std::to_string(width) + " x " + std::to_string(height);
    ofxCvGrayscaleImage image;
    if (hasPixels) image.setFromPixels(gray.data, width, height);
    if (form == 3) {
      minWidth = minimumSize(input);
      minHeight = minimumSize(input);
      context += sizes(minWidth, minHeight);
      found = finder.findHaarObjects(image, minWidth, minHeight);
    } else if (form == 4) {
      const ofRectangle r(floatCoordinate(input), floatCoordinate(input), floatCoordinate(input),
                          floatCoordinate(input));
      minWidth = minimumSize(input);
      minHeight = minimumSize(input);
      char text[160];
      std::snprintf(text, sizeof text, ", ofRectangle (%.9g, %.9g, %.9g, %.9g)", static_cast<double>(r.x),
                    static_cast<double>(r.y), static_cast<double>(r.width), static_cast<double>(r.height));
      context += text + sizes(minWidth, minHeight);
      found = finder.findHaarObjects(image, r, minWidth, minHeight);
      regionKnown = exactInt(r.x) && exactInt(r.y) && exactInt(r.width) && exactInt(r.height);
      if (regionKnown && hasPixels) {
        region = clampedRegion(static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width),
                               static_cast<int>(r.height), width, height);
      }
    } else {
      const int x = coordinate(input);
      const int y = coordinate(input);
      const int w = coordinate(input);
      const int h = coordinate(input);
      minWidth = minimumSize(input);
      minHeight = minimumSize(input);
      context += ", region (" + std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(w) +
                 ", " + std::to_string(h) + ")" + sizes(minWidth, minHeight);
      found = finder.findHaarObjects(image, x, y, w, h, minWidth, minHeight);
      if (hasPixels) region = clampedRegion(x, y, w, h, width, height);
    }
  }
  const std::string printed = capture.finish();
  ++counts.perForm[form];
  // The finder's own line for an image with alpha, when a detection ran at all.
  const bool toldAlpha = printed == std::string("OF_ERROR: ") + kAlphaLine + "\n";
  if (!printed.empty() && !(alpha && toldAlpha)) {
    std::fprintf(stderr, "printed: %s", printed.c_str());
    fail("a detection printed something");
  }
  const std::string& why = finder.lastFailure().why();

  if (alpha) {
    ++counts.alpha;
    require(found == 0, "RGBA gave a result");
    require(toldAlpha, "RGBA did not say why it was refused");
    require(why.empty(), "RGBA was told and also left as an error");
    require(sameRegions(finder.foundRegions, regionsBefore), "RGBA changed foundRegions");
    require(samePixels(finder.getWorkImage().getCvImage(), workBefore) &&
                finder.getWorkImage().getROI() == workRoiBefore,
            "RGBA changed the work image");
    return;
  }
  if (!finder.isClassifierLoaded()) {
    ++counts.noClassifier;
    require(found == 0, "no classifier, yet a result");
    require(why.empty(), "no classifier, yet an error");
    require(sameRegions(finder.foundRegions, regionsBefore), "no classifier, yet foundRegions changed");
    return;
  }
  if (!hasPixels) {
    ++counts.noPixels;
    require(found == 0 && finder.foundRegions.empty(), "an image without pixels found something");
    require(why == kNoPixelsLine, "an image without pixels did not say so");
    return;
  }

  if (!why.empty()) {
    std::fprintf(stderr, "error: %s\n", why.c_str());
    fail("a detection failed");
  }
  require(found >= 0 && static_cast<size_t>(found) == finder.foundRegions.size(),
          "result is not the number of records");
  require(finder.getWorkWidth() == static_cast<float>(width) &&
              finder.getWorkHeight() == static_cast<float>(height),
          "work image size is not the input's");

  const ofxCvGrayscaleImage& work = finder.getWorkImage();
  const ofRectangle roi = work.getROI();
  char text[120];
  std::snprintf(text, sizeof text, "; searched (%g, %g, %g, %g), %d found", static_cast<double>(roi.x),
                static_cast<double>(roi.y), static_cast<double>(roi.width), static_cast<double>(roi.height),
                found);
  context += text;
  const cv::Rect searched(static_cast<int>(roi.x), static_cast<int>(roi.y), static_cast<int>(roi.width),
                          static_cast<int>(roi.height));
  require(searched.x >= 0 && searched.y >= 0 && searched.width >= 0 && searched.height >= 0 &&
              searched.x + searched.width <= width && searched.y + searched.height <= height,
          "searched region outside the image");
  if (regionKnown) require(searched == region, "searched region is not the clamped region");
  if (searched.empty()) require(found == 0, "an empty region found something");
  checkRecords(finder, searched, minWidth, minHeight);
  ++counts.ran;
  if (searched.empty()) ++counts.emptyRegion;
  if (found > 0) ++counts.withRecords;
  counts.records += found;

  // The work image: the input in grey, with the searched region equalised.
  cv::Mat expected = gray.clone();
  if (!searched.empty()) {
    cv::Mat part = expected(searched);
    cv::equalizeHist(gray(searched), part);
  }
  require(samePixels(work.getCvImage(), expected), "work image is not the input with its region equalised");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // One thread: OpenCV's parallel detection would only compete with other
  // jobs on the machine, and records come back in a fixed order.
  cv::setNumThreads(1);
  fixtures = new Fixtures;
  {
    StdoutCapture quiet;
    fixtures->loaded.loadClassifier(testsupport::cascadePath());
    if (!fixtures->loaded.isClassifierLoaded()) {
      quiet.finish();
      fail(("the real cascade does not load from " + testsupport::cascadePath()).c_str());
    }
  }
  fixtures->faces.push_back(faceCrop("astronaut.png", cv::Rect(70, 6, 182, 182)));
  fixtures->faces.push_back(faceCrop("basketball.png", cv::Rect(42, 33, 64, 64)));
  fixtures->faces.push_back(faceCrop("messi.png", cv::Rect(129, 58, 64, 64)));
  // Something to lose: the finder without a classifier must keep this.
  fixtures->empty.foundRegions.push_back(ofxCvRegionFromDetection(cv::Rect(1, 2, 30, 40), 3, 4));
  std::atexit(printCounts);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const int detections = input.ConsumeIntegralInRange<int>(1, 3);
  for (int i = 0; i < detections && input.remaining_bytes() > 0; ++i) detectOnce(input);
  return 0;
}
