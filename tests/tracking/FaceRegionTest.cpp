// A face's region and the upright view of it that fits and checks look at:
// exact arithmetic, checked on points whose images are known.
#include <gtest/gtest.h>

#include <cmath>

#include "FaceRegion.h"

namespace {

const float kPi = 3.14159265358979f;

TEST(FaceRegion, ADetectorBoxIsAnUprightRegionAndBack) {
  const FaceRegion r = FaceRegion::fromBox(ofRectangle(100, 60, 41, 41));
  EXPECT_EQ(r.centre, ofVec2f(120.5f, 80.5f));
  EXPECT_EQ(r.side, 41);
  EXPECT_EQ(r.roll, 0);
  EXPECT_EQ(r.box(), ofRectangle(100, 60, 41, 41));
}

TEST(UprightView, MapsTheViewOntoTheRegionTurnedAndScaled) {
  const struct {
    const char* name;
    FaceRegion region;
    ofVec2f view;
    ofVec2f picture;
  } cases[] = {
      // A view of 101 pixels (centre 50) with a box of 50: 2 picture pixels
      // a view pixel for a region of side 100.
      {"the centre", {ofVec2f(160, 120), 100, 0}, ofVec2f(50, 50), ofVec2f(160, 120)},
      {"upright, to the right", {ofVec2f(160, 120), 100, 0}, ofVec2f(60, 50), ofVec2f(180, 120)},
      {"upright, the box's corner", {ofVec2f(160, 120), 100, 0}, ofVec2f(25, 25), ofVec2f(110, 70)},
      // A quarter turn clockwise on the screen: the view's x axis runs down
      // the picture, its y axis to the left.
      {"a quarter turn, to the right", {ofVec2f(160, 120), 100, kPi / 2}, ofVec2f(60, 50), ofVec2f(160, 140)},
      {"a quarter turn, down", {ofVec2f(160, 120), 100, kPi / 2}, ofVec2f(50, 60), ofVec2f(140, 120)},
      {"half a turn", {ofVec2f(10, 20), 100, kPi}, ofVec2f(60, 40), ofVec2f(-10, 40)},
  };
  for (const auto& c : cases) {
    const UprightView view(c.region, 101, 50);
    const ofVec2f p = view.toPicture(c.view);
    EXPECT_NEAR(p.x, c.picture.x, 1e-4) << c.name;
    EXPECT_NEAR(p.y, c.picture.y, 1e-4) << c.name;
    const ofVec2f back = view.toView(c.picture);
    EXPECT_NEAR(back.x, c.view.x, 1e-4) << c.name;
    EXPECT_NEAR(back.y, c.view.y, 1e-4) << c.name;
  }
}

// The matrix a warp reads is the same map: a point of the view lands where
// toPicture puts it, at any roll and scale.
TEST(UprightView, TheWarpsMatrixIsTheSameMap) {
  for (const float roll : {0.0f, 0.3f, -1.2f, 2.5f}) {
    const UprightView view({ofVec2f(97.25f, 131.5f), 37.5f, roll}, 64, 48);
    double m[6];
    view.pictureFromView(m);
    for (const ofVec2f v : {ofVec2f(0, 0), ofVec2f(63, 0), ofVec2f(12.5f, 40.25f)}) {
      const ofVec2f p = view.toPicture(v);
      EXPECT_NEAR(m[0] * v.x + m[1] * v.y + m[2], p.x, 1e-4) << roll;
      EXPECT_NEAR(m[3] * v.x + m[4] * v.y + m[5], p.y, 1e-4) << roll;
    }
    EXPECT_FLOAT_EQ(view.scale(), 37.5f / 48);
  }
}

}  // namespace
