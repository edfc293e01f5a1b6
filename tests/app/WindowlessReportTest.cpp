// The report a windowless testApp sends with "/face/found".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OscReport.h"
#include "ScriptedTracker.h"
#include "UdpReceiver.h"
#include "testApp.h"

using namespace std::chrono_literals;
using namespace std::string_literals;
using testsupport::Bytes;

namespace {

// A windowless tracker with a scripted camera and detector, sending to a
// receiver on an ephemeral port.
struct WindowlessApp {
  explicit WindowlessApp(bool reportFound) : scripted(options(reportFound, receiver.port())) {}
  static TrackerOptions options(bool reportFound, uint16_t port) {
    TrackerOptions o;
    o.destinations = {{"127.0.0.1", port, "127.0.0.1"}};
    o.noWindow = true;
    o.reportFound = reportFound;
    o.tracking.lostAfter = 2;
    return o;
  }
  testsupport::UdpReceiver receiver;
  testsupport::ScriptedTracker scripted;
};

// "/face/found" with the int32 `value`, alone in a bundle (time tag 1).
Bytes foundDatagram(char value) {
  return "#bundle\0" "\0\0\0\0\0\0\0\1" "\0\0\0\x14" "/face/found\0" ",i\0\0" "\0\0\0"s + value;
}

TEST(WindowlessReport, FoundComesFourthAsAnInt32AndOnlyWhenAskedFor) {
  const ofRectangle face{100, 60, 80, 80};
  // Draws: no face, a new frame with the face (refused: first after start),
  // the face again without a new frame (accepted), then a new frame without
  // it and one more draw: found 0 0 1 1 0 at lost-after 2.
  const struct {
    bool newFrame;
    std::vector<ofRectangle> faces;
  } draws[] = {{false, {}}, {true, {face}}, {false, {}}, {true, {}}, {false, {}}};
  const char found[] = {0, 0, 1, 1, 0};

  WindowlessApp with(true), without(false);
  for (const auto& d : draws) {
    for (WindowlessApp* app : {&with, &without}) {
      if (d.newFrame) app->scripted.newFrame(d.faces);
      app->scripted.app().draw();
    }
  }
  const size_t drawCount = std::size(draws);
  const auto sentWith = with.receiver.receiveCount(4 * drawCount, 60s);
  const auto sentWithout = without.receiver.receiveCount(3 * drawCount, 60s);
  ASSERT_EQ(sentWith.size(), 4 * drawCount);
  ASSERT_EQ(sentWithout.size(), 3 * drawCount);
  // And no more: a quiet while, since no event can say that nothing else
  // was sent.
  EXPECT_TRUE(with.receiver.drain(200ms).empty());
  EXPECT_TRUE(without.receiver.drain(200ms).empty()) << "no /face/found without --found";
  for (size_t d = 0; d < drawCount; ++d) {
    SCOPED_TRACE("draw " + std::to_string(d + 1));
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(sentWith[4 * d + i], sentWithout[3 * d + i]) << "x, y, size as without";
    }
    EXPECT_EQ(testsupport::hex(sentWith[4 * d + 3]), testsupport::hex(foundDatagram(found[d])));
  }
  // And the marker moved as in a window: 20 of the 20-pixel way to (140, 100).
  EXPECT_EQ(with.scripted.app().tracker().smoothPos, ofVec2f(140, 100));
  EXPECT_EQ(testsupport::valueOf(sentWith[4 * 4]), static_cast<float>(140.0 / 320 - 0.5));
}

}  // namespace
