#include "ofxCvHaarFinder.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include "ofDataPath.h"
#include "ofLog.h"
#include "ofxCvCascadeCheck.h"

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

// What scaling the image for one size costs per scaled pixel, against trying
// one window position (measured on the fixtures' scenes: most windows are
// rejected at the cascade's first stages, and still cost fifty resized
// pixels).
constexpr double kResizeCostPerPixel = 0.02;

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
  lastFailure_ = ofFailure();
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
  classifier_ = ofxCvLoadCheckedCascade(classifierPath_).classifier;
  if (!classifier_) {
    // Straight to standard output, not the log: shown whatever the log level.
    std::printf("Could not load Haar cascade: %s\n", classifierPath_.c_str());
    std::fflush(stdout);
  }
  return classifier_ != nullptr;
}

void ofxCvHaarFinder::setClassifier(std::unique_ptr<cv::CascadeClassifier> classifier, const std::string& path) {
  classifier_ = std::move(classifier);
  classifierFileName_ = path;
  classifierPath_ = ofToDataPath(path);
}

template <typename Work>
int ofxCvHaarFinder::guarded(Work work) {
  try {
    return work();
  } catch (const cv::Exception& e) {
    return failed(describe(e));
  } catch (const std::bad_alloc&) {
    return failed("not enough memory");
  } catch (const std::exception& e) {
    // The detector's threads (TBB's) that cannot be started, say.
    return failed(e.what());
  }
}

int ofxCvHaarFinder::failed(const std::string& why) {
  foundRegions.clear();
  foundAreaIndices_.clear();
  lastFailure_ = ofFailure(kDetectionErrorPrefix + why);
  return 0;
}

bool ofxCvHaarFinder::acceptsType(const ofImage& input) const {
  const int type = input.getType();
  if (type == OF_IMAGE_GRAYSCALE || type == OF_IMAGE_COLOR) return true;
  ofLog(OF_LOG_ERROR, "ofxCvHaarFinder::findHaarObjects doesn't support OF_IMAGE_RGBA ofImage");
  return false;
}

void ofxCvHaarFinder::toWorkImage(const ofImage& input) {
  const int width = input.getWidth();
  const int height = input.getHeight();
  if (workImage_.getWidth() != width || workImage_.getHeight() != height) workImage_.allocate(width, height);
  workImage_.resetROI();
  if (input.getType() == OF_IMAGE_COLOR) {
    // Straight from the kit image's pixels (only read), red first.
    const cv::Mat rgb(height, width, CV_8UC3, const_cast<unsigned char*>(input.getPixels()));
    cv::Mat gray = workImage_.getCvImage();
    cv::cvtColor(rgb, gray, cv::COLOR_RGB2GRAY);
  } else {
    workImage_.setFromPixels(input.getPixels(), width, height);
  }
}

int ofxCvHaarFinder::findHaarObjects(const ofImage& input, int minWidth, int minHeight) {
  lastFailure_ = ofFailure();
  if (!acceptsType(input)) return 0;
  // Nothing would run: spare the conversion.
  if (!classifier_) return 0;
  foundRegions.clear();
  foundAreaIndices_.clear();
  if (!input.isAllocated()) return failed("the image has no pixels");
  return guarded([&] {
    toWorkImage(input);
    cv::Mat whole = workImage_.getCvImage();
    cv::equalizeHist(whole, whole);
    ofxCvSearchArea sizes;
    sizes.minWidth = minWidth;
    sizes.minHeight = minHeight;
    for (const cv::Rect& hit : searchRegion(whole, sizes)) foundRegions.push_back(ofxCvRegionFromDetection(hit, 0, 0));
    return static_cast<int>(foundRegions.size());
  });
}

int ofxCvHaarFinder::findHaarObjects(const ofImage& input, const ofxCvSearchArea& area) {
  const int found = findHaarObjects(input, std::vector<ofxCvSearchArea>{area});
  foundAreaIndices_.clear();
  return found;
}

int ofxCvHaarFinder::findHaarObjects(const ofImage& input, const std::vector<ofxCvSearchArea>& areas) {
  lastFailure_ = ofFailure();
  if (!acceptsType(input)) return 0;
  if (!classifier_) return 0;
  foundRegions.clear();
  foundAreaIndices_.clear();
  if (!input.isAllocated()) return failed("the image has no pixels");
  return guarded([&] {
    toWorkImage(input);
    cv::Mat whole = workImage_.getCvImage();
    cv::equalizeHist(whole, whole);
    const cv::Rect image(0, 0, whole.cols, whole.rows);
    // The whole image is the cascade's own search, the same and faster; the
    // other areas are searched scale by scale.
    std::vector<ofxCvSearchArea> partial;
    for (const ofxCvSearchArea& area : areas) {
      if (cv::Rect(area.x, area.y, area.width, area.height) != image) partial.push_back(area);
    }
    const std::vector<std::vector<cv::Rect>> partialHits = searchAreasByScale(partial);
    size_t nextPartial = 0;
    for (size_t i = 0; i < areas.size(); ++i) {
      const ofxCvSearchArea& area = areas[i];
      const std::vector<cv::Rect> hits = cv::Rect(area.x, area.y, area.width, area.height) == image
                                             ? searchRegion(whole, area)
                                             : partialHits[nextPartial++];
      for (const cv::Rect& hit : hits) {
        foundRegions.push_back(ofxCvRegionFromDetection(hit, 0, 0));
        foundAreaIndices_.push_back(static_cast<int>(i));
      }
    }
    return static_cast<int>(foundRegions.size());
  });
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
  lastFailure_ = ofFailure();
  if (!classifier_) return 0;
  foundRegions.clear();
  foundAreaIndices_.clear();
  if (!input.isAllocated()) return failed("the image has no pixels");
  return guarded([&] {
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
    const ofRectangle corner = workImage_.getROI();
    for (const cv::Rect& hit : searchRegion(region, sizes)) {
      foundRegions.push_back(ofxCvRegionFromDetection(hit, static_cast<int>(corner.x), static_cast<int>(corner.y)));
    }
    return static_cast<int>(foundRegions.size());
  });
}

std::vector<cv::Rect> ofxCvHaarFinder::searchRegion(const cv::Mat& region, const ofxCvSearchArea& sizes) const {
  std::vector<cv::Rect> hits;
  if (region.empty()) return hits;
  // OpenCV 4 still accepts CASCADE_DO_CANNY_PRUNING but no longer acts on it
  // (same hits, same time with or without it); it is passed so that the
  // detector is asked for what this finder has always asked for.
  classifier_->detectMultiScale(region, hits, static_cast<double>(scaleFactor_), minNeighbors_,
                                cv::CASCADE_DO_CANNY_PRUNING, cv::Size(sizes.minWidth, sizes.minHeight),
                                cv::Size(std::max(0, sizes.maxWidth), std::max(0, sizes.maxHeight)));
  // OpenCV 4 can return smaller hits when the minimum nearly fills the
  // image (a 112-pixel face for a minimum height of 230 in 240 rows), and
  // grouping can make a hit larger than the largest searched.
  hits.erase(std::remove_if(hits.begin(), hits.end(),
                            [&](const cv::Rect& hit) {
                              return hit.width < sizes.minWidth || hit.height < sizes.minHeight ||
                                     (sizes.maxWidth > 0 && hit.width > sizes.maxWidth) ||
                                     (sizes.maxHeight > 0 && hit.height > sizes.maxHeight);
                            }),
             hits.end());
  return hits;
}

namespace {

// The sizes the cascade tries, scale by scale: its window grown by the scale
// factor (as a float) from 1 up, for as long as the image scaled down still
// holds a window. `visit(factor, scaledSize, windowSize)` returns false to
// stop early.
template <typename Visit>
void forEachScale(const cv::Size& image, const cv::Size& window, float scaleFactor, Visit visit) {
  for (double factor = 1;; factor *= static_cast<double>(scaleFactor)) {
    const cv::Size scaled(cvRound(image.width / static_cast<float>(factor)),
                          cvRound(image.height / static_cast<float>(factor)));
    if (scaled.width <= window.width || scaled.height <= window.height) return;
    const cv::Size size(cvRound(window.width * factor), cvRound(window.height * factor));
    if (!visit(factor, scaled, size)) return;
  }
}

cv::Size largestOf(const ofxCvSearchArea& area, const cv::Size& image) {
  return {area.maxWidth > 0 ? area.maxWidth : image.width, area.maxHeight > 0 ? area.maxHeight : image.height};
}

}  // namespace

std::vector<std::vector<cv::Rect>> ofxCvHaarFinder::searchAreasByScale(
    const std::vector<ofxCvSearchArea>& areas) const {
  std::vector<std::vector<cv::Rect>> hits(areas.size());
  if (areas.empty()) return hits;
  const cv::Mat whole = workImage_.getCvImage();
  // Many small searches: OpenCV's threads would cost more in handing work
  // over than they save (twice the CPU time on a 32-pixel face's area).
  const OneThread oneThread;
  cv::Mat scaled;
  forEachScale(whole.size(), classifier_->getOriginalWindowSize(), scaleFactor_,
               [&](double factor, const cv::Size& scaledSize, const cv::Size& size) {
                 bool larger = false;  // some area still wants larger sizes
                 bool wanted = false;  // some area wants this one
                 for (const ofxCvSearchArea& area : areas) {
                   const cv::Size largest = largestOf(area, whole.size());
                   if (size.width > largest.width || size.height > largest.height) continue;
                   larger = true;
                   wanted = wanted || (size.width >= area.minWidth && size.height >= area.minHeight);
                 }
                 if (!wanted) return larger;
                 // Scaled as the cascade scales the image for this size, once for every area.
                 cv::resize(whole, scaled, scaledSize, 0, 0, cv::INTER_LINEAR_EXACT);
                 for (size_t i = 0; i < areas.size(); ++i) {
                   const ofxCvSearchArea& area = areas[i];
                   const cv::Size largest = largestOf(area, whole.size());
                   if (size.width > largest.width || size.height > largest.height) continue;
                   if (size.width < area.minWidth || size.height < area.minHeight) continue;
                   collectWindowsAt(scaled, factor, area, hits[i]);
                 }
                 return true;
               });
  for (size_t i = 0; i < areas.size(); ++i) {
    const ofxCvSearchArea& area = areas[i];
    cv::groupRectangles(hits[i], minNeighbors_, 0.2);
    hits[i].erase(std::remove_if(hits[i].begin(), hits[i].end(),
                                 [&](const cv::Rect& hit) {
                                   return hit.width < area.minWidth || hit.height < area.minHeight ||
                                          (area.maxWidth > 0 && hit.width > area.maxWidth) ||
                                          (area.maxHeight > 0 && hit.height > area.maxHeight);
                                 }),
                  hits[i].end());
  }
  return hits;
}

void ofxCvHaarFinder::collectWindowsAt(const cv::Mat& scaled, double factor, const ofxCvSearchArea& area,
                                       std::vector<cv::Rect>& hits) const {
  // As the cascade steps its windows: every second position below a factor
  // of 2, every position above.
  const float scale = static_cast<float>(factor);
  const cv::Size window = classifier_->getOriginalWindowSize();
  const cv::Size scaledSize = scaled.size();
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

double ofxCvHaarFinder::searchCost(int width, int height, const std::vector<ofxCvSearchArea>& areas) const {
  if (!classifier_ || width <= 0 || height <= 0) return 0;
  const cv::Size image(width, height);
  const cv::Size window = classifier_->getOriginalWindowSize();
  const cv::Rect whole(0, 0, width, height);
  double windows = 0;
  double resized = 0;
  forEachScale(image, window, scaleFactor_, [&](double factor, const cv::Size& scaled, const cv::Size& size) {
    const int step = factor > 2.0 ? 1 : 2;
    bool anyPartial = false;
    bool larger = false;
    for (const ofxCvSearchArea& area : areas) {
      const cv::Size largest = largestOf(area, image);
      if (size.width > largest.width || size.height > largest.height) continue;
      larger = true;
      if (size.width < area.minWidth || size.height < area.minHeight) continue;
      const cv::Rect region = cv::Rect(area.x, area.y, area.width, area.height) & whole;
      if (region.empty()) continue;
      double columns = 0;
      double rows = 0;
      if (region == whole) {
        // The cascade's own search scales the image for each of its sizes.
        resized += static_cast<double>(scaled.width) * scaled.height;
        columns = scaled.width - window.width;
        rows = scaled.height - window.height;
      } else {
        anyPartial = true;
        // The windows whose corner lies in the area, reaching a window beyond it.
        columns = region.width / factor + step;
        rows = region.height / factor + step;
      }
      windows += std::max(0.0, columns) * std::max(0.0, rows) / (step * step);
    }
    // One scaled picture for all the areas that need this size.
    if (anyPartial) resized += static_cast<double>(scaled.width) * scaled.height;
    return larger;
  });
  return windows + resized * kResizeCostPerPixel;
}
