/*
 * Each draw picks the widest face, gates it against the previous draw's widest face, moves the
 * target only when the face passes the gate, and then steps the marker with stepMarker.
 * drawsSinceAccepted_ holds the state that isFound reads.
 */
#include "FaceTracker.h"

#include <limits>

#include "Following.h"

FaceTracker::FaceTracker(const Limits& limits, ofVec2f centre, float size)
    : maxStep(limits.maxStep),
      maxSizeStep(limits.maxSizeStep),
      gateSquared(static_cast<double>(limits.gate) * limits.gate),
      lostAfter(limits.lostAfter),
      targetPos(centre),
      targetSize(size),
      smoothPos(centre),
      smoothSize(size) {}

FaceTracker::Step FaceTracker::step(const std::vector<ofRectangle>& faces) {
  Step result;
  result.chosen = widest(faces);
  if (result.chosen != -1) {
    const ofRectangle& cur = faces[result.chosen];
    result.accepted = passesGate(cur);
    if (result.accepted) {
      const ofPoint centre = cur.getCenter();
      targetPos = ofVec2f(centre.x, centre.y);
      targetSize = cur.width;
    }
    // lastFace is updated even for a rejected face, so the gate compares consecutive draws and not
    // the target. With a gate of 10, a face that jumps 30 pixels is rejected once, then accepted
    // on the next draw if it stays there.
    lastFace = cur;
  }
  if (result.accepted) {
    drawsSinceAccepted_ = 0;
  } else if (drawsSinceAccepted_ >= 0 && drawsSinceAccepted_ < std::numeric_limits<int32_t>::max()) {
    ++drawsSinceAccepted_;
  }
  moveMarker();
  return result;
}

// The accepting draw counts as 0. With lostAfter 15, values 0 to 14 are found: the accepting draw
// and the 14 draws after it.
bool FaceTracker::isFound() const { return drawsSinceAccepted_ >= 0 && drawsSinceAccepted_ < lostAfter; }

int FaceTracker::widest(const std::vector<ofRectangle>& faces) {
  int bestIndex = -1;
  int bestWidth = 0;
  for (size_t i = 0; i < faces.size(); ++i) {
    // Strictly wider than the integer width so far: among equal widths the
    // first wins, and width 0 never.
    if (faces[i].width > static_cast<float>(bestWidth)) {
      bestWidth = static_cast<int>(faces[i].width);
      bestIndex = static_cast<int>(i);
    }
  }
  return bestIndex;
}

bool FaceTracker::passesGate(const ofRectangle& cur) const {
  return gateDistanceSquared(lastFace, cur) < gateSquared;
}

void FaceTracker::moveMarker() {
  stepMarker(smoothPos, smoothSize, targetPos, targetSize, maxStep, maxSizeStep);
}
