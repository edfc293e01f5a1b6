/*
 * Geometry shared by the trackers: the squared gate distance over centre and size, and one clamped
 * step of the marker toward its target.
 */
#include "Following.h"

#include <cmath>

double gateDistanceSquared(const ofRectangle& previous, const ofRectangle& current) {
  const ofPoint c1 = current.getCenter();
  const ofPoint c0 = previous.getCenter();
  const double dx = static_cast<double>(c0.x) - c1.x;
  const double dy = static_cast<double>(c0.y) - c1.y;
  const double dw = static_cast<double>(previous.width) - current.width;
  const double dh = static_cast<double>(previous.height) - current.height;
  // The result is left squared so callers compare it with a squared gate. A centre offset of (6,
  // 8) at the same size gives 100, which is not below a gate of 10 squared.
  return dx * dx + dy * dy + dw * dw + dh * dh;
}

void stepMarker(ofVec2f& centre, float& side, const ofVec2f targetCentre, const float targetSide,
                const float maxStep, const float maxSizeStep) {
  ofVec2f step = targetCentre - centre;
  const float length = step.length();
  // The step keeps its direction and is cut to length maxStep. A target 50 pixels away with
  // maxStep 25 moves the marker halfway.
  if (length > maxStep) step *= maxStep / length;
  centre += step;

  float sizeStep = targetSide - side;
  const float sizeChange = std::fabs(sizeStep);
  // The size step keeps its sign, and its magnitude becomes maxSizeStep.
  if (sizeChange > maxSizeStep) sizeStep = (maxSizeStep / sizeChange) * sizeStep;
  side += sizeStep;
}
