#pragma once

#include <memory>
#include <opencv2/objdetect.hpp>
#include <string>
#include <cstdint>

#include "ofFailure.h"

// Loads a cascade file into a classifier, but only a file that OpenCV's
// CascadeClassifier can take without harm. OpenCV trusts the file: an XML
// storage that stops (or holds a NUL) right after an attribute's "=" crashes
// its parser, and a cascade whose indices or rectangles point outside its own
// tables loads fine and then reads out of bounds (or loops forever) in every
// detection.
//
// Safe means: the file is a storage (an XML one well formed: closed comments,
// quoted attributes, balanced elements, no NUL bytes) whose first node, the
// one OpenCV reads, is a cascade that keeps within its bounds, in either
// layout OpenCV reads: the current one (HAAR or LBP features) or the older
// "opencv-haar-classifier" one, which OpenCV converts:
//   - every number list holds numbers only;
//   - each tree's nodes come whole, its leaves number one more than its
//     nodes, and each child names a leaf or a later node of the same tree
//     (so every detection walks down and ends);
//   - every feature index names a feature;
//   - every feature rectangle lies inside the detection window, HAAR features
//     having one to three rectangles of five numbers.
//
// The file is read and parsed once; the classifier is built from the storage
// that was checked. The older layout is the exception: OpenCV converts it
// only from the file, which it then reads again.
//
// Only a regular file is read (a FIFO would wait for a writer for good, a
// device such as /dev/zero never end), and only up to kLargestCascadeFile
// bytes: the largest cascade OpenCV ships holds under 3 MB.
//
// The classifier, or why there is none: the file is missing, not a regular
// file, too large, unreadable, unsafe, or refused by OpenCV. Lets nothing of
// OpenCV's through.
struct ofxCvCheckedCascade {
  std::unique_ptr<cv::CascadeClassifier> classifier;
  ofFailure failure;
};
constexpr std::uintmax_t kLargestCascadeFile = 16u << 20;
ofxCvCheckedCascade ofxCvLoadCheckedCascade(const std::string& path);
