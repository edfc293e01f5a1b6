#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PeopleTracker.h"
#include "ofxOscGroup.h"

// The people as TUIO 1.1, two OSC bundles per draw: the cursor profile
//   /tuio/2Dcur source  <source>                 string
//   /tuio/2Dcur alive   s…                       int32 each, ascending
//   /tuio/2Dcur set     s x y X Y m              one per person
//   /tuio/2Dcur fseq    f                        int32
// and the blob profile
//   /tuio/2Dblb source  <source>
//   /tuio/2Dblb alive   s…
//   /tuio/2Dblb set     s x y a w h f X Y A m r  one per person
//   /tuio/2Dblb fseq    f
// where s (int32) is the person's id; x, y the marker's centre as fractions of
// the picture's width and height from its top-left corner (0…1); w, h the
// marker's side as fractions of the picture's width and of its height;
// f = w * h; the angle a, rotation velocity A and rotation acceleration r 0;
// X, Y the velocity in those fractions per second, from the person's previous
// draw to this one; m the motion acceleration, the change of the speed
// |(X, Y)| per second since that draw. A person's first draw has velocity and
// acceleration 0. f (fseq) is 1 on the first draw and +1 every draw, the
// same in both bundles (after 2^31 - 1 it starts again from 1). Floats are
// worked out in double precision and rounded once.
class TuioReport {
 public:
  // Each profile's frame as bundles of at most a whole datagram
  // (kLargestWholeDatagram): one, unless many people do not fit; then each
  // bundle has the source, the whole alive list, its share of the sets and
  // the frame's fseq.
  struct Bundles {
    std::vector<ofxOscGroup> cursors;
    std::vector<ofxOscGroup> blobs;
  };

  // `source` names the sender in both profiles ("facetracker@studio-pc");
  // the camera picture's size in pixels.
  TuioReport(std::string source, int32_t pictureWidth, int32_t pictureHeight);

  // The two bundles for one draw, from the tracker's people and the draw's
  // time in seconds on a clock that does not go back. When the clock did not
  // advance since the previous draw, the velocities stay as they were and
  // the acceleration is 0.
  Bundles next(const std::vector<PeopleTracker::Person>& people, double seconds);

 private:
  // A person's motion as last reported, in fractions of the picture.
  struct Motion {
    int32_t id = 0;
    double x = 0, y = 0;
    double vx = 0, vy = 0;
    double speed = 0;
    double acceleration = 0;
  };
  // The motion at this draw, from the previous draw's.
  Motion motionOf(const PeopleTracker::Person& person, double seconds) const;

  const std::string source_;
  const int32_t width_;
  const int32_t height_;
  int32_t fseq_ = 0;
  double lastSeconds_ = 0;
  // The previous draw's motions, ascending by id.
  std::vector<Motion> motions_;
  // This draw's, made while motions_ is read and then swapped with it: the
  // two lists keep their space from draw to draw.
  std::vector<Motion> nextMotions_;
};
