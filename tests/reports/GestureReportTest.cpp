// The gesture report on the wire: the packet a sender makes of it, compared
// byte for byte with what is written out here.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "GestureReport.h"
#include "OscBytes.h"
#include "OscPacket.h"
#include "ofxOscSender.h"

using namespace std::string_literals;
using testsupport::Bytes;
using osctest::bundleOf;
using testsupport::hex;

namespace {

// One fitted face with values a float holds exactly; point i at
// (i + 0.5, 200 - i).
FittedFace someFace() {
  FittedFace face;
  for (std::size_t i = 0; i < kLandmarkCount; ++i) {
    face.landmarks[i] = ofVec2f(static_cast<float>(i) + 0.5f, 200.0f - static_cast<float>(i));
  }
  // Each pose and gesture value below is a short sum of powers of two, so a float holds it exactly
  // and the expected bytes in kPoseAndGestures can be written by hand.
  FacePose& pose = face.reading.pose;
  pose.position = ofVec2f(0.25f, -0.125f);
  pose.scale = 1.5f;
  pose.pitch = 0.5f;
  pose.yaw = -0.25f;
  pose.roll = 0.125f;
  FaceGestures& g = face.reading.gestures;
  g.mouthWidth = 0.875f;
  g.mouthHeight = 0.0625f;
  g.eyebrowLeft = 0.375f;
  g.eyebrowRight = 0.3125f;
  g.eyeLeft = 0.1875f;
  g.eyeRight = 0.15625f;
  g.jaw = 1.25f;
  g.nostrils = 0.5625f;
  face.score = 0.75f;
  return face;
}

// The float's bits are copied into an integer with memcpy rather than a pointer cast, then written
// most significant byte first as OSC floats are.
Bytes bigEndianFloat(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  return osctest::bigEndian32(bits);
}

// The messages of someFace(), each as its bundle element.
const Bytes kFound1 = "/found\0\0" ",i\0\0" "\0\0\0\1"s;
const Bytes kScore = "/score\0\0" ",f\0\0" "\x3f\x40\0\0"s;
// Each address and type-tag string is padded with NULs to a multiple of 4 bytes; the array's order
// is the order the report must send them in.
const Bytes kPoseAndGestures[] = {
    "/pose/position\0\0" ",ff\0" "\x3e\x80\0\0" "\xbe\0\0\0"s,
    "/pose/scale\0" ",f\0\0" "\x3f\xc0\0\0"s,
    "/pose/orientation\0\0\0" ",fff\0\0\0\0" "\x3f\0\0\0" "\xbe\x80\0\0" "\x3e\0\0\0"s,
    "/gesture/mouth/width\0\0\0\0" ",f\0\0" "\x3f\x60\0\0"s,
    "/gesture/mouth/height\0\0\0" ",f\0\0" "\x3d\x80\0\0"s,
    "/gesture/eyebrow/left\0\0\0" ",f\0\0" "\x3e\xc0\0\0"s,
    "/gesture/eyebrow/right\0\0" ",f\0\0" "\x3e\xa0\0\0"s,
    "/gesture/eye/left\0\0\0" ",f\0\0" "\x3e\x40\0\0"s,
    "/gesture/eye/right\0\0" ",f\0\0" "\x3e\x20\0\0"s,
    "/gesture/jaw\0\0\0\0" ",f\0\0" "\x3f\xa0\0\0"s,
    "/gesture/nostrils\0\0\0" ",f\0\0" "\x3f\x10\0\0"s,
};

// "/raw", 136 float tags (",fff..." is 137 characters, 140 with its NUL and
// padding), then x0, y0, x1, y1, ...
Bytes rawElement() {
  // "/raw" plus its NUL pads to 8 bytes; the tags need at least one NUL, so 137 characters pad to
  // 140.
  Bytes element = "/raw\0\0\0\0"s + "," + std::string(136, 'f') + "\0\0\0"s;
  // Two floats per landmark, x before y, with the same values someFace() sets.
  for (std::size_t i = 0; i < kLandmarkCount; ++i) {
    element += bigEndianFloat(static_cast<float>(i) + 0.5f);
    element += bigEndianFloat(200.0f - static_cast<float>(i));
  }
  return element;
}

class GestureReportOnTheWire : public testing::Test {
 protected:
  // The datagram ofxOscSender::transmitBundle would send.
  static Bytes sent(const ofxOscGroup& report) {
    // One static buffer, reused by every call; only the bytes writeBundlePacket reports as written
    // are copied out.
    static char buffer[ofxOscSender::kBundlePacketBytes];
    return Bytes(buffer, writeBundlePacket(report, buffer, sizeof buffer));
  }
};

TEST_F(GestureReportOnTheWire, AFaceIsFoundThenItsScoreItsPoseAndItsGestures) {
  const auto& m = kPoseAndGestures;
  const Bytes expected = bundleOf({kFound1, kScore, m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10]});
  EXPECT_EQ(hex(sent(gestureReport(someFace(), false))), hex(expected));
}

TEST_F(GestureReportOnTheWire, RawPointsComeLast) {
  const auto& m = kPoseAndGestures;
  const Bytes raw = rawElement();
  // Checks the hand-built element first: 136 float arguments of 4 bytes each only add up if there
  // are two per landmark.
  ASSERT_EQ(raw.size(), 8u + 140u + 136u * 4u);
  const Bytes expected =
      bundleOf({kFound1, kScore, m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], raw});
  // With raw points asked for, they follow the last gesture and come after everything else.
  EXPECT_EQ(hex(sent(gestureReport(someFace(), true))), hex(expected));
}

TEST_F(GestureReportOnTheWire, NoFaceIsFoundZeroAlone) {
  const Bytes expected = bundleOf({"/found\0\0" ",i\0\0" "\0\0\0\0"s});
  // Without a face the raw flag changes nothing: both calls give the same single /found 0.
  for (const bool withRaw : {false, true}) {
    EXPECT_EQ(hex(sent(gestureReport(std::nullopt, withRaw))), hex(expected)) << "withRaw " << withRaw;
  }
}

}  // namespace
