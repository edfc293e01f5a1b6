#pragma once

#include <array>
#include <cstddef>

#include "ofVec2f.h"

// The 68 facial landmarks of the iBUG 300-W layout, which dlib's model fits,
// in camera pixels (origin top-left, y down). "Left" and "right" are the
// person's own: in an unmirrored camera picture the person's left eye is on
// the picture's right.
//
//    0-16  jaw line, from the right ear (picture left) over the chin (8)
//   17-21  right eyebrow, outer to inner      22-26  left eyebrow, inner to outer
//   27-30  nose bridge, top to tip            31-35  nose bottom, right wing to left
//   36-41  right eye: 36 outer corner, 37 38 upper lid, 39 inner corner,
//          40 41 lower lid (40 below 38, 41 below 37)
//   42-47  left eye: 42 inner corner, 43 44 upper lid, 45 outer corner,
//          46 47 lower lid (46 below 44, 47 below 43)
//   48-59  outer lips: 48 right corner, 51 top middle, 54 left corner, 57 bottom middle
//   60-67  inner lips: 60 right corner, 61-63 upper (62 middle), 64 left corner,
//          65-67 lower (66 middle)
constexpr std::size_t kLandmarkCount = 68;
using FaceLandmarks = std::array<ofVec2f, kLandmarkCount>;
