// The single marker as plain values: which face is chosen, when the gate
// lets it through, how fast the marker follows, when a face counts as found.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FaceTracker.h"

namespace {

FaceTracker::Limits limits(float maxStep, float maxSizeStep, float gate, int32_t lostAfter = 15) {
  FaceTracker::Limits l;
  l.maxStep = maxStep;
  l.maxSizeStep = maxSizeStep;
  l.gate = gate;
  l.lostAfter = lostAfter;
  return l;
}

FaceTracker startedTracker(const FaceTracker::Limits& l = FaceTracker::Limits()) {
  return FaceTracker(l, {160, 120}, 100);
}

ofVec2f centreOf(const ofRectangle& r) {
  const ofPoint c = r.getCenter();
  return {c.x, c.y};
}

TEST(FaceTracker, ChoosesTheWidestFaceTheFirstAmongEqualsAndNeverWidthZero) {
  const struct {
    const char* name;
    std::vector<ofRectangle> faces;
    int chosen;
  } cases[] = {
      {"no face", {}, -1},
      {"one face", {{10, 10, 50, 50}}, 0},
      {"equal widths: the first", {{10, 10, 50, 50}, {200, 100, 50, 50}}, 0},
      {"a wider one later", {{10, 10, 50, 50}, {200, 100, 51, 51}, {100, 100, 30, 30}}, 1},
      {"width 0 alone", {{5, 5, 0, 0}}, -1},
      {"width 0 before a face", {{5, 5, 0, 0}, {20, 20, 40, 40}}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FaceTracker tracker = startedTracker();
    EXPECT_EQ(tracker.step(c.faces).chosen, c.chosen);
    if (c.chosen >= 0) {
      EXPECT_EQ(tracker.lastFace, c.faces[c.chosen]);
    } else {
      EXPECT_EQ(tracker.lastFace, ofRectangle(0, 0, 0, 0));
    }
  }
}

TEST(FaceTracker, TheGateAtSeveralRadii) {
  const ofRectangle last{100, 60, 80, 80};
  const struct {
    const char* name;
    float gate;
    ofRectangle last, face;
    bool accepted;
  } cases[] = {
      {"gate 10, centre shift (9, 0): d 81", 10, last, {109, 60, 80, 80}, true},
      {"gate 10, centre shift (10, 0): d 100", 10, last, {110, 60, 80, 80}, false},
      {"gate 10, centre shift (6, 8): d 100", 10, last, {106, 68, 80, 80}, false},
      {"gate 10, 80 grows to 86: d 90", 10, last, {100, 60, 86, 86}, true},
      {"gate 10, 80 grows to 87: d 122.5", 10, last, {100, 60, 87, 87}, false},
      {"gate 10, first face after start: d 42400", 10, {0, 0, 0, 0}, {100, 60, 80, 80}, false},
      {"gate 5, shift (4, 0): d 16", 5, last, {104, 60, 80, 80}, true},
      {"gate 5, shift (5, 0): d 25", 5, last, {105, 60, 80, 80}, false},
      {"gate 5, shift (3, 4): d 25", 5, last, {103, 64, 80, 80}, false},
      {"gate 5, 80 grows to 83: d 22.5", 5, last, {100, 60, 83, 83}, true},
      {"gate 5, 80 grows to 84: d 40", 5, last, {100, 60, 84, 84}, false},
      {"gate 20, shift (19, 0): d 361", 20, last, {119, 60, 80, 80}, true},
      {"gate 20, shift (20, 0): d 400", 20, last, {120, 60, 80, 80}, false},
      {"gate 20, shift (12, 16): d 400", 20, last, {112, 76, 80, 80}, false},
      {"gate 20, 80 grows to 92: d 360", 20, last, {100, 60, 92, 92}, true},
      {"gate 20, 80 grows to 94: d 490", 20, last, {100, 60, 94, 94}, false},
      {"gate 0.5, shift (0.25, 0.25): d 0.125", 0.5f, last, {100.25f, 60.25f, 80, 80}, true},
      {"gate 0.5, shift (0.5, 0): d 0.25", 0.5f, last, {100.5f, 60, 80, 80}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FaceTracker tracker = startedTracker(limits(25, 10, c.gate));
    tracker.lastFace = c.last;
    const FaceTracker::Step step = tracker.step({c.face});
    EXPECT_EQ(step.chosen, 0);
    EXPECT_EQ(step.accepted, c.accepted);
    EXPECT_EQ(tracker.targetPos, c.accepted ? centreOf(c.face) : ofVec2f(160, 120));
    EXPECT_EQ(tracker.targetSize, c.accepted ? c.face.width : 100.0f);
    EXPECT_EQ(tracker.lastFace, c.face) << "remembered either way";
  }
}

// The widest face is measured against the previous draw's widest face, not
// against the target: a wider face elsewhere moves lastFace without being
// followed, and a face of width 0 is never chosen nor remembered.
TEST(FaceTracker, TheWidestFaceMeetsTheGateAgainstThePreviousWidest) {
  FaceTracker tracker = startedTracker();
  // Equal widths far apart: lastFace sits on the first one, which is chosen.
  tracker.lastFace = {10, 10, 50, 50};
  EXPECT_TRUE(tracker.step({{10, 10, 50, 50}, {200, 100, 50, 50}, {100, 100, 30, 30}}).accepted);
  EXPECT_EQ(tracker.targetPos, ofVec2f(35, 35));
  EXPECT_EQ(tracker.lastFace, ofRectangle(10, 10, 50, 50));

  // A strictly wider face later in the list is chosen, and jumps the gate.
  const FaceTracker::Step wider = tracker.step({{10, 10, 50, 50}, {200, 100, 51, 51}});
  EXPECT_EQ(wider.chosen, 1);
  EXPECT_FALSE(wider.accepted);
  EXPECT_EQ(tracker.targetPos, ofVec2f(35, 35));
  EXPECT_EQ(tracker.lastFace, ofRectangle(200, 100, 51, 51));

  // A face of width 0 is never chosen: not even where the gate would take it
  // (it equals lastFace), and it does not become lastFace.
  FaceTracker fresh = startedTracker();
  fresh.lastFace = {5, 5, 0, 0};
  fresh.step({{5, 5, 0, 0}});
  EXPECT_EQ(fresh.targetPos, ofVec2f(160, 120));
  fresh.lastFace = {100, 60, 80, 80};
  fresh.step({{5, 5, 0, 0}});
  EXPECT_EQ(fresh.lastFace, ofRectangle(100, 60, 80, 80));
}

TEST(FaceTracker, AFacePanning12PixelsPerDrawIsFollowedOnlyWithAWiderGate) {
  // A new detection on every draw: the face at x 40, 52, 64, ... 148, after
  // two draws at its start (the first face after start is refused), and
  // then holding still at 148.
  std::vector<ofRectangle> draws{{40, 60, 80, 80}};
  for (int k = 0; k < 10; ++k) draws.push_back({40.0f + 12 * k, 60, 80, 80});
  draws.push_back(draws.back());
  const struct {
    float gate;
    std::vector<float> targetX;  // target centre x after each draw
  } cases[] = {
      // d = 144 per draw: refused for the whole pan, caught when it stops.
      {10, {160, 80, 80, 80, 80, 80, 80, 80, 80, 80, 80, 188}},
      {15, {160, 80, 92, 104, 116, 128, 140, 152, 164, 176, 188, 188}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("gate " + std::to_string(c.gate));
    FaceTracker tracker = startedTracker(limits(25, 10, c.gate));
    for (size_t i = 0; i < draws.size(); ++i) {
      tracker.step({draws[i]});
      EXPECT_EQ(tracker.targetPos.x, c.targetX[i]) << "draw " << i + 1;
    }
  }
}

TEST(FaceTracker, TheMarkerStepsAtMostMaxStepAndMaxSizeStepPerDraw) {
  const struct {
    const char* name;
    float maxStep, maxSizeStep;
    ofVec2f target;
    float targetSize;
    std::vector<ofVec2f> positions;
    std::vector<float> sizes;
  } cases[] = {
      {"max step 25, 100 pixels along x: there on the fourth draw", 25, 10, {260, 120}, 100,
       {{185, 120}, {210, 120}, {235, 120}, {260, 120}, {260, 120}}, {100, 100, 100, 100, 100}},
      {"max size step 10, size 160 after 100: there on the sixth draw", 25, 10, {160, 120}, 160,
       {{160, 120}, {160, 120}, {160, 120}, {160, 120}, {160, 120}, {160, 120}, {160, 120}},
       {110, 120, 130, 140, 150, 160, 160}},
      {"max size step 10, size 95 after 100: there in one draw", 25, 10, {160, 120}, 95,
       {{160, 120}, {160, 120}}, {95, 95}},
      {"max step 25, along the diagonal (30, 40): 25 then the rest", 25, 10, {190, 160}, 100,
       {{175, 140}, {190, 160}}, {100, 100}},
      {"max step 10, 30 along x", 10, 10, {190, 120}, 100,
       {{170, 120}, {180, 120}, {190, 120}, {190, 120}}, {100, 100, 100, 100}},
      {"max step 10, diagonal (30, 40)", 10, 10, {190, 160}, 100,
       {{166, 128}, {172, 136}, {178, 144}, {184, 152}, {190, 160}}, {100, 100, 100, 100, 100}},
      {"max step 40, 100 along x", 40, 10, {260, 120}, 100,
       {{200, 120}, {240, 120}, {260, 120}}, {100, 100, 100}},
      {"max step 0.5, one pixel", 0.5f, 10, {161, 120}, 100,
       {{160.5f, 120}, {161, 120}}, {100, 100}},
      {"max size step 4, 100 to 110", 25, 4, {160, 120}, 110,
       {{160, 120}, {160, 120}, {160, 120}, {160, 120}}, {104, 108, 110, 110}},
      {"max size step 30, 100 to 160", 25, 30, {160, 120}, 160,
       {{160, 120}, {160, 120}, {160, 120}}, {130, 160, 160}},
      {"max size step 25, 100 to 60", 25, 25, {160, 120}, 60, {{160, 120}, {160, 120}}, {75, 60}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FaceTracker tracker = startedTracker(limits(c.maxStep, c.maxSizeStep, 10));
    tracker.targetPos = c.target;
    tracker.targetSize = c.targetSize;
    for (size_t i = 0; i < c.positions.size(); ++i) {
      tracker.step({});
      EXPECT_EQ(tracker.smoothPos, c.positions[i]) << "draw " << i + 1;
      EXPECT_EQ(tracker.smoothSize, c.sizes[i]) << "draw " << i + 1;
    }
  }
}

TEST(FaceTracker, AFaceIsFoundFromItsAcceptanceUntilLostAfterDrawsWithoutOne) {
  // One character a draw: '.' no face, 'A' and 'B' two faces far apart (so
  // each refuses the other at the gate). Found: '1' or '0' after each draw.
  const std::string still15(14, '1');
  const struct {
    const char* name;
    int32_t lostAfter;
    std::string draws, found;
  } cases[] = {
      {"lost after 1: found only on accepting draws", 1, "..AA.A.BB", "000101001"},
      {"lost after 15: 14 draws without a face keep it, the 15th loses it", 15,
       "AA" + std::string(15, '.') + "A", "01" + still15 + "0" + "1"},
      {"lost after 15: faces refused at the gate do not count", 15,
       "AA" + std::string("BABABABABABABAB"), "01" + still15 + "0"},
      {"lost after 15: a face that stays is found for good", 15, std::string(40, 'A'),
       "0" + std::string(39, '1')},
      {"never a face", 15, std::string(20, '.'), std::string(20, '0')},
  };
  const ofRectangle a{100, 60, 80, 80}, b{10, 10, 80, 80};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FaceTracker tracker = startedTracker(limits(25, 10, 10, c.lostAfter));
    EXPECT_FALSE(tracker.isFound());
    std::string found;
    for (const char d : c.draws) {
      tracker.step(d == 'A' ? std::vector<ofRectangle>{a} : d == 'B' ? std::vector<ofRectangle>{b}
                                                                       : std::vector<ofRectangle>{});
      found += tracker.isFound() ? '1' : '0';
    }
    EXPECT_EQ(found, c.found);
  }
}

}  // namespace
