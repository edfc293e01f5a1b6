// The people report and the TUIO bundles as the sender sends them: byte for
// byte for a small scene, and TUIO's velocities and acceleration timed by
// the camera frames, however the draws fall between them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "OscBytes.h"
#include "OscPacket.h"
#include "PeopleReport.h"
#include "TuioReport.h"
#include "ofxOscSender.h"

using testsupport::Bytes;
using testsupport::hex;

namespace {

// OSC pieces, written out independently of the code under test.
Bytes oscString(const std::string& s) {
  Bytes b = s;
  b.append(4 - s.size() % 4, '\0');
  return b;
}
Bytes i32(int32_t v) { return osctest::bigEndian32(static_cast<uint32_t>(v)); }
Bytes f32(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return osctest::bigEndian32(bits);
}
Bytes message(const std::string& address, const std::string& tags, const Bytes& arguments) {
  return oscString(address) + oscString("," + tags) + arguments;
}

// The one bundle of a report that fits a datagram.
const ofxOscGroup& only(const std::vector<ofxOscGroup>& bundles) {
  EXPECT_EQ(bundles.size(), 1u);
  static const ofxOscGroup none;
  return bundles.empty() ? none : bundles.front();
}

PeopleTracker::Person person(int32_t id, float x, float y, float side) {
  PeopleTracker::Person p;
  p.id = id;
  p.centre = ofVec2f(x, y);
  p.side = side;
  return p;
}

class SentBundles : public testing::Test {
 protected:
  // The datagram ofxOscSender::transmitBundle would send.
  static Bytes sent(const ofxOscGroup& bundle) {
    static char buffer[ofxOscSender::kBundlePacketBytes];
    return Bytes(buffer, writeBundlePacket(bundle, buffer, sizeof buffer));
  }
};

TEST_F(SentBundles, ThePeopleReportByteForByte) {
  PeopleReport report(320, 240);
  // Person 1 in the middle, person 3 who just came, person 2 just gone;
  // x of 107 pixels is not a binary fraction of 320: rounded once from double.
  const std::vector<PeopleTracker::Person> people{person(1, 160, 120, 80), person(3, 107, 60, 40)};
  PeopleTracker::Step step;
  step.entered = {3};
  step.left = {2};
  const Bytes first = sent(only(report.next(people, step)));
  const Bytes expectedFirst = osctest::bundleOf({
      message("/faces/frame", "i", i32(1)),
      message("/faces/alive", "ii", i32(1) + i32(3)),
      message("/faces/enter", "i", i32(3)),
      message("/faces/leave", "i", i32(2)),
      message("/faces/face", "ifff", i32(1) + f32(0) + f32(0) + f32(0.25f)),
      message("/faces/face", "ifff",
              i32(3) + f32(static_cast<float>(107.0 / 320 - 0.5)) + f32(-0.25f) + f32(0.125f)),
  });
  EXPECT_EQ(hex(first), hex(expectedFirst));

  // The next draw: nobody left, and the frame counts on.
  const Bytes second = sent(only(report.next({}, {})));
  const Bytes expectedSecond = osctest::bundleOf({
      message("/faces/frame", "i", i32(2)),
      message("/faces/alive", "", ""),
  });
  EXPECT_EQ(hex(second), hex(expectedSecond));
}

TEST_F(SentBundles, TuioCursorsAndBlobsByteForByte) {
  TuioReport report("facetracker@test", 320, 240);
  // Sides 60 and 120 are binary fractions of both 320 and 240.
  const std::vector<PeopleTracker::Person> first{person(2, 160, 120, 60), person(5, 80, 60, 120)};
  report.next(first, 10.0, true);
  // 0.25 s later person 2 moved by (60, -60) pixels: (0.1875, -0.25) of the
  // picture, a velocity of (0.75, -1) per second, speed 1.25 from 0.
  const std::vector<PeopleTracker::Person> second{person(2, 220, 60, 60), person(5, 80, 60, 120)};
  const TuioReport::Bundles bundles = report.next(second, 10.25, true);

  const Bytes source = oscString("source") + oscString("facetracker@test");
  const Bytes alive = oscString("alive") + i32(2) + i32(5);
  const Bytes fseq = oscString("fseq") + i32(2);
  EXPECT_EQ(hex(sent(only(bundles.cursors))),
            hex(osctest::bundleOf({
                message("/tuio/2Dcur", "ss", source),
                message("/tuio/2Dcur", "sii", alive),
                message("/tuio/2Dcur", "sifffff",
                        oscString("set") + i32(2) + f32(0.6875f) + f32(0.25f) + f32(0.75f) + f32(-1) + f32(5)),
                message("/tuio/2Dcur", "sifffff",
                        oscString("set") + i32(5) + f32(0.25f) + f32(0.25f) + f32(0) + f32(0) + f32(0)),
                message("/tuio/2Dcur", "si", fseq),
            })));
  // w, h: 60 of 320 and of 240; area w * h.
  EXPECT_EQ(hex(sent(only(bundles.blobs))),
            hex(osctest::bundleOf({
                message("/tuio/2Dblb", "ss", source),
                message("/tuio/2Dblb", "sii", alive),
                message("/tuio/2Dblb", "sifffffffffff",
                        oscString("set") + i32(2) + f32(0.6875f) + f32(0.25f) + f32(0) + f32(0.1875f) +
                            f32(0.25f) + f32(0.046875f) + f32(0.75f) + f32(-1) + f32(0) + f32(5) + f32(0)),
                message("/tuio/2Dblb", "sifffffffffff",
                        oscString("set") + i32(5) + f32(0.25f) + f32(0.25f) + f32(0) + f32(0.375f) + f32(0.5f) +
                            f32(0.1875f) + f32(0) + f32(0) + f32(0) + f32(0) + f32(0)),
                message("/tuio/2Dblb", "si", fseq),
            })));
}

TEST(TuioReport, NobodyIsAnEmptyAliveBetweenSourceAndFseq) {
  TuioReport report("facetracker@test", 320, 240);
  const TuioReport::Bundles bundles = report.next({}, 0, true);
  for (const ofxOscGroup* bundle : {&only(bundles.cursors), &only(bundles.blobs)}) {
    ASSERT_EQ(bundle->getMessageCount(), 3);
    EXPECT_EQ(bundle->getMessageAt(0).getArgAsString(0), "source");
    EXPECT_EQ(bundle->getMessageAt(1).getArgAsString(0), "alive");
    EXPECT_EQ(bundle->getMessageAt(1).getArgCount(), 1);
    EXPECT_EQ(bundle->getMessageAt(2).getArgAsString(0), "fseq");
    EXPECT_EQ(bundle->getMessageAt(2).getArgAsInt32(1), 1);
  }
}

// The velocity (both profiles) and acceleration of the one person in a
// draw's bundles.
struct Motion {
  float vx, vy, m;
};
Motion motionIn(const TuioReport::Bundles& bundles) {
  const ofxOscMessage& cursor = only(bundles.cursors).getMessageAt(2);
  const ofxOscMessage& blob = only(bundles.blobs).getMessageAt(2);
  EXPECT_EQ(cursor.getArgAsString(0), "set");
  EXPECT_EQ(blob.getArgAsString(0), "set");
  EXPECT_EQ(blob.getArgAsFloat(8), cursor.getArgAsFloat(4));
  EXPECT_EQ(blob.getArgAsFloat(9), cursor.getArgAsFloat(5));
  EXPECT_EQ(blob.getArgAsFloat(11), cursor.getArgAsFloat(6));
  return {cursor.getArgAsFloat(4), cursor.getArgAsFloat(5), cursor.getArgAsFloat(6)};
}

TEST(TuioReport, VelocityAndAccelerationFromTheLastTwoCameraFrames) {
  // One person; each draw: the camera frame's time, whether the draw is the
  // first to show it, the marker's centre (pixels), and the velocity
  // (fractions of the picture per second) and motion acceleration (change of
  // speed per second) expected in both profiles. All binary fractions: exact.
  const struct {
    double seconds;
    bool newFrame;
    float x, y;
    float vx, vy, m;
  } draws[] = {
      {100.0, true, 160, 120, 0, 0, 0},          // first draw: at rest
      {100.5, true, 160, 120, 0, 0, 0},          // still
      {100.75, true, 220, 60, 0.75f, -1, 5},     // (0.1875, -0.25) in 0.25 s: speed 1.25
      {100.75, false, 220, 60, 0.75f, -1, 5},    // the frame again: as it was, acceleration too
      {101.25, true, 250, 60, 0.1875f, 0, -2.125f},  // (0.09375, 0) in 0.5 s: speed 0.1875
      {101.25, true, 250, 60, 0.1875f, 0, -2.125f},  // a frame with the same time: as before
      {101.25, false, 260, 60, 0.1875f, 0, -2.125f},  // the marker still catching up: as before
      {101.3, false, 270, 60, 0.1875f, 0, -2.125f},   // not a new frame, whatever its time: as before
      {101.5, true, 250, 75, 0, 0.25f, 0.25f},   // (0, 0.0625) since 101.25 s, in 0.25 s
      {102.0, true, 250, 75, 0, 0, -0.5f},       // stopped
      {101.0, true, 100, 100, 0, 0, 0},          // the camera's time went back: at rest
      {101.5, true, 100, 160, 0, 0.5f, 1},       // (0, 0.25) in 0.5 s, from rest
  };
  TuioReport report("facetracker@test", 320, 240);
  int32_t fseq = 0;
  for (const auto& d : draws) {
    SCOPED_TRACE("at " + std::to_string(d.seconds) + " s" + (d.newFrame ? "" : ", the frame again"));
    const TuioReport::Bundles bundles = report.next({person(7, d.x, d.y, 60)}, d.seconds, d.newFrame);
    ++fseq;
    const ofxOscMessage& cursor = only(bundles.cursors).getMessageAt(2);
    EXPECT_EQ(cursor.getArgAsInt32(1), 7);
    EXPECT_EQ(cursor.getArgAsFloat(2), static_cast<float>(d.x / 320.0)) << "the marker as drawn";
    EXPECT_EQ(cursor.getArgAsFloat(3), static_cast<float>(d.y / 240.0));
    const Motion motion = motionIn(bundles);
    EXPECT_EQ(motion.vx, d.vx);
    EXPECT_EQ(motion.vy, d.vy);
    EXPECT_EQ(motion.m, d.m);
    EXPECT_EQ(only(bundles.cursors).getMessageAt(3).getArgAsInt32(1), fseq);
    EXPECT_EQ(only(bundles.blobs).getMessageAt(3).getArgAsInt32(1), fseq);
  }
}

TEST(TuioReport, APersonWhoCameBackUnderANewIdStartsAtRest) {
  TuioReport report("facetracker@test", 320, 240);
  report.next({person(1, 100, 100, 60)}, 1.0, true);
  // Id 1 left and id 2 came far away: 2 has no previous draw.
  const TuioReport::Bundles bundles = report.next({person(2, 300, 200, 60)}, 1.5, true);
  const ofxOscMessage& cursor = only(bundles.cursors).getMessageAt(2);
  EXPECT_EQ(cursor.getArgAsInt32(1), 2);
  EXPECT_EQ(cursor.getArgAsFloat(4), 0.0f);
  EXPECT_EQ(cursor.getArgAsFloat(5), 0.0f);
  EXPECT_EQ(cursor.getArgAsFloat(6), 0.0f);
}

// A face moving at a constant speed, or still, seen in camera frames at
// `ticks` (each `tick` seconds long, from 100 s), each frame shown by
// draws[i] draws in a row (0: a frame the grabber dropped). The marker
// follows the face exactly, on binary fractions of a pixel.
struct SteadyFace {
  std::string name;
  double tick;
  std::vector<int64_t> ticks;
  std::vector<int> draws;
  // The face's move in pixels per tick, and its true velocity in fractions
  // of the picture per second.
  float dx, dy;
  float vx, vy;
  // Whether the positions (as fractions of the picture) and times are
  // binary fractions too, so that every speed is the same double and the
  // acceleration exactly 0.
  bool exact;
};

class SteadyFaces : public testing::TestWithParam<SteadyFace> {};

TEST_P(SteadyFaces, ReadTheirTrueVelocityOnEveryDrawFromTheSecondFrameOn) {
  const SteadyFace& face = GetParam();
  ASSERT_EQ(face.ticks.size(), face.draws.size());
  TuioReport report("facetracker@test", 320, 240);
  int shown = 0;         // frames shown so far
  double firstTime = 0;  // the first one's time
  for (size_t f = 0; f < face.ticks.size(); ++f) {
    const double seconds = 100 + static_cast<double>(face.ticks[f]) * face.tick;
    const float x = 40 + face.dx * static_cast<float>(face.ticks[f]);
    const float y = 180 + face.dy * static_cast<float>(face.ticks[f]);
    if (face.draws[f] > 0 && ++shown == 1) firstTime = seconds;
    for (int d = 0; d < face.draws[f]; ++d) {
      SCOPED_TRACE(testing::Message() << "frame " << f << ", draw " << d);
      const Motion motion = motionIn(report.next({person(3, x, y, 40)}, seconds, d == 0));
      if (shown == 1) {
        EXPECT_EQ(motion.vx, 0.0f) << "at rest on the first frame";
        EXPECT_EQ(motion.vy, 0.0f);
        EXPECT_EQ(motion.m, 0.0f);
        continue;
      }
      EXPECT_EQ(motion.vx, face.vx);
      EXPECT_EQ(motion.vy, face.vy);
      if (shown == 2) {
        // The first speed, a change from rest.
        const float first =
            static_cast<float>(std::hypot(double{face.vx}, double{face.vy}) / (seconds - firstTime));
        if (face.exact) {
          EXPECT_EQ(motion.m, first);
        } else {
          EXPECT_FLOAT_EQ(motion.m, first);
        }
      } else if (face.exact) {
        EXPECT_EQ(motion.m, 0.0f);
      } else {
        EXPECT_NEAR(motion.m, 0.0f, 1e-6) << "speeds that differ in their last bits";
      }
    }
  }
  EXPECT_GT(shown, 3);
}

// Frames 25 to 40 ms apart: gaps of 26 to 41 ticks of 1/1024 s.
const std::vector<int64_t> irregularTicks{0, 26, 67, 97, 132, 159, 199, 232, 261, 299};
const std::vector<int64_t> thirtyTicks{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
const std::vector<int> twice(10, 2);
const std::vector<int> uneven{1, 3, 1, 0, 2, 4, 1, 0, 0, 2};

INSTANTIATE_TEST_SUITE_P(
    TuioReport, SteadyFaces,
    testing::Values(
        // 150 and -112.5 pixels a second: 0.46875 of the width and -0.46875
        // of the height.
        SteadyFace{"ThirtyFramesASecondEachDrawnTwice", 1.0 / 30, thirtyTicks, twice, 5, -3.75f, 0.46875f,
                   -0.46875f, false},
        SteadyFace{"ThirtyFramesASecondUnevenDrawsAndDroppedFrames", 1.0 / 30, thirtyTicks, uneven, 5, -3.75f,
                   0.46875f, -0.46875f, false},
        SteadyFace{"IrregularFrames", 1.0 / 1024, irregularTicks, uneven, 150.0f / 1024, -112.5f / 1024,
                   0.46875f, -0.46875f, true},
        SteadyFace{"IrregularFramesEachDrawnTwice", 1.0 / 1024, irregularTicks, twice, 150.0f / 1024,
                   -112.5f / 1024, 0.46875f, -0.46875f, true},
        SteadyFace{"StillThirtyFramesASecond", 1.0 / 30, thirtyTicks, uneven, 0, 0, 0, 0, true},
        SteadyFace{"StillIrregularFrames", 1.0 / 1024, irregularTicks, twice, 0, 0, 0, 0, true}),
    [](const auto& info) { return info.param.name; });

TEST(TuioReport, APersonFirstSeenOnAFrameShownAgainIsAtRestUntilTheNextFrame) {
  TuioReport report("facetracker@test", 320, 240);
  report.next({person(1, 100, 100, 60)}, 1.0, true);
  // Person 2 appears on a draw that shows the frame again.
  const std::vector<PeopleTracker::Person> both{person(1, 100, 100, 60), person(2, 160, 120, 60)};
  const TuioReport::Bundles again = report.next(both, 1.0, false);
  EXPECT_EQ(only(again.cursors).getMessageAt(3).getArgAsFloat(4), 0.0f);
  // 0.25 s later, 40 pixels to the right: 0.125 of the width in 0.25 s.
  const TuioReport::Bundles next =
      report.next({person(1, 100, 100, 60), person(2, 200, 120, 60)}, 1.25, true);
  EXPECT_EQ(only(next.cursors).getMessageAt(3).getArgAsInt32(1), 2);
  EXPECT_EQ(only(next.cursors).getMessageAt(3).getArgAsFloat(4), 0.5f);
  EXPECT_EQ(only(next.cursors).getMessageAt(3).getArgAsFloat(5), 0.0f);
}

}  // namespace

namespace {

// Every datagram crosses a link with an MTU of 1500 whole: a crowd's people
// report and TUIO bundles are split over several, each complete in itself.
std::size_t packetSize(const ofxOscGroup& bundle) {
  static char buffer[ofxOscSender::kBundlePacketBytes];
  return writeBundlePacket(bundle, buffer, sizeof buffer);
}

std::vector<PeopleTracker::Person> crowd(int count) {
  std::vector<PeopleTracker::Person> people;
  for (int i = 0; i < count; ++i) people.push_back(person(i + 1, 10.0f + 9 * i, 20.0f + 6 * i, 30.0f + i));
  return people;
}

std::vector<int32_t> ids(const std::vector<PeopleTracker::Person>& people) {
  std::vector<int32_t> out;
  for (const PeopleTracker::Person& p : people) out.push_back(p.id);
  return out;
}

std::vector<int32_t> int32Args(const ofxOscMessage& message, int32_t from = 0) {
  std::vector<int32_t> out;
  for (int32_t i = from; i < message.getArgCount(); ++i) out.push_back(message.getArgAsInt32(i));
  return out;
}

TEST(Datagrams, ThePeopleReportOfACrowdIsSplitIntoWholeDatagramsThatEachStartWithTheFrame) {
  for (const int count : {1, 16, 32}) {
    SCOPED_TRACE(testing::Message() << count << " people, all entering and as many leaving");
    const std::vector<PeopleTracker::Person> people = crowd(count);
    PeopleTracker::Step step;
    for (int i = 0; i < count; ++i) {
      step.entered.push_back(i + 1);
      step.left.push_back(100 + i);
    }
    PeopleReport report(320, 240);
    report.next({}, {});
    const std::vector<ofxOscGroup> bundles = report.next(people, step);
    std::vector<std::string> items;
    for (const ofxOscGroup& bundle : bundles) {
      EXPECT_LE(packetSize(bundle), kLargestWholeDatagram);
      ASSERT_GE(bundle.getMessageCount(), 3);
      EXPECT_EQ(bundle.getMessageAt(0).address(), "/faces/frame");
      EXPECT_EQ(bundle.getMessageAt(0).getArgAsInt32(0), 2) << "the draw's number in each";
      EXPECT_EQ(bundle.getMessageAt(1).address(), "/faces/alive");
      EXPECT_EQ(int32Args(bundle.getMessageAt(1)), ids(people)) << "the whole alive list in each";
      for (int32_t m = 2; m < bundle.getMessageCount(); ++m) {
        const ofxOscMessage& item = bundle.getMessageAt(m);
        items.push_back(item.address() + " " + std::to_string(item.getArgAsInt32(0)));
      }
    }
    // Across the bundles, in order: who entered, who left, each face.
    std::vector<std::string> expected;
    for (const int32_t id : step.entered) expected.push_back("/faces/enter " + std::to_string(id));
    for (const int32_t id : step.left) expected.push_back("/faces/leave " + std::to_string(id));
    for (const PeopleTracker::Person& p : people) expected.push_back("/faces/face " + std::to_string(p.id));
    EXPECT_EQ(items, expected);
    if (count == 1) {
      EXPECT_EQ(bundles.size(), 1u) << "what fits is one bundle";
    }
    if (count == 32) {
      EXPECT_GT(bundles.size(), 1u);
    }
  }
}

TEST(Datagrams, EachTuioBundleOfACrowdHasTheSourceTheWholeAliveListItsSetsAndTheFramesFseq) {
  for (const int count : {1, 16, 32}) {
    SCOPED_TRACE(testing::Message() << count << " people");
    const std::vector<PeopleTracker::Person> people = crowd(count);
    TuioReport report("facetracker@test", 320, 240);
    report.next(people, 1.0, true);
    const TuioReport::Bundles frame = report.next(people, 1.0 + 1.0 / 30, true);
    for (const auto& [profile, bundles] :
         {std::pair{std::string("/tuio/2Dcur"), &frame.cursors}, std::pair{std::string("/tuio/2Dblb"), &frame.blobs}}) {
      SCOPED_TRACE(profile);
      std::vector<int32_t> set;
      for (const ofxOscGroup& bundle : *bundles) {
        EXPECT_LE(packetSize(bundle), kLargestWholeDatagram);
        const int32_t n = bundle.getMessageCount();
        ASSERT_GE(n, 3);
        for (int32_t m = 0; m < n; ++m) EXPECT_EQ(bundle.getMessageAt(m).address(), profile);
        EXPECT_EQ(bundle.getMessageAt(0).getArgAsString(0), "source");
        EXPECT_EQ(bundle.getMessageAt(0).getArgAsString(1), "facetracker@test");
        EXPECT_EQ(bundle.getMessageAt(1).getArgAsString(0), "alive");
        EXPECT_EQ(int32Args(bundle.getMessageAt(1), 1), ids(people));
        EXPECT_EQ(bundle.getMessageAt(n - 1).getArgAsString(0), "fseq");
        EXPECT_EQ(bundle.getMessageAt(n - 1).getArgAsInt32(1), 2) << "one frame";
        for (int32_t m = 2; m < n - 1; ++m) {
          EXPECT_EQ(bundle.getMessageAt(m).getArgAsString(0), "set");
          set.push_back(bundle.getMessageAt(m).getArgAsInt32(1));
        }
      }
      EXPECT_EQ(set, ids(people)) << "everyone set once, in order";
      if (count == 1) {
      EXPECT_EQ(bundles->size(), 1u);
    }
      if (count == 32) {
      EXPECT_GT(bundles->size(), 1u);
    }
    }
  }
}

}  // namespace
