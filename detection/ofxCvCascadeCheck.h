#pragma once

#include <string>

// Whether a cascade file can be handed to OpenCV's CascadeClassifier without
// harm. OpenCV trusts the file: an XML storage that stops (or holds a NUL)
// right after an attribute's "=" crashes its parser, and a cascade whose indices or
// rectangles point outside its own tables loads fine and then reads out of
// bounds (or loops forever) in every detection.
//
// True when the file is a storage (an XML one well formed: closed comments,
// quoted attributes, balanced elements, no NUL bytes) whose first node, the one OpenCV reads, is a cascade that keeps within its
// bounds, in either layout OpenCV reads: the current one (HAAR or LBP
// features) or the older "opencv-haar-classifier" one, which OpenCV converts:
//   - every number list holds numbers only;
//   - each tree's nodes come whole, its leaves number one more than its
//     nodes, and each child names a leaf or a later node of the same tree
//     (so every detection walks down and ends);
//   - every feature index names a feature;
//   - every feature rectangle lies inside the detection window, HAAR features
//     having one to three rectangles of five numbers.
// False for anything else, an unreadable file included.
bool ofxCvCascadeFileIsSafe(const std::string& path);
