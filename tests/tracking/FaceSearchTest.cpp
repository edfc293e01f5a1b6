// Where each frame is searched, as plain values: the whole picture while
// nobody is followed and every fullEvery-th frame, areas around the followed
// faces between, and the whole picture again when the areas would cost
// about as much.
#include <gtest/gtest.h>

#include <vector>

#include "FaceSearch.h"

namespace {

const ofRectangle kWhole(0, 0, 320, 240);

FaceSearch::Settings near(int32_t fullEvery) {
  FaceSearch::Settings s;
  s.near = true;
  s.fullEvery = fullEvery;
  return s;
}

bool isWhole(const std::vector<SearchArea>& areas) {
  return areas.size() == 1 && areas[0].region == kWhole && areas[0].minSide == 0 && areas[0].maxSide == 0;
}

// A cost that counts an area by its pixels: the whole picture 76800.
double pixels(const std::vector<SearchArea>& areas) {
  double sum = 0;
  for (const SearchArea& a : areas) sum += static_cast<double>(a.region.width) * a.region.height;
  return sum;
}

TEST(FaceSearch, AreasAroundTheFollowedFacesBetweenFullSearches) {
  FaceSearch search(near(3), 320, 240);
  const std::vector<ofRectangle> face{{100, 60, 40, 40}};
  EXPECT_TRUE(isWhole(search.next({}, {}))) << "nobody followed";
  const std::vector<SearchArea> areas = search.next(face, face);
  ASSERT_EQ(areas.size(), 1u) << "the face seen and followed is one";
  // 1.5 sides around the centre (120, 80), sides 2/3 to 3/2 of 40.
  EXPECT_EQ(areas[0].region, ofRectangle(60, 20, 120, 120));
  EXPECT_EQ(areas[0].minSide, 26);
  EXPECT_EQ(areas[0].maxSide, 60);
  EXPECT_FALSE(isWhole(search.next(face, face)));
  EXPECT_TRUE(isWhole(search.next(face, face))) << "every third frame";
}

TEST(FaceSearch, AreasThatWouldCostAboutAsMuchAsTheWholePictureAreTheWholePicture) {
  const struct {
    const char* name;
    std::vector<ofRectangle> faces;
    bool whole;
  } cases[] = {
      // 120 x 120 pixels: 0.19 of the picture.
      {"one small face", {{100, 60, 40, 40}}, false},
      // Areas of 58500 pixels (some clipped by the picture's edge): 0.76.
      {"five small faces",
       {{10, 10, 40, 40}, {100, 10, 40, 40}, {200, 10, 40, 40}, {100, 150, 40, 40}, {200, 150, 40, 40}},
       true},
  };
  for (const auto& c : cases) {
    FaceSearch search(near(1000), 320, 240);
    const std::vector<SearchArea> planned = search.next(c.faces, c.faces, pixels);
    EXPECT_EQ(isWhole(planned), c.whole) << c.name;
  }
  // Without a cost, or with one that cannot tell (0), the areas are
  // searched as planned.
  FaceSearch unknown(near(1000), 320, 240);
  const auto nothing = [](const std::vector<SearchArea>&) { return 0.0; };
  const std::vector<ofRectangle> many{
      {10, 10, 40, 40}, {100, 10, 40, 40}, {200, 10, 40, 40}, {100, 150, 40, 40}, {200, 150, 40, 40}};
  EXPECT_EQ(unknown.next(many, many, nothing).size(), 5u);
  FaceSearch search(near(1000), 320, 240);
  const std::vector<ofRectangle> five{
      {10, 10, 40, 40}, {100, 10, 40, 40}, {200, 10, 40, 40}, {100, 150, 40, 40}, {200, 150, 40, 40}};
  EXPECT_EQ(search.next(five, five).size(), 5u);
}

// A search of the whole picture for its cost counts as a full one: the next
// full search comes fullEvery frames later.
TEST(FaceSearch, AWholeSearchForItsCostStartsTheCountToTheNextFullSearchAgain) {
  FaceSearch search(near(3), 320, 240);
  const std::vector<ofRectangle> one{{100, 60, 40, 40}};
  const std::vector<ofRectangle> many{
      {10, 10, 40, 40}, {100, 10, 40, 40}, {200, 10, 40, 40}, {100, 150, 40, 40}, {200, 150, 40, 40}};
  EXPECT_FALSE(isWhole(search.next(one, one, pixels)));
  EXPECT_TRUE(isWhole(search.next(many, many, pixels))) << "too costly near";
  EXPECT_FALSE(isWhole(search.next(one, one, pixels)));
  EXPECT_FALSE(isWhole(search.next(one, one, pixels)));
  EXPECT_TRUE(isWhole(search.next(one, one, pixels))) << "the third frame after the costly one";
}

// Large faces' areas reach over a quarter of the picture and become the
// whole picture at the faces' sizes: two of them are one search at both
// faces' sizes.
TEST(FaceSearch, AreasThatBecameTheWholePictureAreOneSearchAtAllTheirSizes) {
  FaceSearch search(near(1000), 320, 240);
  const std::vector<ofRectangle> large{{20, 20, 100, 100}, {180, 60, 140, 140}};
  const std::vector<SearchArea> areas = search.next(large, large);
  ASSERT_EQ(areas.size(), 1u);
  EXPECT_EQ(areas[0].region, kWhole);
  EXPECT_EQ(areas[0].minSide, 66) << "2/3 of 100";
  EXPECT_EQ(areas[0].maxSide, 210) << "3/2 of 140";
}

}  // namespace
