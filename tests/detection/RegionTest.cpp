/*
 * Checks the region record: a default one is all zero and empty, and one built from a detection
 * takes its area, outline, centre and corners from the rectangle alone.
 */
#include <gtest/gtest.h>

#include "ofxCvRegion.h"

namespace {

TEST(ofxCvRegion, NewRecordIsAllZero) {
  const ofxCvRegion region;
  EXPECT_EQ(0, region.regionArea);
  EXPECT_EQ(0, region.outlineLength);
  EXPECT_EQ(ofRectangle(0, 0, 0, 0), region.boundingBox);
  EXPECT_EQ(ofPoint(0, 0, 0), region.center);
  EXPECT_FALSE(region.isHole);
  EXPECT_TRUE(region.outlinePoints.empty());
  EXPECT_EQ(0, region.outlinePointCount);
}

// A hit at (100, 60), 41 x 41, found searching the whole image and searching
// the region whose corner is (10, 20): only the bounding box moves.
TEST(ofxCvRegion, RecordOfADetection) {
  const std::vector<ofPoint> corners = {{100, 60, 0}, {141, 60, 0}, {141, 101, 0}, {100, 101, 0}};
  const struct {
    int regionX, regionY;
    ofRectangle box;
  } cases[] = {{0, 0, {100, 60, 41, 41}}, {10, 20, {110, 80, 41, 41}}};
  for (const auto& c : cases) {
    const ofxCvRegion region = ofxCvRegionFromDetection(cv::Rect(100, 60, 41, 41), c.regionX, c.regionY);
    // For 41 x 41, the area is 41 * 41 = 1681 and the outline is 4 * 41 = 164. The centre is (100
    // + 20.5, 60 + 20.5). Only the box adds the corner, giving (110, 80) for (10, 20).
    EXPECT_EQ(1681.0f, region.regionArea);
    EXPECT_EQ(164.0f, region.outlineLength);
    EXPECT_EQ(c.box, region.boundingBox);
    EXPECT_EQ(ofPoint(120.5f, 80.5f, 0), region.center);
    EXPECT_FALSE(region.isHole);
    EXPECT_EQ(corners, region.outlinePoints);
    EXPECT_EQ(4, region.outlinePointCount);
  }
}

}  // namespace
