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
// f (fseq) is 1 on the first draw and +1 every draw, the same in both
// bundles (after 2^31 - 1 it starts again from 1).
//
// X, Y and m are timed by the camera, not by the draws. Each person's motion
// is worked out only on a draw that shows a camera frame no earlier draw
// showed, between the marker's centre on that draw and on the person's
// previous such draw, over the time between the two frames' capture:
//   X, Y = (x - x', y - y') / (t - t')    in fractions of the picture per second
//   m    = (|(X, Y)| - |(X', Y')|) / (t - t')    the change of speed per second
// where x, y are the centre now, t this frame's time, and x', y', t', X', Y'
// those of the person's previous new frame. A draw that shows a frame again
// (or a frame with the same time) repeats X, Y and m of the last new frame:
// neither 0 nor twice the speed. A person's first draw is at rest (X, Y and m
// 0; the first speed then counts as a change from 0), and so is a person's
// first frame after the camera's time went back (the source started over).
// A face moving steadily thus reads its true speed on every draw from its
// second frame on, however the draws fall between frames and however
// irregular the frames come. Floats are worked out in double precision and
// rounded once.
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

  // The two bundles for one draw, from the tracker's people and the camera
  // frame they were followed on: its time in seconds (its capture time,
  // ofVideoGrabber::getFrameTime, on a clock that does not go back while the
  // source delivers), and whether this draw is the first to show it.
  Bundles next(const std::vector<PeopleTracker::Person>& people, double frameSeconds, bool newFrame);

 private:
  // A person's motion as of its last new camera frame, in fractions of the
  // picture: the marker's centre then, the frame's time, and the velocity,
  // speed and acceleration worked out there.
  struct Motion {
    int32_t id = 0;
    double x = 0, y = 0;
    double seconds = 0;
    double vx = 0, vy = 0;
    double speed = 0;
    double acceleration = 0;
  };
  // The person's motion on this draw, from the previous draw's.
  Motion motionOf(const PeopleTracker::Person& person, double x, double y, double frameSeconds,
                  bool newFrame) const;

  const std::string source_;
  const int32_t width_;
  const int32_t height_;
  int32_t fseq_ = 0;
  // The previous draw's motions, ascending by id.
  std::vector<Motion> motions_;
  // This draw's, made while motions_ is read and then swapped with it: the
  // two lists keep their space from draw to draw.
  std::vector<Motion> nextMotions_;
};
