#pragma once

#include <cstdint>
#include <vector>

#include "ofRectangle.h"
#include "ofVec2f.h"

// Which face to follow and where the marker is, one draw at a time; no
// drawing and no GL, so that it runs (and is tested) without a window.
//
// Each draw takes the faces found in the newest camera frame. The widest one
// (the first among equal widths; width 0 never) is accepted as the target
// only when its centre and size lie within the gate of the previous draw's
// widest face: a detector that flickers between faces, or a face moving
// faster than the gate per draw, leaves the target where it was. The marker
// then moves toward the target by at most maxStep of position and
// maxSizeStep of size. All values are camera pixels, origin top-left, y down.
class FaceTracker {
 public:
  struct Limits {
    // The most the marker's centre moves in one draw (Euclidean length).
    float maxStep = 25.0f;
    // The most the marker's side changes in one draw.
    float maxSizeStep = 10.0f;
    // A face is accepted when the 4-D distance of its centre and size (x, y,
    // width, height) to the previous draw's widest face is below this.
    float gate = 10.0f;
    // A face counts as found for this many draws from its last acceptance,
    // the accepting draw included.
    int32_t lostAfter = 15;
  };

  // What one draw decided.
  struct Step {
    // Index of the widest face in the draw's list, or -1 for none.
    int chosen = -1;
    // Whether that face passed the gate and became the target.
    bool accepted = false;
  };

  // The marker starts at rest on a target at `centre` with side `size`.
  FaceTracker(const Limits& limits, ofVec2f centre, float size);

  // One draw: choose, gate, then step the marker. `faces` are this draw's
  // face rectangles in the finder's order.
  Step step(const std::vector<ofRectangle>& faces);

  // Whether a face was accepted within the last lostAfter draws (false
  // before the first one).
  bool isFound() const;

  const float maxStep;
  const float maxSizeStep;
  // The gate radius, squared in double precision as the distance is.
  const double gateSquared;
  const int32_t lostAfter;

  // The centre and width of the last accepted face: where the marker heads.
  ofVec2f targetPos;
  float targetSize;
  // The marker: its centre and side.
  ofVec2f smoothPos;
  float smoothSize;
  // The widest face of the most recent draw that had any face.
  ofRectangle lastFace;

 private:
  static int widest(const std::vector<ofRectangle>& faces);
  bool passesGate(const ofRectangle& face) const;
  void moveMarker();

  // Draws since the last acceptance; -1 before the first one.
  int32_t drawsSinceAccepted_ = -1;
};
