#pragma once

#include <cstdint>
#include <vector>

#include <opencv2/core/types.hpp>

#include "ofPoint.h"
#include "ofRectangle.h"

// One region found in an image; for the Haar finder, one face. A plain value:
// copying it copies its outline.
struct ofxCvRegion {
  float regionArea = 0;     // pixels; never negative
  float outlineLength = 0;  // pixels along the outline
  ofRectangle boundingBox;  // top-left corner in whole-image pixels, then size
  ofPoint center;           // z is 0
  bool isHole = false;      // a region of negative signed area; never for a detection
  std::vector<ofPoint> outlinePoints;
  int32_t outlinePointCount = 0;  // outlinePoints.size()
};

// The record of one detector hit. `detection` is relative to the corner
// (regionX, regionY) of the searched region: the bounding box is shifted into
// whole-image pixels, while the centre and the four outline corners (top-left,
// top-right, bottom-right, bottom-left, y down) stay relative to that corner,
// which is where the finder's callers have always read them. Area and outline
// length are computed in integers, the centre's halves in floats (41 wide
// gives + 20.5).
ofxCvRegion ofxCvRegionFromDetection(const cv::Rect& detection, int regionX, int regionY);
