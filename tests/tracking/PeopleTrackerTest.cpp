// Several people without any window: ids as faces come and go, the gate and
// the pairing when faces could go to several people, the markers' limits,
// and one person next to the single tracker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Assignment.h"
#include "FaceTracker.h"
#include "Following.h"
#include "PeopleTracker.h"

namespace {

// A face of side `side` centred on (x, y).
ofRectangle face(float x, float y, float side) { return {x - side / 2, y - side / 2, side, side}; }

// One draw: the faces in the finder's order, and whether a new camera frame
// brought them (false: a draw that shows the previous frame again).
struct Draw {
  std::vector<ofRectangle> faces;
  bool newFrame = true;
};

PeopleTracker::Limits limits(int32_t maxPeople, int32_t lostAfter = 15, float gate = 10, float maxStep = 25,
                             float maxSizeStep = 10) {
  PeopleTracker::Limits l;
  l.maxPeople = maxPeople;
  l.lostAfter = lostAfter;
  l.gate = gate;
  l.maxStep = maxStep;
  l.maxSizeStep = maxSizeStep;
  return l;
}

// "1 2 +2 -3": the ids followed after the draw, then those who entered (+)
// and left (-) on it.
std::string describe(const PeopleTracker& tracker, const PeopleTracker::Step& step) {
  std::string text;
  const auto add = [&](const std::string& word) { text += (text.empty() ? "" : " ") + word; };
  for (const auto& person : tracker.people()) add(std::to_string(person.id));
  for (const int32_t id : step.entered) add("+" + std::to_string(id));
  for (const int32_t id : step.left) add("-" + std::to_string(id));
  return text;
}

const PeopleTracker::Person* personWithId(const PeopleTracker& tracker, int32_t id) {
  for (const auto& person : tracker.people()) {
    if (person.id == id) return &person;
  }
  return nullptr;
}

const ofRectangle A = face(80, 120, 60), B = face(240, 120, 60), C = face(160, 50, 50);
const ofRectangle wideB = face(240, 120, 70);
// A false detection somewhere else.
const ofRectangle F = face(160, 200, 30);

TEST(PeopleTracker, IdsAsFacesComeAndGo) {
  const Draw a{{A}}, ab{{A, B}}, ba{{B, A}}, abc{{A, B, C}}, bc{{B, C}}, af{{A, F}}, none{{}};
  const Draw aAgain{{A}, false}, afAgain{{A, F}, false}, fOnly{{F}}, fAgain{{F}, false};
  const struct {
    const char* name;
    int32_t maxPeople, lostAfter;
    std::vector<Draw> draws;
    std::vector<std::string> expected;  // describe() after each draw
    std::vector<std::pair<int32_t, ofRectangle>> finalFaces;  // id, its last accepted face
  } cases[] = {
      {"two faces standing still keep ids 1 and 2 in order of first acceptance", 2, 15,
       {a, a, ba, ba, ab, ba, ab},
       {"", "1 +1", "1", "1 2 +2", "1 2", "1 2", "1 2"},
       {{1, A}, {2, B}}},
      {"two faces confirmed on one draw: the wider gets the lower id", 5, 15,
       {{{A, wideB}}, {{A, wideB}}, {{wideB, A}}},
       {"", "1 2 +1 +2", "1 2"},
       {{1, wideB}, {2, A}}},
      {"one leaves after lost-after draws and comes back as a new id", 5, 3,
       {ab, ab, a, a, a, ab, ab, ab},
       {"", "1 2 +1 +2", "1 2", "1 2", "1 -2", "1", "1 3 +3", "1 3"},
       {{1, A}, {3, B}}},
      {"a face missing for fewer than lost-after draws keeps its id", 5, 3,
       {ab, ab, a, a, ab, a, a, ab},
       {"", "1 2 +1 +2", "1 2", "1 2", "1 2", "1 2", "1 2", "1 2"},
       {{1, A}, {2, B}}},
      {"lost after 1: gone on the first draw without its face", 5, 1,
       {a, a, none, a, a},
       {"", "1 +1", "-1", "", "2 +2"},
       {{2, A}}},
      {"a third face beyond 2 waits until one leaves, then starts at once", 2, 2,
       {ab, ab, abc, abc, abc, bc, bc, bc},
       {"", "1 2 +1 +2", "1 2", "1 2", "1 2", "1 2", "2 3 +3 -1", "2 3"},
       {{2, B}, {3, C}}},
      {"a false detection in a single frame never becomes a person", 5, 15,
       {a, a, af, a, a, af, a},
       {"", "1 +1", "1", "1", "1", "1", "1"},
       {{1, A}}},
      {"nor when that frame is drawn three times", 5, 15,
       {a, a, af, afAgain, afAgain, a, aAgain},
       {"", "1 +1", "1", "1", "1", "1", "1"},
       {{1, A}}},
      {"a face confirms on the next camera frame, not on the next draw", 5, 15,
       {fOnly, fAgain, fAgain, fOnly, fAgain},
       {"", "", "", "1 +1", "1"},
       {{1, F}}},
      {"nobody while the picture is empty", 5, 15, {none, none, none}, {"", "", ""}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PeopleTracker tracker(limits(c.maxPeople, c.lostAfter));
    ASSERT_EQ(c.draws.size(), c.expected.size());
    for (size_t d = 0; d < c.draws.size(); ++d) {
      const PeopleTracker::Step step = tracker.step(c.draws[d].faces, c.draws[d].newFrame);
      EXPECT_EQ(describe(tracker, step), c.expected[d]) << "draw " << d + 1;
    }
    ASSERT_EQ(tracker.people().size(), c.finalFaces.size());
    for (const auto& [id, expectedFace] : c.finalFaces) {
      const PeopleTracker::Person* person = personWithId(tracker, id);
      ASSERT_NE(person, nullptr) << "id " << id;
      EXPECT_EQ(person->face, expectedFace) << "id " << id;
    }
  }
}

TEST(PeopleTracker, ThirtyTwoAtOnceTheWidestFirstAndTheThirtyThirdWaits) {
  // 33 faces of widths 20 to 52 on a grid, each far outside the others'
  // gates; the finder lists them narrowest first.
  std::vector<ofRectangle> faces;
  for (int i = 0; i < 33; ++i) faces.push_back(face(20.0f + 28 * (i % 11), 40.0f + 80 * (i / 11), 20.0f + i));
  PeopleTracker tracker(limits(32, 2));
  tracker.step(faces, true);
  const PeopleTracker::Step started = tracker.step(faces, true);
  ASSERT_EQ(started.entered.size(), 32u);
  ASSERT_EQ(tracker.people().size(), 32u);
  for (int32_t id = 1; id <= 32; ++id) {
    EXPECT_EQ(tracker.people()[id - 1].id, id);
    EXPECT_EQ(tracker.people()[id - 1].face, faces[33 - id]) << "id " << id << ": the widest first";
  }
  // The widest face goes; after lost-after draws the narrowest takes its place.
  std::vector<ofRectangle> without(faces.begin(), faces.end() - 1);
  tracker.step(without, true);
  const PeopleTracker::Step changed = tracker.step(without, true);
  EXPECT_EQ(changed.left, std::vector<int32_t>{1});
  EXPECT_EQ(changed.entered, std::vector<int32_t>{33});
  EXPECT_EQ(tracker.people().back().face, faces[0]);
}

TEST(PeopleTracker, TwoFacesPassingEachOtherSlowlyKeepTheirIds) {
  // A goes right and B left, 2 pixels a draw, 6 pixels apart in height and 4
  // in size: while they pass, each face also lies within the other's gate.
  const float gate = 10;
  PeopleTracker tracker(limits(2, 15, gate));
  bool crossedWithinGate = false;
  ofRectangle lastA, lastB;
  for (int d = 0; d < 40; ++d) {
    const ofRectangle a = face(120.0f + 2 * d, 120, 40), b = face(200.0f - 2 * d, 126, 44);
    if (d > 0 && gateDistanceSquared(lastA, b) < gate * gate && gateDistanceSquared(lastB, a) < gate * gate) {
      crossedWithinGate = true;
    }
    // The finder's order changes from draw to draw.
    const std::vector<ofRectangle> faces = d % 3 == 0 ? std::vector<ofRectangle>{b, a} : std::vector<ofRectangle>{a, b};
    tracker.step(faces, true);
    lastA = a;
    lastB = b;
    if (d == 0) continue;
    ASSERT_EQ(tracker.people().size(), 2u) << "draw " << d + 1;
    const PeopleTracker::Person* one = personWithId(tracker, 1);
    const PeopleTracker::Person* two = personWithId(tracker, 2);
    ASSERT_TRUE(one && two) << "draw " << d + 1;
    // Started together: the wider, B, has id 1.
    EXPECT_EQ(one->face, b) << "draw " << d + 1;
    EXPECT_EQ(two->face, a) << "draw " << d + 1;
  }
  EXPECT_TRUE(crossedWithinGate) << "the scene did not test the pairing";
}

TEST(PeopleTracker, ThePairingWithTheMostPeopleAndTheLeastTotalDistanceWins) {
  // Persons 1 and 2 stand at p1 and p2 (same size and height, p1 first in
  // the finder's list), then the next frame brings two faces.
  const struct {
    const char* name;
    float gate;
    float p1, p2;                          // centre x of the people's faces
    std::vector<ofRectangle> next;         // the next frame's faces
    ofRectangle forOne, forTwo;            // the faces persons 1 and 2 take
  } cases[] = {
      // Nearest first would pair 1 with x 102 (2) and 2 with x 92 (14): 16.
      {"both paired either way: least total", 20, 100, 106, {face(102, 100, 40), face(92, 100, 40)},
       face(92, 100, 40), face(102, 100, 40)},
      // Nearest first would pair 1 with x 101 (1) and leave 2 without any.
      {"the most people paired before the least distance", 10, 100, 106,
       {face(101, 100, 40), face(92, 100, 40)}, face(92, 100, 40), face(101, 100, 40)},
      // Every distance is the same (dx 5, dy 3): the lower id takes the
      // face earlier in the list, in either order.
      {"equal totals: the lower id takes the earlier face", 10, 100, 110,
       {face(105, 103, 40), face(105, 97, 40)}, face(105, 103, 40), face(105, 97, 40)},
      {"equal totals, the list the other way round", 10, 100, 110,
       {face(105, 97, 40), face(105, 103, 40)}, face(105, 97, 40), face(105, 103, 40)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PeopleTracker tracker(limits(2, 15, c.gate));
    const std::vector<ofRectangle> standing{face(c.p1, 100, 40), face(c.p2, 100, 40)};
    tracker.step(standing, true);
    tracker.step(standing, true);
    ASSERT_EQ(personWithId(tracker, 1)->face, standing[0]);
    ASSERT_EQ(personWithId(tracker, 2)->face, standing[1]);
    const PeopleTracker::Step step = tracker.step(c.next, true);
    EXPECT_TRUE(step.entered.empty() && step.left.empty());
    EXPECT_EQ(personWithId(tracker, 1)->face, c.forOne);
    EXPECT_EQ(personWithId(tracker, 2)->face, c.forTwo);
    EXPECT_EQ(personWithId(tracker, 1)->drawsSinceAccepted, 0);
    EXPECT_EQ(personWithId(tracker, 2)->drawsSinceAccepted, 0);
  }
}

TEST(PeopleTracker, MarkersStepAtMostMaxStepAndMaxSizeStepPerDraw) {
  // Three faces racing across the picture and growing, each move within a
  // wide gate; the markers lag behind, then land on the faces once they stop.
  const struct {
    float maxStep, maxSizeStep, gate;
  } cases[] = {{5, 2, 40}, {8, 3, 30}, {0.5f, 0.25f, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE("max step " + std::to_string(c.maxStep) + ", max size step " + std::to_string(c.maxSizeStep));
    PeopleTracker tracker(limits(3, 15, c.gate, c.maxStep, c.maxSizeStep));
    const float speed = c.gate / 3;
    std::vector<ofRectangle> faces;
    std::vector<PeopleTracker::Person> before;
    bool limitReached = false;
    for (int d = 0; d < 200; ++d) {
      const float t = static_cast<float>(std::min(d, 10));
      faces = {face(40 + speed * t, 60 + speed * t / 2, 30 + speed * t / 4),
               face(280 - speed * t, 60, 40 + speed * t / 5), face(160, 200 - speed * t, 30)};
      tracker.step(faces, true);
      const auto& now = tracker.people();
      if (now.size() == before.size()) {
        for (size_t p = 0; p < now.size(); ++p) {
          const double moved = std::hypot(static_cast<double>(now[p].centre.x) - before[p].centre.x,
                                          static_cast<double>(now[p].centre.y) - before[p].centre.y);
          const double resized = std::fabs(static_cast<double>(now[p].side) - before[p].side);
          // Within the rounding of a float position of a few hundred pixels.
          EXPECT_LE(moved, c.maxStep + 1e-4) << "draw " << d + 1 << ", id " << now[p].id;
          EXPECT_LE(resized, c.maxSizeStep + 1e-4) << "draw " << d + 1 << ", id " << now[p].id;
          if (moved > c.maxStep - 1e-4 || resized > c.maxSizeStep - 1e-4) limitReached = true;
        }
      }
      before = now;
    }
    EXPECT_TRUE(limitReached) << "the faces never outran the markers";
    ASSERT_EQ(tracker.people().size(), 3u);
    for (const auto& person : tracker.people()) {
      const ofPoint centre = person.face.getCenter();
      EXPECT_EQ(person.centre, ofVec2f(centre.x, centre.y)) << "id " << person.id;
      EXPECT_EQ(person.side, person.face.width) << "id " << person.id;
    }
  }
}

TEST(PeopleTracker, OnePersonMovesFloatForFloatAsTheSingleTracker) {
  // One face wandering by less than the gate per frame, sometimes missing
  // for a few frames, sometimes drawn again without a new frame. The single
  // tracker starts on the face's first position, where the person's marker
  // starts; from the person's first draw on, both markers agree exactly and
  // the person is followed exactly while the single tracker's face counts
  // as found. (A face moving faster than the gate is where they differ on
  // purpose; see PeopleTracker.h.)
  const struct {
    float gate, maxStep, maxSizeStep;
    int32_t lostAfter;
  } cases[] = {{10, 25, 10, 15}, {30, 3, 1, 4}, {20, 0.7f, 0.3f, 30}};
  for (const auto& c : cases) {
    SCOPED_TRACE("gate " + std::to_string(c.gate) + ", max step " + std::to_string(c.maxStep));
    uint32_t seed = 12345;
    const auto next = [&](int range) {  // a fixed pseudo-random sequence in [-range, range]
      seed = seed * 1664525u + 1013904223u;
      return static_cast<int>((seed >> 8) % static_cast<uint32_t>(2 * range + 1)) - range;
    };
    ofRectangle current = face(150.5f, 110, 64);
    FaceTracker single({c.maxStep, c.maxSizeStep, c.gate, c.lostAfter}, {150.5f, 110}, 64);
    PeopleTracker people(limits(1, c.lostAfter, c.gate, c.maxStep, c.maxSizeStep));
    int compared = 0, missing = 0;
    std::vector<ofRectangle> shown;
    for (int d = 0; d < 600; ++d) {
      bool newFrame = true;
      if (d == 0) {
        shown = {current};
      } else if (d > 1 && !shown.empty() && next(4) == 4) {
        newFrame = false;  // the previous frame drawn again
      } else if (d > 1 && (missing > 0 || next(20) == 20)) {
        // A few frames without the face, fewer than lost-after in all.
        missing = missing > 0 ? missing - 1 : std::min<int>(next(3) + 3, c.lostAfter - 2);
        shown = {};
      } else {
        // Moves well within the gate: x and y by at most s, the side by s / 2.
        const float s = std::floor(c.gate / 5);
        const float side = std::clamp(current.width + next(1) * s / 2, 30.0f, 100.0f);
        current = ofRectangle(std::clamp(current.x + s * next(1), 0.0f, 320 - side),
                              std::clamp(current.y + s * next(1), 0.0f, 240 - side), side, side);
        shown = {current};
      }
      single.step(shown);
      people.step(shown, newFrame);
      if (d == 0) continue;
      ASSERT_EQ(people.people().size() == 1, single.isFound()) << "draw " << d + 1;
      if (!single.isFound()) continue;
      EXPECT_EQ(people.people()[0].id, 1);
      EXPECT_EQ(people.people()[0].centre, single.smoothPos) << "draw " << d + 1;
      EXPECT_EQ(people.people()[0].side, single.smoothSize) << "draw " << d + 1;
      ++compared;
    }
    EXPECT_GT(compared, 400);
  }
}

TEST(PeopleTracker, RefusesLimitsBelowOne) {
  EXPECT_THROW(PeopleTracker(limits(0)), std::invalid_argument);
  EXPECT_THROW(PeopleTracker(limits(2, 0)), std::invalid_argument);
}

// ---- The pairing itself, against every pairing of small tables ----------

// The three criteria of a pairing, as assignRowsToColumns ranks them.
struct Rank {
  int64_t pairs = 0, total = 0, order = 0;
  bool operator==(const Rank& o) const { return pairs == o.pairs && total == o.total && order == o.order; }
  bool better(const Rank& o) const {
    if (pairs != o.pairs) return pairs > o.pairs;
    if (total != o.total) return total < o.total;
    return order < o.order;
  }
};

Rank rankOf(int rows, int columns, const std::vector<int64_t>& cost, const std::vector<int>& pairing) {
  Rank rank;
  std::vector<bool> used(columns, false);
  for (int r = 0; r < rows; ++r) {
    const int c = pairing[r];
    if (c < 0) continue;
    EXPECT_LT(c, columns);
    EXPECT_FALSE(used[c]) << "column " << c << " paired twice";
    EXPECT_NE(cost[r * columns + c], kForbidden) << "a forbidden pair";
    used[c] = true;
    ++rank.pairs;
    rank.total += cost[r * columns + c];
    rank.order += static_cast<int64_t>(rows - r) * c;
  }
  return rank;
}

// The best rank over every pairing, by trying them all.
Rank bestRank(int rows, int columns, const std::vector<int64_t>& cost) {
  Rank best{-1, 0, 0};
  std::vector<int> pairing(rows, -1);
  std::vector<bool> used(columns, false);
  std::function<void(int)> visit = [&](int r) {
    if (r == rows) {
      const Rank rank = rankOf(rows, columns, cost, pairing);
      if (best.pairs < 0 || rank.better(best)) best = rank;
      return;
    }
    pairing[r] = -1;
    visit(r + 1);
    for (int c = 0; c < columns; ++c) {
      if (used[c] || cost[r * columns + c] == kForbidden) continue;
      used[c] = true;
      pairing[r] = c;
      visit(r + 1);
      used[c] = false;
      pairing[r] = -1;
    }
  };
  visit(0);
  return best;
}

TEST(Assignment, FindsTheBestPairingOfEverySmallTable) {
  // Small costs and many forbidden pairs, so that ties and unpaired rows
  // are common; rows above, equal to and below the columns.
  uint32_t seed = 2024;
  const auto next = [&](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  for (int trial = 0; trial < 3000; ++trial) {
    const int rows = static_cast<int>(next(6)), columns = static_cast<int>(next(6));
    std::vector<int64_t> cost(static_cast<size_t>(rows) * columns);
    for (int64_t& c : cost) c = next(3) == 0 ? kForbidden : static_cast<int64_t>(next(4));
    const std::vector<int> pairing = assignRowsToColumns(rows, columns, cost);
    ASSERT_EQ(pairing.size(), static_cast<size_t>(rows));
    const Rank found = rankOf(rows, columns, cost, pairing);
    const Rank best = bestRank(rows, columns, cost);
    ASSERT_TRUE(found == best) << "trial " << trial << ": " << rows << " x " << columns << ", found pairs "
                               << found.pairs << " total " << found.total << " order " << found.order
                               << ", best " << best.pairs << " " << best.total << " " << best.order;
  }
}

TEST(Assignment, RefusesATableOfTheWrongSize) {
  EXPECT_THROW(assignRowsToColumns(2, 2, {1, 2, 3}), std::invalid_argument);
  EXPECT_TRUE(assignRowsToColumns(0, 3, {}).empty());
  EXPECT_EQ(assignRowsToColumns(2, 0, {}), (std::vector<int>{-1, -1}));
}

}  // namespace
