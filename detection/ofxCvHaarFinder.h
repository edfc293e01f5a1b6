#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ofFailure.h"
#include "ofImage.h"
#include "ofRectangle.h"
#include "ofxCvGrayscaleImage.h"
#include "ofxCvRegion.h"

namespace cv {
class CascadeClassifier;
class Mat;
template <typename T>
class Rect_;
using Rect = Rect_<int>;
}

// A part of an image to search, and the sizes to search it at, in pixels of
// the image. A region reaching outside the image is clamped to it; an empty
// one finds nothing. min 0: the cascade's own window size; max 0 (or below):
// no limit.
struct ofxCvSearchArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int minWidth = 0;
  int minHeight = 0;
  int maxWidth = 0;
  int maxHeight = 0;
};

// Finds objects (faces, with a frontal-face cascade) in images with one
// OpenCV Haar-cascade classifier that it loads from the kit's data folder.
//
// Each detection that runs copies the input into an 8-bit gray work image,
// equalises the searched region's histogram, runs the cascade on it and
// replaces foundRegions with one record per hit, in the detector's order.
// Sizes and positions are in pixels of the input image, origin top-left,
// y down. The work image is kept between detections. Not thread-safe: one
// thread uses a finder at a time.
//
// Two failures are the finder's to print, as it always has: a classifier
// that cannot be loaded ("Could not load Haar cascade: <path>" on standard
// output, whatever the log level; loadClassifier then returns false and
// detections return 0 and change nothing), and an image with alpha (the
// kit's log at error level). Anything else that stops a detection (an input
// without pixels, an error of OpenCV's) is answered, not printed: the
// detection returns 0 with lastFailure() saying why.
class ofxCvHaarFinder {
 public:
  // The result of the last detection that ran; read it before the next one.
  std::vector<ofxCvRegion> foundRegions;

  // No classifier, no regions, scale factor 1.08, minimum neighbours 2.
  ofxCvHaarFinder();
  ~ofxCvHaarFinder();
  // A copy starts with no regions and no work image, takes over the scale
  // factor and minimum neighbours, and loads its own classifier from the
  // source's file name (a classifier is never shared). A source that was
  // never given a file name gives a copy without a classifier, silently.
  ofxCvHaarFinder(const ofxCvHaarFinder& other);
  ofxCvHaarFinder& operator=(const ofxCvHaarFinder& other);
  // Moving hands everything over, the classifier included.
  ofxCvHaarFinder(ofxCvHaarFinder&& other);
  ofxCvHaarFinder& operator=(ofxCvHaarFinder&& other);

  // Releases the classifier held, then loads fileName resolved by the kit's
  // data-folder rule (ofToDataPath). False for a file that is missing,
  // unreadable or not a cascade, after printing
  // "Could not load Haar cascade: <resolved path>"; the finder then holds no
  // classifier.
  bool loadClassifier(const std::string& fileName);
  // Takes over a classifier loaded and checked elsewhere
  // (ofxCvLoadCheckedCascade), read from `path`, which copies of this finder
  // load again. Prints nothing: the caller has its own words for a file it
  // could not load.
  void setClassifier(std::unique_ptr<cv::CascadeClassifier> classifier, const std::string& path);
  bool isClassifierLoaded() const { return classifier_ != nullptr; }
  // The name as last passed to loadClassifier, before the data folder.
  const std::string& getClassifierFileName() const { return classifierFileName_; }
  // Where loadClassifier looked for it: the name resolved by the data-folder rule.
  const std::string& getClassifierPath() const { return classifierPath_; }

  // How much the search window grows per pass (> 1; not checked here: OpenCV
  // rejects other values at detection time, which lastFailure() then tells).
  void setScaleFactor(float scaleFactor) { scaleFactor_ = scaleFactor; }
  float getScaleFactor() const { return scaleFactor_; }
  // How many overlapping candidates must agree on a hit.
  void setMinNeighbors(int minNeighbors) { minNeighbors_ = minNeighbors; }
  int getMinNeighbors() const { return minNeighbors_; }

  // Detection on a kit image, grayscale or RGB colour. An image with alpha
  // logs "ofxCvHaarFinder::findHaarObjects doesn't support OF_IMAGE_RGBA
  // ofImage" at error level and returns 0 with foundRegions and the work
  // image unchanged.
  // minWidth x minHeight is the smallest object searched (0: the cascade's
  // own window size). Returns the number of records foundRegions now holds.
  int findHaarObjects(const ofImage& input, int minWidth = 0, int minHeight = 0);
  // Over the whole image.
  int findHaarObjects(const ofxCvGrayscaleImage& input, int minWidth = 0, int minHeight = 0);
  // Over a region, truncated toward zero to whole pixels.
  int findHaarObjects(const ofxCvGrayscaleImage& input, const ofRectangle& region,
                      int minWidth = 0, int minHeight = 0);
  // Over the region (x, y, width, height), clamped to the image as
  // ofxCvImage::setROI does; an empty region finds nothing. The records'
  // bounding boxes are in whole-image pixels; their centres and outline
  // points stay relative to the region's corner. With no classifier this
  // returns 0 and changes nothing. An image without pixels, or an error of
  // OpenCV's, returns 0 with foundRegions emptied and lastFailure()
  // "ofxCvHaarFinder::findHaarObjects: <what went wrong>".
  int findHaarObjects(const ofxCvGrayscaleImage& input, int x, int y, int width, int height,
                      int minWidth = 0, int minHeight = 0);

  // Detection in one area of an image (grayscale or RGB colour, as the
  // kit-image form above takes it), at the area's sizes, exactly as a
  // whole-image search would see it: the whole image is equalised, scaled
  // for each size as the cascade scales it, and searched only at the window
  // positions inside the area, then the hits are grouped as the cascade
  // groups them. An object whose windows lie inside the area is found where
  // the whole-image search at the same sizes finds it, to the pixel. Hits
  // outside the area's sizes are dropped; everything (boxes, centres,
  // outlines) is in whole-image pixels. Errors as above.
  int findHaarObjects(const ofImage& input, const ofxCvSearchArea& area);
  // The same in several areas of one image, which is made gray and equalised
  // once, and scaled once for each size any area needs. foundRegions holds
  // the records area by area, in the order of `areas`, and
  // getFoundAreaIndices() which area each came from. A face that two areas
  // hold is listed by each.
  int findHaarObjects(const ofImage& input, const std::vector<ofxCvSearchArea>& areas);
  // For each record of foundRegions after the several-area form, the index
  // of its area (empty after the other forms).
  const std::vector<int>& getFoundAreaIndices() const { return foundAreaIndices_; }

  // About how much work the several-area form does on a width x height
  // image: the window positions it tries, and the scaling of the image for
  // each size (once for all the areas that need it) counted as positions
  // too. Comparable between sets of areas, not a time: measured on the
  // fixtures' scenes, CPU time follows it within about 20 %, windows near
  // faces costing more than the average of a whole search. 0 without a
  // classifier.
  double searchCost(int width, int height, const std::vector<ofxCvSearchArea>& areas) const;

  // The size of the work image (the last input that was searched); 0 before
  // the first detection.
  float getWorkWidth() const { return static_cast<float>(workImage_.getWidth()); }
  float getWorkHeight() const { return static_cast<float>(workImage_.getHeight()); }
  // The last input as the detector saw it: its searched region equalised.
  const ofxCvGrayscaleImage& getWorkImage() const { return workImage_; }

  // Why the last detection found nothing it could have found; no failure
  // when it ran as it should.
  const ofFailure& lastFailure() const { return lastFailure_; }

 private:
  void copySettingsAndLoad(const ofxCvHaarFinder& other);
  // Runs a detection's work: an error of OpenCV's, no memory, or threads
  // that cannot be started end it as failed() does.
  template <typename Work>
  int guarded(Work work);
  // Ends a detection with no records, 0, and lastFailure() saying why.
  int failed(const std::string& why);
  // False for an image type the finder cannot search, having logged so.
  bool acceptsType(const ofImage& input) const;
  // The whole input as 8-bit gray into the work image, its ROI the whole.
  void toWorkImage(const ofImage& input);
  // The cascade's own search on `region`, its hits within `sizes`, relative
  // to the region's corner.
  std::vector<cv::Rect> searchRegion(const cv::Mat& region, const ofxCvSearchArea& sizes) const;
  // The areas of the equalised work image searched at the cascade's scales,
  // each scale's picture made once for all the areas that need it; hits
  // grouped per area.
  std::vector<std::vector<cv::Rect>> searchAreasByScale(const std::vector<ofxCvSearchArea>& areas) const;
  // The cascade's raw hits (before grouping) in `scaled`, the equalised image
  // scaled for `factor`, in its windows that lie inside `area`.
  void collectWindowsAt(const cv::Mat& scaled, double factor, const ofxCvSearchArea& area,
                        std::vector<cv::Rect>& hits) const;

  std::unique_ptr<cv::CascadeClassifier> classifier_;  // empty: none loaded
  std::string classifierFileName_;
  std::string classifierPath_;
  ofFailure lastFailure_;
  ofxCvGrayscaleImage workImage_;  // kept between detections, reallocated on a size change
  std::vector<int> foundAreaIndices_;
  float scaleFactor_ = 1.08f;
  int32_t minNeighbors_ = 2;
};
