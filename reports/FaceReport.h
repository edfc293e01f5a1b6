#pragma once

#include <array>
#include <cstdint>

#include "ofVec2f.h"
#include "ofxOscMessage.h"

// The face report: the marker's place and size as three OSC messages, each
// sent as its own datagram, in this order:
//   /face/x     float  centre x / picture width - 0.5   (-0.5 left ... 0.5 right)
//   /face/y     float  centre y / picture height - 0.5  (-0.5 top ... 0.5 bottom)
//   /face/size  float  side / picture width
// worked out in double precision and rounded to a float once; and, when
// asked for, a fourth:
//   /face/found int32  1 while a face is followed, else 0.
class FaceReport {
 public:
  // The camera picture's size in pixels.
  FaceReport(int32_t pictureWidth, int32_t pictureHeight);

  // /face/x, /face/y and /face/size for a marker with this centre and side,
  // in camera pixels.
  std::array<ofxOscMessage, 3> marker(ofVec2f centre, float side) const;
  // /face/found.
  static ofxOscMessage found(bool found);

 private:
  const int32_t width_;
  const int32_t height_;
};
