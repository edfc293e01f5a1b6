#pragma once

#include <cstdint>
#include <vector>

#include "FittedFace.h"
#include "PeopleTracker.h"
#include "ofxOscGroup.h"

// The people report: one OSC bundle per draw holding, in this order,
//   /faces/frame  int32   the draw's number: 1 on the first, +1 every draw
//                         (after 2^31 - 1 it starts again from 1)
//   /faces/alive  int32…  the ids followed now, ascending; no argument when
//                         nobody is followed
//   /faces/enter  int32   one per person who started on this draw, by id
//   /faces/leave  int32   one per person who left on this draw, by id
//   /faces/face   int32 float float float
//                         one per person followed: id, then x, y and size in
//                         the units of /face/x, /face/y and /face/size
//                         (centre x / width - 0.5, centre y / height - 0.5,
//                         side / width), worked out in double precision and
//                         rounded to a float once; with a fit of the
//                         person's face, /faces/score, /faces/pose,
//                         /faces/gesture (and /faces/raw) after it.
class PeopleReport {
 public:
  // The camera picture's size in pixels.
  PeopleReport(int32_t pictureWidth, int32_t pictureHeight);

  // The bundles for one draw, from the tracker's people and what the draw
  // changed; counts the draw. `faces`, when given, holds for each person
  // (in the order of `people`) the fit of its face on the newest camera
  // frame, or null: a fitted person's /faces/face is followed by what its
  // face does (addPersonGestures, GestureReport.h), /faces/raw with
  // `withRaw`. One bundle, unless it would not fit a whole datagram
  // (kLargestWholeDatagram): then every bundle of the draw starts with
  // /faces/frame (the same number) and the whole /faces/alive, and the
  // enter, leave and face messages follow across them, in this order, a
  // person's messages always in one bundle.
  std::vector<ofxOscGroup> next(const std::vector<PeopleTracker::Person>& people, const PeopleTracker::Step& step,
                                const std::vector<const FittedFace*>& faces = {}, bool withRaw = false);

 private:
  const int32_t width_;
  const int32_t height_;
  int32_t frame_ = 0;
};
