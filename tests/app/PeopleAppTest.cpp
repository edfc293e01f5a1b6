// The people in the windowless tracker, with its camera and detector
// scripted: which datagrams each destination gets per draw, in what order,
// and that only a new camera frame confirms a person.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "OscReport.h"
#include "ScriptedTracker.h"
#include "UdpReceiver.h"

using namespace std::chrono_literals;

namespace {

// A message as these tests compare it: its address and its int32 and
// string arguments in order, int32s in decimal (floats left out).
struct Message {
  std::string address;
  std::vector<std::string> words;
};

// A bundle's messages, decoded by the tests' OSC decoder.
std::vector<Message> messagesOf(const testsupport::Bytes& datagram) {
  const testsupport::OscPacket packet = testsupport::packetOf(datagram);
  EXPECT_NE(packet.bundle(), nullptr) << "not a bundle: " << packet;
  std::vector<Message> messages;
  for (const testsupport::OscMessage& m : packet.messages()) {
    Message message{m.address, {}};
    for (std::size_t i = 0; i < m.arguments.size(); ++i) {
      if (const auto number = m.argument<int32_t>(i)) message.words.push_back(std::to_string(*number));
      if (const auto text = m.argument<std::string>(i)) message.words.push_back(*text);
    }
    messages.push_back(message);
  }
  return messages;
}

// The first message of a bundle with `address`, or an empty one.
Message find(const std::vector<Message>& messages, const std::string& address, const std::string& first = "") {
  for (const Message& m : messages) {
    if (m.address == address && (first.empty() || (!m.words.empty() && m.words[0] == first))) return m;
  }
  return {};
}

// The first words of every message with `address`, in order.
std::string allOf(const std::vector<Message>& messages, const std::string& address) {
  std::string text;
  for (const Message& m : messages) {
    if (m.address == address && !m.words.empty()) text += (text.empty() ? "" : " ") + m.words[0];
  }
  return text;
}

std::string joined(const std::vector<std::string>& words, size_t from = 0) {
  std::string text;
  for (size_t i = from; i < words.size(); ++i) text += (text.empty() ? "" : " ") + words[i];
  return text;
}

// Whether nothing more arrives at `receiver`: a quiet while, the one wait
// here that is not for an event, since none can say that a datagram will
// not come. Only where that absence is what a test checks.
bool nothingMoreAt(testsupport::UdpReceiver& receiver) { return receiver.drain(200ms).empty(); }

struct PeopleApp {
  PeopleApp(int32_t faces, bool tuio) : scripted(options(faces, tuio, report.port(), tuioPort.port())) {}
  static TrackerOptions options(int32_t faces, bool tuio, uint16_t report, uint16_t tuioPort) {
    TrackerOptions o;
    o.destinations = {{"127.0.0.1", report, "127.0.0.1"}};
    if (tuio) o.tuioDestinations = {{"127.0.0.1", tuioPort, "127.0.0.1"}};
    o.faces = faces;
    o.noWindow = true;
    return o;
  }
  testsupport::UdpReceiver report, tuioPort;
  testsupport::ScriptedTracker scripted;
};

// Two faces far apart: a new frame, the same frame drawn again, a second new
// frame (which confirms both), and one more draw.
const ofRectangle A{40, 60, 60, 60}, B{200, 60, 60, 60};
const bool kNewFrame[] = {true, false, true, false};

void play(PeopleApp& app) {
  for (const bool fresh : kNewFrame) {
    if (fresh) app.scripted.newFrame({A, B});
    app.scripted.app().draw();
  }
}

TEST(WindowlessPeople, ThePeopleBundleFollowsTheFaceReportAndTuioGoesToItsOwnDestination) {
  PeopleApp app(2, true);
  play(app);
  const size_t draws = std::size(kNewFrame);
  const auto report = app.report.receiveCount(4 * draws, 60s);
  const auto tuio = app.tuioPort.receiveCount(2 * draws, 60s);
  ASSERT_EQ(report.size(), 4 * draws) << "/face/x, /face/y, /face/size and the people bundle each draw";
  ASSERT_EQ(tuio.size(), 2 * draws) << "the cursor and the blob bundles each draw";
  EXPECT_TRUE(nothingMoreAt(app.report));
  EXPECT_TRUE(nothingMoreAt(app.tuioPort));

  // Drawing the first frame again confirms nobody; the next frame does.
  const std::string alive[] = {"", "", "1 2", "1 2"};
  const std::string entered[] = {"", "", "1 2", ""};
  for (size_t d = 0; d < draws; ++d) {
    SCOPED_TRACE("draw " + std::to_string(d + 1));
    const char* single[] = {"/face/x", "/face/y", "/face/size"};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(messagesOf(report[4 * d + i]).at(0).address, single[i]);
    const auto people = messagesOf(report[4 * d + 3]);
    ASSERT_GE(people.size(), 2u);
    EXPECT_EQ(people[0].address, "/faces/frame");
    EXPECT_EQ(joined(people[0].words), std::to_string(d + 1));
    EXPECT_EQ(people[1].address, "/faces/alive");
    EXPECT_EQ(joined(people[1].words), alive[d]);
    EXPECT_EQ(allOf(people, "/faces/enter"), entered[d]);
    EXPECT_EQ(allOf(people, "/faces/face"), alive[d]);

    const auto cursors = messagesOf(tuio[2 * d]);
    const auto blobs = messagesOf(tuio[2 * d + 1]);
    ASSERT_FALSE(cursors.empty());
    ASSERT_FALSE(blobs.empty());
    EXPECT_EQ(cursors[0].address, "/tuio/2Dcur");
    EXPECT_EQ(blobs[0].address, "/tuio/2Dblb");
    EXPECT_EQ(joined(find(cursors, "/tuio/2Dcur", "alive").words, 1), alive[d]);
    EXPECT_EQ(joined(find(blobs, "/tuio/2Dblb", "alive").words, 1), alive[d]);
    EXPECT_EQ(joined(find(cursors, "/tuio/2Dcur", "fseq").words, 1), std::to_string(d + 1));
    EXPECT_EQ(find(cursors, "/tuio/2Dcur", "source").words.at(1).rfind("facetracker@", 0), 0u);
  }
}

TEST(WindowlessPeople, TuioAloneFollowsPeopleButSendsNoPeopleReport) {
  PeopleApp app(0, true);
  play(app);
  const size_t draws = std::size(kNewFrame);
  const auto report = app.report.receiveCount(3 * draws, 60s);
  const auto tuio = app.tuioPort.receiveCount(2 * draws, 60s);
  ASSERT_EQ(report.size(), 3 * draws) << "the face report alone";
  ASSERT_EQ(tuio.size(), 2 * draws);
  EXPECT_TRUE(nothingMoreAt(app.report)) << "no people bundle";
  EXPECT_TRUE(nothingMoreAt(app.tuioPort));
  EXPECT_EQ(joined(find(messagesOf(tuio[tuio.size() - 2]), "/tuio/2Dcur", "alive").words, 1), "1 2");
  ASSERT_TRUE(app.scripted.app().people().has_value());
  EXPECT_EQ(app.scripted.app().people()->limits.maxPeople, 32);
}

TEST(WindowlessPeople, WithoutEitherOptionNothingButTheFaceReport) {
  PeopleApp app(0, false);
  play(app);
  EXPECT_EQ(app.report.receiveCount(3 * std::size(kNewFrame), 60s).size(), 3 * std::size(kNewFrame));
  EXPECT_TRUE(nothingMoreAt(app.report));
  EXPECT_TRUE(nothingMoreAt(app.tuioPort));
  EXPECT_FALSE(app.scripted.app().people().has_value());
}

}  // namespace
