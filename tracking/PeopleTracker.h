#pragma once

#include <cstdint>
#include <vector>

#include "ofRectangle.h"
#include "ofVec2f.h"

// Several faces followed at once, each as a person with an id; no drawing and
// no GL. All values are camera pixels, origin top-left, y down.
//
// Each draw takes the faces of the newest camera frame (on a draw without a
// new frame, the same list again, as the single tracker does) and:
//  1. gives each person followed at most one face: a face within the gate of
//     the person's previous accepted face, by the same distance and the same
//     comparison as FaceTracker's gate. When faces could go to several
//     people, the pairing that accepts the most of them and then has the
//     least total distance (Euclidean, in 1/1024 pixel) wins; on equal
//     totals, lower ids take faces earlier in the finder's list (see
//     assignRowsToColumns).
//  2. A person whose last accepted face is lostAfter draws old leaves.
//  3. On a draw with a new camera frame only: a face not taken by anyone
//     that lies within the gate of a face of the previous camera frame that
//     nobody took either (paired as in 1) starts a new person, while fewer
//     than maxPeople are followed; the widest first (the first in the list
//     among equal widths). Its id is the next one from 1 up, never reused.
//     The other free faces wait to be confirmed by the next frame. Counting
//     frames here, not draws, keeps a false detection in a single camera
//     frame from becoming a person however many draws show that frame.
//  4. Every marker moves toward its person's last accepted face by at most
//     maxStep and maxSizeStep, with the single tracker's arithmetic. A new
//     person's marker starts on the first of its two confirming faces.
//
// With one face in view and maxPeople 1, a person's marker moves exactly as
// FaceTracker's would if it had started on that face. On purpose it differs
// where the single tracker would jump: FaceTracker gates the widest face
// against the previous draw's widest, accepted or not, and so takes a face
// back at once after it moved faster than the gate; a person compares with
// its own last accepted face, so that face (if it keeps moving from there)
// becomes a new person, once confirmed, while the old one leaves. The single
// tracker confirms a first face on the next draw; a person, on the next
// camera frame.
class PeopleTracker {
 public:
  struct Limits {
    // The most a marker's centre moves in one draw (Euclidean length).
    float maxStep = 25.0f;
    // The most a marker's side changes in one draw.
    float maxSizeStep = 10.0f;
    // A face goes to a person (or confirms a new one) when the 4-D distance
    // of its centre and size (x, y, width, height) to the previous face is
    // below this.
    float gate = 10.0f;
    // A person leaves after this many draws without an accepted face (1 or
    // more): on the draw FaceTracker::isFound would turn false.
    int32_t lostAfter = 15;
    // The most people followed at once (1 or more).
    int32_t maxPeople = 32;
  };

  // One person followed.
  struct Person {
    int32_t id = 0;
    // The marker: its centre and side.
    ofVec2f centre;
    float side = 0;
    // Where the marker heads: the centre and width of the last accepted face.
    ofVec2f targetCentre;
    float targetSide = 0;
    // The last accepted face, which the next one must lie within the gate of.
    ofRectangle face;
    // Draws since that face was accepted: 0 on the draw that accepted it.
    int32_t drawsSinceAccepted = 0;
  };

  // What one draw changed.
  struct Step {
    // The ids of people who started on this draw, ascending.
    std::vector<int32_t> entered;
    // The ids of people who left on this draw, ascending.
    std::vector<int32_t> left;
  };

  // Throws std::invalid_argument when lostAfter or maxPeople is below 1.
  explicit PeopleTracker(const Limits& limits);

  // One draw. `faces` are the draw's face rectangles in the finder's order
  // (width 0 or less is never a face); `newFrame` tells whether they come from
  // a camera frame no earlier draw has seen.
  Step step(const std::vector<ofRectangle>& faces, bool newFrame);

  // The people followed now, ascending by id (which is the order they came).
  const std::vector<Person>& people() const { return people_; }

  const Limits limits;

 private:
  // For each of `previous`, the index of the face in `faces` it is paired
  // with, or -1; only the faces listed in `open` may be taken.
  std::vector<int> pairWithinGate(const std::vector<ofRectangle>& previous,
                                  const std::vector<ofRectangle>& faces, const std::vector<int>& open) const;
  void startPeople(const std::vector<ofRectangle>& faces, std::vector<int>& open, Step& step);

  const double gateSquared_;
  std::vector<Person> people_;
  // The faces of the previous camera frame that nobody took.
  std::vector<ofRectangle> unconfirmed_;
  int32_t nextId_ = 1;
};
