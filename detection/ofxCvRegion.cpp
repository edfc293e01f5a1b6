/*
 * Turns one cascade hit into a finder record, shifting only the bounding box by the searched
 * region's corner.
 */
#include "ofxCvRegion.h"

ofxCvRegion ofxCvRegionFromDetection(const cv::Rect& detection, int regionX, int regionY) {
  const auto f = [](int value) { return static_cast<float>(value); };
  const int left = detection.x;
  const int top = detection.y;
  // right and bottom are one past the last pixel, so the outline spans the full width and height.
  const int right = detection.x + detection.width;
  const int bottom = detection.y + detection.height;

  ofxCvRegion region;
  region.regionArea = f(detection.width * detection.height);
  region.outlineLength = f(2 * detection.width + 2 * detection.height);
  // Example: hit (10, 20, 41, 30) at corner (100, 50) gives box (110, 70, 41, 30), centre (30.5,
  // 35), area 1230, outline 142.
  region.boundingBox =
      ofRectangle(f(left + regionX), f(top + regionY), f(detection.width), f(detection.height));
  region.center = ofPoint(static_cast<float>(detection.x + detection.width / 2.0),
                          static_cast<float>(detection.y + detection.height / 2.0), 0);
  region.isHole = false;
  region.outlinePoints = {ofPoint(f(left), f(top), 0), ofPoint(f(right), f(top), 0),
                          ofPoint(f(right), f(bottom), 0), ofPoint(f(left), f(bottom), 0)};
  region.outlinePointCount = static_cast<int32_t>(region.outlinePoints.size());
  return region;
}
