// The face report's datagrams byte for byte, as the sender sends each
// message: the marker at rest, settled on a face, on the picture's edges,
// and /face/found.
#include <gtest/gtest.h>

#include <string>

#include "FaceReport.h"
#include "OscBytes.h"
#include "OscPacket.h"
#include "ofxOscSender.h"

using namespace std::string_literals;
using testsupport::Bytes;
using osctest::bundleOf;
using testsupport::hex;

namespace {

Bytes sent(const ofxOscMessage& message) {
  static char buffer[ofxOscSender::kMessagePacketBytes];
  return Bytes(buffer, writeMessagePacket(message, buffer, sizeof buffer));
}

Bytes element(const Bytes& address, const Bytes& value) { return address + ",f\0\0"s + value; }

TEST(FaceReport, TheMarkersThreeDatagramsByteForByte) {
  const Bytes x = "/face/x\0"s;
  const Bytes y = "/face/y\0"s;
  const Bytes size = "/face/size\0\0"s;
  const struct {
    const char* name;
    ofVec2f centre;
    float side;
    Bytes x, y, size;
  } cases[] = {
      {"at rest in the middle", {160, 120}, 100, "\0\0\0\0"s, "\0\0\0\0"s, "\x3e\xa0\0\0"s},
      {"settled on a face of width 80 at (240, 60)", {240, 60}, 80, "\x3e\x80\0\0"s, "\xbe\x80\0\0"s,
       "\x3e\x80\0\0"s},
      {"on the left and top edges", {0, 0}, 320, "\xbf\0\0\0"s, "\xbf\0\0\0"s, "\x3f\x80\0\0"s},
      {"on the right and bottom edges", {320, 240}, 160, "\x3f\0\0\0"s, "\x3f\0\0\0"s, "\x3f\0\0\0"s},
  };
  const FaceReport report(320, 240);
  for (const auto& c : cases) {
    const auto messages = report.marker(c.centre, c.side);
    EXPECT_EQ(hex(sent(messages[0])), hex(bundleOf({element(x, c.x)}))) << c.name;
    EXPECT_EQ(hex(sent(messages[1])), hex(bundleOf({element(y, c.y)}))) << c.name;
    EXPECT_EQ(hex(sent(messages[2])), hex(bundleOf({element(size, c.size)}))) << c.name;
  }
}

// Worked out in double precision and rounded once: 107 / 320 - 0.5 is not
// what float arithmetic gives step by step.
TEST(FaceReport, ValuesAreRoundedOnceFromDouble) {
  const auto messages = FaceReport(320, 240).marker({107, 61}, 33);
  EXPECT_EQ(messages[0].getArgAsFloat(0), static_cast<float>(107.0 / 320 - 0.5));
  EXPECT_EQ(messages[1].getArgAsFloat(0), static_cast<float>(61.0 / 240 - 0.5));
  EXPECT_EQ(messages[2].getArgAsFloat(0), static_cast<float>(33.0 / 320));
}

TEST(FaceReport, FoundIsOneInt32) {
  EXPECT_EQ(hex(sent(FaceReport::found(true))), hex(bundleOf({"/face/found\0,i\0\0\0\0\0\1"s})));
  EXPECT_EQ(hex(sent(FaceReport::found(false))), hex(bundleOf({"/face/found\0,i\0\0\0\0\0\0"s})));
}

}  // namespace
