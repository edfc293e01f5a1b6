#pragma once

#include "ofRectangle.h"
#include "ofVec2f.h"

// Where a face is in a picture, as a detector's box that may be turned: the
// box's centre and side in picture pixels, and its roll, the angle in
// radians from the picture's x axis to the box's top edge (clockwise on the
// screen, where y grows downward; 0 for an upright box). A detector's
// upright box is a region of roll 0; a face followed by its landmarks keeps
// the roll its landmarks give it.
struct FaceRegion {
  ofVec2f centre;
  float side = 0;
  float roll = 0;

  // The upright box of a detector: centre and width (its boxes are square).
  static FaceRegion fromBox(const ofRectangle& box);
  // The upright square around the centre, `side` wide: the box a detector
  // would report for the face (the roll is not in it).
  ofRectangle box() const;
};

// A picture of the region turned upright and scaled: `size` x `size` pixels,
// the region's box `boxSide` pixels wide at its centre. What a fit or a check
// sees of a face, whatever its roll.
class UprightView {
 public:
  UprightView(const FaceRegion& region, int size, float boxSide);

  int size() const { return size_; }
  // Picture pixels per view pixel.
  float scale() const { return scale_; }

  // A point of the view (pixel centres at whole numbers, as OpenCV's warp
  // takes them) in the picture, and back.
  ofVec2f toPicture(ofVec2f view) const;
  ofVec2f toView(ofVec2f picture) const;

  // The 2 x 3 affine matrix that maps view points to picture points, row by
  // row: what a warp of the picture into the view reads (as an inverse map).
  void pictureFromView(double matrix[6]) const;

 private:
  const ofVec2f centre_;
  const int size_;
  const float scale_;
  const double cos_;
  const double sin_;
};
