/*
 * Turns a detector box into a rolled square region and maps points between the picture and an
 * upright, scaled view of that region. The view's constructor fixes the scale (picture pixels per
 * view pixel) and the roll's cosine and sine once. pictureFromView builds the forward affine
 * matrix, toPicture applies it, and toView undoes it by hand.
 */
#include "FaceRegion.h"

#include <cmath>

FaceRegion FaceRegion::fromBox(const ofRectangle& box) {
  const ofPoint c = box.getCenter();
  // The roll is 0, and only the width becomes the side; the height is ignored.
  return {ofVec2f(c.x, c.y), box.width, 0};
}

ofRectangle FaceRegion::box() const { return {centre.x - side / 2, centre.y - side / 2, side, side}; }

UprightView::UprightView(const FaceRegion& region, int size, float boxSide)
    : centre_(region.centre),
      size_(size),
      scale_(region.side / boxSide),
      cos_(std::cos(static_cast<double>(region.roll))),
      sin_(std::sin(static_cast<double>(region.roll))) {}

void UprightView::pictureFromView(double m[6]) const {
  // picture = centre + R(roll) * (view - half) * scale, in doubles.
  const double half = (size_ - 1) / 2.0;
  const double s = scale_;
  m[0] = cos_ * s;
  m[1] = -sin_ * s;
  // The translation puts the view point (half, half) on the centre. For size 64 (half 31.5), roll
  // 0, scale 2 and centre (100, 80): m[2] = 100 - 63 = 37, so view x 31.5 maps to 2 * 31.5 + 37 =
  // 100.
  m[2] = centre_.x - (m[0] * half + m[1] * half);
  m[3] = sin_ * s;
  m[4] = cos_ * s;
  m[5] = centre_.y - (m[3] * half + m[4] * half);
}

ofVec2f UprightView::toPicture(ofVec2f view) const {
  double m[6];
  pictureFromView(m);
  return {static_cast<float>(m[0] * view.x + m[1] * view.y + m[2]),
          static_cast<float>(m[3] * view.x + m[4] * view.y + m[5])};
}

ofVec2f UprightView::toView(ofVec2f picture) const {
  const double half = (size_ - 1) / 2.0;
  const double dx = picture.x - centre_.x;
  const double dy = picture.y - centre_.y;
  // The inverse rotation, then the inverse scale.
  return {static_cast<float>((cos_ * dx + sin_ * dy) / scale_ + half),
          static_cast<float>((-sin_ * dx + cos_ * dy) / scale_ + half)};
}
