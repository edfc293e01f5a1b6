#include "ofxCvHaarFinder.h"

#include <climits>
#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "ofDataPath.h"
#include "ofxCvCascadeCheck.h"
#include "ofxCvColorImage.h"

namespace {

// cv::Exception::what() spans lines and starts with OpenCV's source path; the
// part after "error: " ("(-215:Assertion failed) ... in function '...'") is
// what tells the user something.
std::string describe(const cv::Exception& e) {
  std::string text = e.what();
  const std::string marker = "error: ";
  const size_t start = text.find(marker);
  if (start != std::string::npos) text.erase(0, start + marker.size());
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

const char* const kDetectionErrorPrefix = "ofxCvHaarFinder::findHaarObjects: ";

// Toward zero like a cast, without the undefined behaviour of a cast for NaN
// or values beyond int.
int truncateToInt(float value) {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<float>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<float>(INT_MIN)) return INT_MIN;
  return static_cast<int>(value);
}

// OpenCV on one thread while it lives, then on as many as before.
class OneThread {
 public:
  OneThread() : threads_(cv::getNumThreads()) { cv::setNumThreads(1); }
  ~OneThread() { cv::setNumThreads(threads_); }
  OneThread(const OneThread&) = delete;
  OneThread& operator=(const OneThread&) = delete;

 private:
  const int threads_;
};

}  // namespace

ofxCvHaarFinder::ofxCvHaarFinder() = default;
ofxCvHaarFinder::~ofxCvHaarFinder() = default;
ofxCvHaarFinder::ofxCvHaarFinder(ofxCvHaarFinder&& other) = default;
ofxCvHaarFinder& ofxCvHaarFinder::operator=(ofxCvHaarFinder&& other) = default;

ofxCvHaarFinder::ofxCvHaarFinder(const ofxCvHaarFinder& other) { copySettingsAndLoad(other); }

ofxCvHaarFinder& ofxCvHaarFinder::operator=(const ofxCvHaarFinder& other) {
  if (this == &other) return *this;
  foundRegions.clear();
  workImage_.clear();
  classifier_.reset();
  classifierFileName_.clear();
  classifierPath_.clear();
  lastError_.clear();
  copySettingsAndLoad(other);
  return *this;
}

void ofxCvHaarFinder::copySettingsAndLoad(const ofxCvHaarFinder& other) {
  scaleFactor_ = other.scaleFactor_;
  minNeighbors_ = other.minNeighbors_;
  // A finder that was never given a file has nothing to reload; trying would
  // only print a failure for the bare data folder.
  if (!other.classifierFileName_.empty()) loadClassifier(other.classifierFileName_);
}

bool ofxCvHaarFinder::loadClassifier(const std::string& fileName) {
  classifier_.reset();
  classifierFileName_ = fileName;
  classifierPath_ = ofToDataPath(fileName);
  // Never OpenCV's own load: it logs a line of its own for a missing file,
  // and a damaged file can crash it.
  classifier_ = ofxCvLoadCheckedCascade(classifierPath_);
  return classifier_ != nullptr;
}

bool ofxCvHaarFinder::acceptsType(const ofImage& input) {
  const int type = input.getType();
  if (type == OF_IMAGE_GRAYSCALE || type == OF_IMAGE_COLOR) return true;
  lastError_ = "ofxCvHaarFinder::findHaarObjects doesn't support OF_IMAGE_RGBA ofImage";
  return false;
}

bool ofxCvHaarFinder::toGray(const ofImage& input, ofxCvGrayscaleImage& gray) {
  const int type = input.getType();
  // Left unallocated for an image without pixels, which the search reports.
  if (!input.isAllocated()) return true;
  try {
    gray.allocate(input.getWidth(), input.getHeight());
    if (type == OF_IMAGE_COLOR) {
      ofxCvColorImage color;
      color.allocate(input.getWidth(), input.getHeight());
      color.setFromPixels(input.getPixels(), color.getWidth(), color.getHeight());
      gray = color;
    } else {
      gray.setFromPixels(input.getPixels(), gray.getWidth(), gray.getHeight());
    }
    return true;
  } catch (const cv::Exception& e) {
    foundRegions.clear();
    lastError_ = kDetectionErrorPrefix + describe(e);
    return false;
  }
}

int ofxCvHaarFinder::findHaarObjects(const ofImage& input, int minWidth, int minHeight) {
  lastError_.clear();
  if (!acceptsType(input)) return 0;
  // Nothing would run: spare the conversion.
  if (!classifier_) return 0;
  ofxCvGrayscaleImage gray;
  if (!toGray(input, gray)) return 0;
  return findHaarObjects(gray, minWidth, minHeight);
}

int ofxCvHaarFinder::findHaarObjects(const ofImage& input, const ofxCvSearchArea& area) {
  lastError_.clear();
  if (!acceptsType(input)) return 0;
  if (!classifier_) return 0;
  ofxCvGrayscaleImage gray;
  if (!toGray(input, gray)) return 0;
  foundRegions.clear();
  if (!gray.isAllocated()) {
    lastError_ = std::string(kDetectionErrorPrefix) + "the image has no pixels";
    return 0;
  }
  try {
    workImage_ = gray;
    workImage_.resetROI();
    cv::Mat whole = workImage_.getCvImage();
    cv::equalizeHist(whole, whole);
    const cv::Rect image(0, 0, whole.cols, whole.rows);
    if (cv::Rect(area.x, area.y, area.width, area.height) == image) {
      // The whole image: the cascade's own search is the same, and faster.
      searchRegion(area);
      return static_cast<int>(foundRegions.size());
    }
    // Many small searches: OpenCV's threads would cost more in handing work
    // over than they save (twice the CPU time on a 32-pixel face's area).
    const OneThread oneThread;
    std::vector<cv::Rect> hits;
    const cv::Size window = classifier_->getOriginalWindowSize();
    const cv::Size largest(area.maxWidth > 0 ? area.maxWidth : whole.cols, area.maxHeight > 0 ? area.maxHeight : whole.rows);
    // The cascade's own scales: the window grown by the scale factor, as a
    // float, from 1 up to the largest size.
    for (double factor = 1;; factor *= static_cast<double>(scaleFactor_)) {
      // The image scaled down to less than a window ends it, whatever sizes
      // were asked.
      const int scaledWidth = cvRound(whole.cols / static_cast<float>(factor));
      const int scaledHeight = cvRound(whole.rows / static_cast<float>(factor));
      if (scaledWidth <= window.width || scaledHeight <= window.height) break;
      const cv::Size size(cvRound(window.width * factor), cvRound(window.height * factor));
      if (size.width > largest.width || size.height > largest.height) break;
      if (size.width < area.minWidth || size.height < area.minHeight) continue;
      collectWindowsAt(whole, factor, area, hits);
    }
    cv::groupRectangles(hits, minNeighbors_, 0.2);
    for (const cv::Rect& hit : hits) {
      if (hit.width < area.minWidth || hit.height < area.minHeight) continue;
      if (area.maxWidth > 0 && hit.width > area.maxWidth) continue;
      if (area.maxHeight > 0 && hit.height > area.maxHeight) continue;
      foundRegions.push_back(ofxCvRegionFromDetection(hit, 0, 0));
    }
    return static_cast<int>(foundRegions.size());
  } catch (const cv::Exception& e) {
    foundRegions.clear();
    lastError_ = kDetectionErrorPrefix + describe(e);
    return 0;
  }
}

int ofxCvHaarFinder::findHaarObjects(const ofxCvGrayscaleImage& input, int minWidth,
                                     int minHeight) {
  return findHaarObjects(input, 0, 0, input.getWidth(), input.getHeight(), minWidth, minHeight);
}

int ofxCvHaarFinder::findHaarObjects(const ofxCvGrayscaleImage& input, const ofRectangle& region,
                                     int minWidth, int minHeight) {
  return findHaarObjects(input, truncateToInt(region.x), truncateToInt(region.y),
                         truncateToInt(region.width), truncateToInt(region.height), minWidth,
                         minHeight);
}

int ofxCvHaarFinder::findHaarObjects(const ofxCvGrayscaleImage& input, int x, int y, int width,
                                     int height, int minWidth, int minHeight) {
  lastError_.clear();
  if (!classifier_) return 0;
  foundRegions.clear();
  if (!input.isAllocated()) {
    lastError_ = std::string(kDetectionErrorPrefix) + "the image has no pixels";
    return 0;
  }
  try {
    // The whole input, whatever region an earlier detection used; the work
    // image keeps its buffer while the size stays.
    workImage_ = input;
    workImage_.setROI(x, y, width, height);
    cv::Mat region = workImage_.getRoiImage();
    if (region.empty()) return 0;
    cv::equalizeHist(region, region);

    ofxCvSearchArea sizes;
    sizes.minWidth = minWidth;
    sizes.minHeight = minHeight;
    searchRegion(sizes);
    return static_cast<int>(foundRegions.size());
  } catch (const cv::Exception& e) {
    foundRegions.clear();
    lastError_ = kDetectionErrorPrefix + describe(e);
    return 0;
  }
}

void ofxCvHaarFinder::searchRegion(const ofxCvSearchArea& sizes) {
  const cv::Mat region = workImage_.getRoiImage();
  if (region.empty()) return;
  std::vector<cv::Rect> hits;
  // OpenCV 4 still accepts CASCADE_DO_CANNY_PRUNING but no longer acts on it
  // (same hits, same time with or without it); it is passed so that the
  // detector is asked for what this finder has always asked for.
  classifier_->detectMultiScale(region, hits, static_cast<double>(scaleFactor_), minNeighbors_,
                                cv::CASCADE_DO_CANNY_PRUNING, cv::Size(sizes.minWidth, sizes.minHeight),
                                cv::Size(std::max(0, sizes.maxWidth), std::max(0, sizes.maxHeight)));
  const ofRectangle corner = workImage_.getROI();
  for (const cv::Rect& hit : hits) {
    // OpenCV 4 can return smaller hits when the minimum nearly fills the
    // image (a 112-pixel face for a minimum height of 230 in 240 rows), and
    // grouping can make a hit larger than the largest searched.
    if (hit.width < sizes.minWidth || hit.height < sizes.minHeight) continue;
    if (sizes.maxWidth > 0 && hit.width > sizes.maxWidth) continue;
    if (sizes.maxHeight > 0 && hit.height > sizes.maxHeight) continue;
    foundRegions.push_back(ofxCvRegionFromDetection(hit, static_cast<int>(corner.x), static_cast<int>(corner.y)));
  }
}

void ofxCvHaarFinder::collectWindowsAt(const cv::Mat& image, double factor, const ofxCvSearchArea& area,
                                       std::vector<cv::Rect>& hits) const {
  // As the cascade scales the image for this factor, and steps its windows:
  // every second position below a factor of 2, every position above.
  const float scale = static_cast<float>(factor);
  const cv::Size window = classifier_->getOriginalWindowSize();
  const cv::Size scaledSize(cvRound(image.cols / scale), cvRound(image.rows / scale));
  cv::Mat scaled;
  cv::resize(image, scaled, scaledSize, 0, 0, cv::INTER_LINEAR_EXACT);
  const int step = factor > 2.0 ? 1 : 2;
  // The last position the whole-image search tries is below this.
  const int endX = scaledSize.width - window.width;
  const int endY = scaledSize.height - window.height;
  // The area in scaled pixels, clamped to the scaled image (in doubles: an
  // area may be given anywhere an int reaches), its corner on the step's grid.
  const auto toScaled = [&](double value, double limit, bool down) {
    const double scaledValue = down ? std::floor(value / scale / step) * step : std::ceil(value / scale) + 1;
    return static_cast<int>(std::min(std::max(scaledValue, 0.0), limit));
  };
  const int left = toScaled(area.x, scaledSize.width, true);
  const int top = toScaled(area.y, scaledSize.height, true);
  const int right = toScaled(static_cast<double>(area.x) + area.width, scaledSize.width, false);
  const int bottom = toScaled(static_cast<double>(area.y) + area.height, scaledSize.height, false);
  const cv::Size size(cvRound(window.width * factor), cvRound(window.height * factor));
  // The cascade steps a single-scale search by 2: at a step of 1, four
  // searches from the four corners of a 2 x 2 cell cover every position.
  const int offsets = step == 1 ? 2 : 1;
  for (int dy = 0; dy < offsets; ++dy) {
    for (int dx = 0; dx < offsets; ++dx) {
      const int x0 = left + dx;
      const int y0 = top + dy;
      if (right - x0 <= window.width || bottom - y0 <= window.height) continue;
      std::vector<cv::Rect> found;
      // One scale, no grouping: the raw hits.
      classifier_->detectMultiScale(scaled(cv::Rect(x0, y0, right - x0, bottom - y0)), found, 1.1, 0,
                                    cv::CASCADE_DO_CANNY_PRUNING, window, window);
      for (const cv::Rect& hit : found) {
        const int x = x0 + hit.x;
        const int y = y0 + hit.y;
        if (x >= endX || y >= endY) continue;
        hits.emplace_back(cvRound(static_cast<float>(x) * scale), cvRound(static_cast<float>(y) * scale), size.width,
                          size.height);
      }
    }
  }
}
