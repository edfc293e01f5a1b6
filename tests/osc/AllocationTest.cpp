// Heap allocations per operation, each against a budget: at most the count
// measured when the budget was set (in each case's comment), so that a
// change that allocates less passes and one that allocates more fails. The
// program replaces the global allocation functions to count
// (AllocationCounter.cpp), so it is a test program of its own.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "FaceReport.h"
#include "GestureReport.h"
#include "PeopleReport.h"
#include "TuioReport.h"
#include "UdpReceiver.h"
#include "ofxOscSender.h"

namespace {

using namespace std::chrono_literals;

// An address a std::string keeps inside itself, and two it cannot.
const std::string kShortAddress = "/face/size";
const std::string kLongAddress = "/tracker/face/size/of/the/marker";
const std::string kVeryLongAddress = "/" + std::string(1000, 'a');

bool fitsInline(const std::string& text) { return text.size() <= std::string().capacity(); }

ofxOscMessage oneFloat(const std::string& address) {
  ofxOscMessage message;
  message.assignAddress(address);
  message.appendFloatArg(0.3125f);
  return message;
}

ofxOscMessage floats(int count) {
  ofxOscMessage message;
  message.assignAddress(kShortAddress);
  for (int i = 0; i < count; ++i) message.appendFloatArg(static_cast<float>(i));
  return message;
}

// TUIO's source, longer than a std::string keeps inside itself.
const std::string kSource = "facetracker@studio-pc";

// TUIO's first arguments.
const std::string kSet = "set";
const std::string kFseq = "fseq";
const std::string kSourceCommand = "source";

ofxOscMessage withStrings(std::initializer_list<const std::string*> strings) {
  ofxOscMessage message;
  message.assignAddress("/tuio/2Dcur");
  for (const std::string* text : strings) message.appendStringArg(*text);
  return message;
}

// A message with a long address and 40 arguments of every type, strings
// long and short.
ofxOscMessage mixed() {
  ofxOscMessage message;
  message.assignAddress(kLongAddress);
  for (int i = 0; i < 40; ++i) {
    if (i % 3 == 0) message.appendInt32Arg(i);
    if (i % 3 == 1) message.appendFloatArg(static_cast<float>(i));
    if (i % 3 == 2) message.appendStringArg(i % 2 ? "short" : kSource);
  }
  return message;
}

// The face report's three messages and /face/found, as a group.
ofxOscGroup fiveMessages() {
  ofxOscGroup group;
  group.reserveMessages(5);
  for (const char* address : {"/face/x", "/face/y", "/face/size", "/face/found", "/face/other"}) {
    group.addMessage(oneFloat(address));
  }
  return group;
}

ofxOscGroup nested() {
  ofxOscGroup group = fiveMessages();
  group.addGroup(fiveMessages());
  return group;
}

std::vector<PeopleTracker::Person> threePeople() {
  std::vector<PeopleTracker::Person> people(3);
  for (int32_t i = 0; i < 3; ++i) {
    people[i].id = i + 1;
    people[i].centre = ofVec2f(50.0f + 100.0f * static_cast<float>(i), 120.0f);
    people[i].side = 40.0f;
  }
  return people;
}

std::optional<FittedFace> aFace() {
  FittedFace face{};
  for (std::size_t i = 0; i < kLandmarkCount; ++i) face.landmarks[i] = ofVec2f(static_cast<float>(i), 10.0f);
  return face;
}

struct Budget {
  const char* name;
  long most;  // allocations
  size_t datagrams;  // sent by the operation and what it makes
  // Makes what the operation needs, uncounted, and returns the allocations
  // of the operation alone.
  long (*measure)(ofxOscSender& sender);
};

void PrintTo(const Budget& budget, std::ostream* out) { *out << budget.name; }

// Budgets are the counts measured when they were set; a case whose count is
// inherent (a long address or string copied once) says so.
const Budget kBudgets[] = {
    // ---- One message ----
    // The face report's messages: an address kept inside the std::string,
    // one argument kept inside the message: measured 0.
    {"BuildAOneFloatMessage", 0, 0,
     [](ofxOscSender&) {
       EXPECT_TRUE(fitsInline(kShortAddress));
       return allocationsOf([] { const ofxOscMessage message = oneFloat(kShortAddress); });
     }},
    // The address's own copy and nothing else: measured 1.
    {"BuildAOneFloatMessageWithALongAddress", 1, 0,
     [](ofxOscSender&) {
       EXPECT_FALSE(fitsInline(kLongAddress));
       return allocationsOf([] { const ofxOscMessage message = oneFloat(kLongAddress); });
     }},
    {"BuildAOneFloatMessageWithAVeryLongAddress", 1, 0,
     [](ofxOscSender&) { return allocationsOf([] { const ofxOscMessage message = oneFloat(kVeryLongAddress); }); }},
    // Written on the stack, the address and strings read in place: measured
    // 0 whatever their lengths.
    {"SendOneFloatMessagesWithShortAndLongAddresses", 0, 6,
     [](ofxOscSender& sender) {
       std::vector<ofxOscMessage> messages;
       std::vector<ofxOscGroup> groups(3);
       for (const std::string* address : {&kShortAddress, &kLongAddress, &kVeryLongAddress}) {
         messages.push_back(oneFloat(*address));
         groups[messages.size() - 1].addMessage(messages.back());
       }
       return allocationsOf([&] {
         for (const ofxOscMessage& message : messages) sender.transmitMessage(message);
         for (const ofxOscGroup& group : groups) sender.transmitBundle(group);
       });
     }},
    // Four arguments are kept inside the message: measured 0.
    {"BuildAMessageOfFourFloats", 0, 0,
     [](ofxOscSender&) { return allocationsOf([] { const ofxOscMessage message = floats(4); }); }},
    // The landmarks' /raw: one array of arguments grown 16, 32, 64, 128,
    // 256: measured 5.
    {"BuildAMessageOf136Floats", 5, 0,
     [](ofxOscSender&) { return allocationsOf([] { const ofxOscMessage message = floats(136); }); }},
    // TUIO's "set", "alive", "fseq": kept inside the message: measured 0.
    {"BuildAMessageOfShortStrings", 0, 0,
     [](ofxOscSender&) { return allocationsOf([] { const ofxOscMessage message = withStrings({&kSet, &kFseq}); }); }},
    // TUIO's "source": the strings' one store: measured 1.
    {"BuildAMessageWithALongString", 1, 0,
     [](ofxOscSender&) {
       return allocationsOf([] { const ofxOscMessage message = withStrings({&kSourceCommand, &kSource}); });
     }},
    // Strings are written where the message keeps them: measured 0.
    {"SendMessagesWithStrings", 0, 4,
     [](ofxOscSender& sender) {
       const std::string longer(5000, 's'), empty, shorter(300, 't');
       const ofxOscMessage messages[] = {withStrings({&kSet, &kFseq}), withStrings({&kSourceCommand, &kSource}),
                                         withStrings({&longer, &empty, &shorter})};
       ofxOscGroup group;
       group.addMessage(messages[2]);
       return allocationsOf([&] {
         for (const ofxOscMessage& message : messages) sender.transmitMessage(message);
         sender.transmitBundle(group);
       });
     }},
    // Measured 0.
    {"CopyAOneFloatMessage", 0, 0,
     [](ofxOscSender&) {
       const ofxOscMessage source = oneFloat(kShortAddress);
       return allocationsOf([&] { const ofxOscMessage copy(source); });
     }},
    // The address, the arguments and the strings, one allocation each:
    // measured 3.
    {"CopyAMessageOfFortyMixedArguments", 3, 0,
     [](ofxOscSender&) {
       const ofxOscMessage source = mixed();
       return allocationsOf([&] { const ofxOscMessage copy(source); });
     }},
    // The same, over a message of four floats: measured 3.
    {"AssignAMessageOfFortyMixedArguments", 3, 0,
     [](ofxOscSender&) {
       const ofxOscMessage source = mixed();
       ofxOscMessage target = floats(4);
       return allocationsOf([&] { target = source; });
     }},
    // Measured 0.
    {"MoveAMessageOfFortyMixedArguments", 0, 0,
     [](ofxOscSender&) {
       ofxOscMessage source = mixed();
       return allocationsOf([&] {
         ofxOscMessage moved(std::move(source));
         source = std::move(moved);
       });
     }},

    // ---- Groups ----
    // The message list, reserved once: measured 1.
    {"BuildAGroupOfFiveMessages", 1, 0,
     [](ofxOscSender&) { return allocationsOf([] { const ofxOscGroup group = fiveMessages(); }); }},
    // Measured 0.
    {"SendANestedGroup", 0, 1,
     [](ofxOscSender& sender) {
       const ofxOscGroup group = nested();
       return allocationsOf([&] { sender.transmitBundle(group); });
     }},
    // The message list: measured 1.
    {"CopyAGroupOfFiveMessages", 1, 0,
     [](ofxOscSender&) {
       const ofxOscGroup group = fiveMessages();
       return allocationsOf([&] { const ofxOscGroup copy(group); });
     }},
    // Two message lists and the group list: measured 3.
    {"CopyANestedGroup", 3, 0,
     [](ofxOscSender&) {
       const ofxOscGroup group = nested();
       return allocationsOf([&] { const ofxOscGroup copy(group); });
     }},
    // Measured 0.
    {"MoveANestedGroup", 0, 0,
     [](ofxOscSender&) {
       ofxOscGroup group = nested();
       return allocationsOf([&] {
         ofxOscGroup moved(std::move(group));
         group = std::move(moved);
       });
     }},

    // ---- The reports, one draw each, built and sent ----
    // Measured 0.
    {"TheFaceReportWithFound", 0, 4,
     [](ofxOscSender& sender) {
       const FaceReport report(320, 240);
       return allocationsOf([&] {
         for (const ofxOscMessage& message : report.marker(ofVec2f(160, 120), 100)) sender.transmitMessage(message);
         sender.transmitMessage(FaceReport::found(true));
       });
     }},
    // The message list, and the list of bundles (one while the report fits
    // a datagram): measured 2.
    {"ThePeopleReportOfThreePeople", 2, 2,
     [](ofxOscSender& sender) {
       PeopleReport report(320, 240);
       const std::vector<PeopleTracker::Person> people = threePeople();
       const PeopleTracker::Step step;
       for (const ofxOscGroup& bundle : report.next(people, step)) sender.transmitBundle(bundle);
       return allocationsOf([&] {
         for (const ofxOscGroup& bundle : report.next(people, step)) sender.transmitBundle(bundle);
       });
     }},
    // A draw after the first two (which make room for the people's
    // motions): per profile its message list, the list of its bundles (one
    // while the frame fits a datagram), "source" and its string, and each
    // person's "set" (more arguments than a message keeps inside): measured
    // 12.
    {"BothTuioBundlesOfThreePeople", 12, 6,
     [](ofxOscSender& sender) {
       TuioReport report(kSource, 320, 240);
       const std::vector<PeopleTracker::Person> people = threePeople();
       for (const double seconds : {1.0, 1.0 + 1.0 / 30}) {
         const TuioReport::Bundles earlier = report.next(people, seconds, true);
         for (const ofxOscGroup& bundle : earlier.cursors) sender.transmitBundle(bundle);
         for (const ofxOscGroup& bundle : earlier.blobs) sender.transmitBundle(bundle);
       }
       return allocationsOf([&] {
         const TuioReport::Bundles bundles = report.next(people, 1.0 + 2.0 / 30, true);
         for (const ofxOscGroup& bundle : bundles.cursors) sender.transmitBundle(bundle);
         for (const ofxOscGroup& bundle : bundles.blobs) sender.transmitBundle(bundle);
       });
     }},
    // The message list: measured 1.
    {"TheGestureReportWithoutAFace", 1, 1,
     [](ofxOscSender& sender) {
       return allocationsOf([&] { sender.transmitBundle(gestureReport(std::nullopt, false)); });
     }},
    // The message list and eight addresses too long for a std::string to
    // keep inside: measured 9.
    {"TheGestureReport", 9, 1,
     [](ofxOscSender& sender) {
       const std::optional<FittedFace> face = aFace();
       return allocationsOf([&] { sender.transmitBundle(gestureReport(face, false)); });
     }},
    // And /raw's arguments: measured 14.
    {"TheGestureReportWithRaw", 14, 1,
     [](ofxOscSender& sender) {
       const std::optional<FittedFace> face = aFace();
       return allocationsOf([&] { sender.transmitBundle(gestureReport(face, true)); });
     }},
};

class OscAllocation : public testing::TestWithParam<Budget> {
 protected:
  void SetUp() override { sender.openTarget("127.0.0.1", receiver.port()); }

  testsupport::UdpReceiver receiver;
  ofxOscSender sender;
};

TEST_P(OscAllocation, WithinBudget) {
  const Budget& budget = GetParam();
  const long measured = budget.measure(sender);
  EXPECT_LE(measured, budget.most);
  RecordProperty("allocations", static_cast<int>(measured));
  // What was sent arrived: a send that allocates nothing must still send.
  EXPECT_EQ(receiver.drain(200ms).size(), budget.datagrams);
}

INSTANTIATE_TEST_SUITE_P(Budgets, OscAllocation, testing::ValuesIn(kBudgets),
                         [](const testing::TestParamInfo<Budget>& info) { return std::string(info.param.name); });

}  // namespace
