/*
 * Checks an ofxOscSender over loopback UDP: tests build ofxOscMessage and ofxOscGroup values, send
 * them, and compare the datagram a testsupport::UdpReceiver gets with bytes written out by hand,
 * printed through hex so a mismatch shows where it is. The OscSender fixture opens the sender at
 * its own receiver in SetUp, so each test starts with an open sender aimed at one local port, and
 * reopens or closes it when it needs another target. The expected bytes show that transmitMessage
 * wraps its message in a bundle with time tag 1, which is why expectations go through bundleOf.
 * Two parameterized suites check the same wire bytes across encoding cases and across ways of
 * copying or moving a message. The remaining tests cover name lookup, descriptor counts, closed
 * and moved senders, and failures while sending.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <osc/OscOutboundPacketStream.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>

#include "OscBytes.h"
#include "UdpReceiver.h"
#include "ofxOscSender.h"

using namespace std::chrono_literals;
using namespace std::string_literals;
using testsupport::Bytes;
using osctest::bundleOf;
using testsupport::hex;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// One float argument adds 4 bytes, so with "/face/x" the whole datagram is 36 bytes and with
// "/face/size" it is 40, sizes many tests check.
ofxOscMessage floatMessage(const std::string& address, float value) {
  ofxOscMessage message;
  message.assignAddress(address);
  message.appendFloatArg(value);
  return message;
}

// Sockets are file descriptors: counting them shows which ones are open.
int openFileCount() {
  // Counts every entry, including "." and ".." and the descriptor opendir holds; only differences
  // between two counts are compared, so those constant extras cancel.
  DIR* dir = opendir("/proc/self/fd");
  int count = 0;
  while (readdir(dir)) ++count;
  closedir(dir);
  return count;
}

class OscSender : public testing::Test {
 protected:
  // Members are constructed before SetUp runs, so receiver.port() is already the port it bound.
  void SetUp() override { sender.openTarget("127.0.0.1", receiver.port()); }

  // Waits up to a minute; on timeout it records a failure but returns empty bytes, so the test
  // goes on and the later comparison shows what differs.
  static Bytes receiveFrom(testsupport::UdpReceiver& from) {
    auto datagram = from.receive(60s);
    if (!datagram) {
      ADD_FAILURE() << "no datagram arrived";
      return {};
    }
    return *datagram;
  }
  Bytes receiveOne() { return receiveFrom(receiver); }
  // That nothing was sent: a quiet while, the one wait here that is not for
  // an event, since none can say that a datagram will not come.
  static void expectNothingAt(testsupport::UdpReceiver& at) { EXPECT_EQ(at.drain(200ms).size(), 0u); }

  // Declared before sender, so it is built first and destroyed after the sender.
  testsupport::UdpReceiver receiver;
  ofxOscSender sender;
};

// ---- Bytes on the wire -----------------------------------------------------

TEST_F(OscSender, FaceSizeIsFortyBytes) {
  // 40 bytes: a 16-byte header ("#bundle", its NUL, the 8-byte time tag), a 4-byte size of 0x14 =
  // 20, then the element: "/face/size" padded to 12, ",f" padded to 4, and 4 float bytes.
  sender.transmitMessage(floatMessage("/face/size", 0.5f));
  const Bytes expected =
      "#bundle\0" "\0\0\0\0\0\0\0\1" "\0\0\0\x14" "/face/size\0\0" ",f\0\0" "\x3f\0\0\0"s;
  ASSERT_EQ(expected.size(), 40u);
  EXPECT_EQ(hex(receiveOne()), hex(expected));
}

TEST_F(OscSender, FaceXIsThirtySixBytes) {
  // 36 = 16 + 4 + 16; "/face/x" plus one NUL fills exactly 8 bytes, the case without extra
  // padding.
  sender.transmitMessage(floatMessage("/face/x", 0.25f));
  const Bytes expected =
      "#bundle\0" "\0\0\0\0\0\0\0\1" "\0\0\0\x10" "/face/x\0" ",f\0\0" "\x3e\x80\0\0"s;
  ASSERT_EQ(expected.size(), 36u);
  EXPECT_EQ(hex(receiveOne()), hex(expected));
}

TEST_F(OscSender, EmptyGroupIsSixteenBytes) {
  // An empty group still yields a complete 16-byte header and no elements.
  sender.transmitBundle(ofxOscGroup());
  EXPECT_EQ(hex(receiveOne()), hex("#bundle\0" "\0\0\0\0\0\0\0\1"s));
}

// The message is added before the group, yet the expected bytes put the nested bundle first:
// groups go out ahead of messages. Sizes: inner bundle 16 + 4 + 12 = 32 (0x20); the /m element 4 +
// 4 + 4 = 12.
TEST_F(OscSender, NestedGroupsComeBeforeMessages) {
  ofxOscMessage m;
  m.assignAddress("/m");
  m.appendInt32Arg(1);
  ofxOscGroup g;
  g.addMessage(floatMessage("/n", 1.5f));
  ofxOscGroup outer;
  outer.addMessage(m);
  outer.addGroup(g);
  sender.transmitBundle(outer);
  const Bytes expected =
      "#bundle\0" "\0\0\0\0\0\0\0\1"
      "\0\0\0\x20"  // G's bundle, 32 bytes
      "#bundle\0" "\0\0\0\0\0\0\0\1" "\0\0\0\x0c" "/n\0\0" ",f\0\0" "\x3f\xc0\0\0"
      "\0\0\0\x0c"  // M, 12 bytes
      "/m\0\0" ",i\0\0" "\0\0\0\1"s;
  EXPECT_EQ(hex(receiveOne()), hex(expected));
}

// Messages and groups are added interleaved (b, first, c, second); the expected bytes put groups
// in their added order, then messages in theirs, at every level, so inside first the deep bundle
// comes before /a and the empty second group is a bare header.
TEST_F(OscSender, BundlesKeepListOrderAtEveryLevel) {
  ofxOscGroup deep;
  deep.addMessage(floatMessage("/d", 0.0f));
  ofxOscGroup first;
  first.addMessage(floatMessage("/a", 0.0f));
  first.addGroup(deep);
  ofxOscGroup second;
  ofxOscGroup outer;
  outer.addMessage(floatMessage("/b", 0.0f));
  outer.addGroup(first);
  outer.addMessage(floatMessage("/c", 0.0f));
  outer.addGroup(second);
  sender.transmitBundle(outer);
  // Only for two-character addresses: "/x" plus two NULs makes exactly 4 bytes.
  const auto element = [](const char* address) {
    return Bytes(address) + "\0\0"s + ",f\0\0" "\0\0\0\0"s;
  };
  const Bytes expected = bundleOf({bundleOf({bundleOf({element("/d")}), element("/a")}),
                                   bundleOf({}), element("/b"), element("/c")});
  EXPECT_EQ(hex(receiveOne()), hex(expected));
}

// One row of the table: a name for the test, a function that fills a fresh message, and that
// message's element bytes without size field or header.
struct EncodingCase {
  const char* name;
  void (*fill)(ofxOscMessage&);
  Bytes element;
};

// gtest prints a failing parameter through this, so it shows the case name instead of raw bytes.
void PrintTo(const EncodingCase& c, std::ostream* out) { *out << c.name; }

class OscEncoding : public OscSender, public testing::WithParamInterface<EncodingCase> {};

// A message alone goes out the same from both send operations.
TEST_P(OscEncoding, MessageElement) {
  ofxOscMessage message;
  GetParam().fill(message);
  // Both sends must give the same datagram: a one-message group goes out byte for byte like
  // transmitMessage.
  const Bytes expected = bundleOf({GetParam().element});
  sender.transmitMessage(message);
  EXPECT_EQ(hex(receiveOne()), hex(expected)) << "transmitMessage";
  ofxOscGroup group;
  group.addMessage(message);
  sender.transmitBundle(group);
  EXPECT_EQ(hex(receiveOne()), hex(expected)) << "transmitBundle";
}

// Padding boundaries: an address or string gets 1 to 4 NULs to reach a multiple of 4, so "/ab" (3
// bytes) takes one NUL while "/abc" and "/abcdefg" (4 and 8) take four; tags pad alike, ","
// becoming 4 bytes and ",fff" 8.
const EncodingCase kEncodings[] = {
    {"NoArguments", [](ofxOscMessage& m) { m.assignAddress("/abc"); },
     "/abc\0\0\0\0" ",\0\0\0"s},
    {"AddressOf3Bytes", [](ofxOscMessage& m) { m.assignAddress("/ab"); }, "/ab\0" ",\0\0\0"s},
    {"AddressOf8Bytes", [](ofxOscMessage& m) { m.assignAddress("/abcdefg"); },
     "/abcdefg\0\0\0\0" ",\0\0\0"s},
    {"EmptyAddress", [](ofxOscMessage&) {}, "\0\0\0\0" ",\0\0\0"s},
    {"AddressWithoutSlashIsSentAsItIs", [](ofxOscMessage& m) { m.assignAddress("face"); },
     "face\0\0\0\0" ",\0\0\0"s},
    {"Int32", [](ofxOscMessage& m) {
       // A negative value and the int32 maximum check sign and byte order.
       m.assignAddress("/i");
       m.appendInt32Arg(-2);
       m.appendInt32Arg(0x7fffffff);
     },
     "/i\0\0" ",ii\0" "\xff\xff\xff\xfe" "\x7f\xff\xff\xff"s},
    {"Float", [](ofxOscMessage& m) {
       // Values at the ends of the float range must keep their exact bits.
       m.assignAddress("/f");
       m.appendFloatArg(-0.25f);
       m.appendFloatArg(INFINITY);
       m.appendFloatArg(1e-45f);
     },
     "/f\0\0" ",fff\0\0\0\0" "\xbe\x80\0\0" "\x7f\x80\0\0" "\0\0\0\1"s},
    {"StringOf3Bytes", [](ofxOscMessage& m) {
       m.assignAddress("/s");
       m.appendStringArg("abc");
     },
     "/s\0\0" ",s\0\0" "abc\0"s},
    {"StringOf4Bytes", [](ofxOscMessage& m) {
       m.assignAddress("/s");
       m.appendStringArg("abcd");
     },
     "/s\0\0" ",s\0\0" "abcd\0\0\0\0"s},
    {"EmptyString", [](ofxOscMessage& m) {
       m.assignAddress("/s");
       m.appendStringArg("");
     },
     "/s\0\0" ",s\0\0" "\0\0\0\0"s},
    {"StringEndsAtItsFirstNul", [](ofxOscMessage& m) {
       // The std::string holds nine bytes with a NUL inside, but only "ab" goes out, padded to 4.
       m.assignAddress("/s");
       m.appendStringArg("ab\0cdefgh"s);
     },
     "/s\0\0" ",s\0\0" "ab\0\0"s},
    {"MixedArgumentsInOrder", [](ofxOscMessage& m) {
       // Tags ",ifsi" (5 bytes, padded to 8) follow argument order, and the argument bytes follow
       // in that same order.
       m.assignAddress("/mix");
       m.appendInt32Arg(1);
       m.appendFloatArg(2.0f);
       m.appendStringArg("hi");
       m.appendInt32Arg(-1);
     },
     "/mix\0\0\0\0" ",ifsi\0\0\0" "\0\0\0\1" "\x40\0\0\0" "hi\0\0" "\xff\xff\xff\xff"s},
};

// Each case's name becomes the test-name suffix, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(Table, OscEncoding, testing::ValuesIn(kEncodings),
                         [](const testing::TestParamInfo<EncodingCase>& info) {
                           return std::string(info.param.name);
                         });

// Sending twice and then reading the message back requires that sending neither consumes nor
// alters arguments and prints nothing.
TEST_F(OscSender, SendingLeavesTheMessageAsItWasAndPrintsNothing) {
  ofxOscMessage message = floatMessage("/face/y", -0.25f);
  message.appendStringArg("tail");
  message.appendInt32Arg(3);
  CaptureStderr();
  sender.transmitMessage(message);
  sender.transmitMessage(message);
  EXPECT_EQ(GetCapturedStderr(), "");
  const Bytes first = receiveOne();
  EXPECT_EQ(hex(receiveOne()), hex(first));
  EXPECT_EQ(message.readAddress(), "/face/y");
  ASSERT_EQ(message.getArgCount(), 3);
  EXPECT_EQ(message.getArgAsFloat(0), -0.25f);
  EXPECT_EQ(message.getArgAsString(1), "tail");
  EXPECT_EQ(message.getArgAsInt32(2), 3);
}

// ---- Arguments after copies and moves --------------------------------------

// OSC pieces, written out independently of the code under test.
Bytes oscString(const std::string& text) {
  // Pads with 1 to 4 NULs: 3 bytes take 1, 4 bytes take 4 (4 - 0), an empty string takes 4.
  Bytes bytes = text.substr(0, text.find('\0'));  // the wire ends a string at its first NUL
  bytes.append(4 - bytes.size() % 4, '\0');
  return bytes;
}
Bytes int32Bytes(int32_t value) { return osctest::bigEndian32(static_cast<uint32_t>(value)); }
// memcpy copies the float's bit pattern into an integer, which is then written most significant
// byte first.
Bytes floatBytes(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return osctest::bigEndian32(bits);
}

// Short, empty, as long as and longer than a std::string keeps inside, long,
// and one with a NUL inside.
const std::string kStrings[] = {"abc",
                                "",
                                "s",
                                "abcd",
                                std::string(15, 'p'),
                                std::string(16, 'q'),
                                std::string(200, 'r'),
                                "ab\0cd"s};
const std::string kMixedAddress = "/mixed/arguments/of/every/kind";

// Argument i of a mixed message: int32, float and string in turn.
int32_t int32At(int i) { return (i - 20) * 100003; }
// Multiples of 0.75 shifted by 7 are exact in float, so the exact EXPECT_EQ on floats holds.
float floatAt(int i) { return static_cast<float>(i) * 0.75f - 7.0f; }
// i / 3 advances one string per three arguments and wraps: with 40 arguments the string slots use
// indices 0 to 12, so the list of 8 repeats.
const std::string& stringAt(int i) { return kStrings[(i / 3) % std::size(kStrings)]; }

// Argument i is int32 when i % 3 is 0, float when 1, string when 2; mixedElement derives the wire
// bytes from the same three functions.
ofxOscMessage mixed(int count) {
  ofxOscMessage message;
  message.assignAddress(kMixedAddress);
  for (int i = 0; i < count; ++i) {
    if (i % 3 == 0) message.appendInt32Arg(int32At(i));
    if (i % 3 == 1) message.appendFloatArg(floatAt(i));
    if (i % 3 == 2) message.appendStringArg(stringAt(i));
  }
  return message;
}

Bytes mixedElement(int count) {
  std::string tags = ",";
  Bytes arguments;
  for (int i = 0; i < count; ++i) {
    // Picks 'i', 'f' or 's' by position; the tag string then pads through oscString like any other
    // string.
    tags += "ifs"[i % 3];
    if (i % 3 == 0) arguments += int32Bytes(int32At(i));
    if (i % 3 == 1) arguments += floatBytes(floatAt(i));
    if (i % 3 == 2) arguments += oscString(stringAt(i));
  }
  return oscString(kMixedAddress) + oscString(tags) + arguments;
}

// Everything a mixed message shows, read with each argument's own type.
void expectMixed(const ofxOscMessage& message, int count) {
  EXPECT_EQ(message.readAddress(), kMixedAddress);
  ASSERT_EQ(message.getArgCount(), count);
  for (int i = 0; i < count; ++i) {
    // The test expects int32, float and string to report types 1, 2 and 3.
    EXPECT_EQ(message.getArgType(i), i % 3 + 1) << i;
    if (i % 3 == 0) {
      EXPECT_EQ(message.getArgAsInt32(i), int32At(i)) << i;
    } else if (i % 3 == 1) {
      EXPECT_EQ(message.getArgAsFloat(i), floatAt(i)) << i;
    } else {
      EXPECT_EQ(message.getArgAsString(i), stringAt(i)) << i;
      // Both accessors must return the same stored text.
      EXPECT_EQ(message.stringArg(i), stringAt(i)) << i;
    }
  }
}

// A message with more and longer arguments than any mixed one, to be
// replaced.
ofxOscMessage fullMessage() {
  // 60 strings of 100 bytes exceed the largest mixed message (40 arguments), so a replacement that
  // kept leftover arguments would fail the count check.
  ofxOscMessage message;
  message.assignAddress("/full/of/old/arguments/to/be/replaced");
  for (int i = 0; i < 60; ++i) message.appendStringArg(std::string(100, 'o'));
  return message;
}

// Ways a message reaches the sender: each takes the message as it was made
// and hands back what the way makes of it.
struct Way {
  const char* name;
  // Takes the message by value and returns what that path makes of it; the test then expects every
  // argument unchanged.
  ofxOscMessage (*through)(ofxOscMessage made);
};

void PrintTo(const Way& way, std::ostream* out) { *out << way.name; }

const Way kWays[] = {
    {"AsMade", [](ofxOscMessage made) { return made; }},
    {"CopiedFromASourceThatChangesAfterwards",
     [](ofxOscMessage made) {
       ofxOscMessage copy(made);
       // Grows and renames the source after copying, so a copy still sharing its storage would
       // show the change.
       for (int i = 0; i < 40; ++i) made.appendStringArg(std::string(300, 'x'));
       made.assignAddress("/changed");
       return copy;
     }},
    {"CopiedFromASourceThatIsDestroyed",
     [](ofxOscMessage made) {
       auto source = std::make_unique<ofxOscMessage>(std::move(made));
       ofxOscMessage copy(*source);
       // The source is gone before the copy is read or sent.
       source.reset();
       return copy;
     }},
    {"AssignedOverAFullMessage",
     [](ofxOscMessage made) {
       ofxOscMessage target = fullMessage();
       target = made;
       // Clearing the source after assignment must not reach the target.
       made.clearAll();
       return target;
     }},
    {"CopiedWithCopyFrom",
     [](ofxOscMessage made) {
       ofxOscMessage target = fullMessage();
       target.copyFrom(made);
       return target;
     }},
    {"MoveConstructed",
     [](ofxOscMessage made) {
       ofxOscMessage moved(std::move(made));
       // Reusing the moved-from source must leave the moved-to message untouched.
       made.appendStringArg("the source taken again");  // NOLINT(bugprone-use-after-move)
       return moved;
     }},
    {"MoveAssignedOverAFullMessage",
     [](ofxOscMessage made) {
       ofxOscMessage target = fullMessage();
       target = std::move(made);
       return target;
     }},
    {"OutOfACopiedGroup",
     [](ofxOscMessage made) {
       auto group = std::make_unique<ofxOscGroup>();
       group->addMessage(std::move(made));
       // The copy outlives the original group, and its message is returned by value.
       const ofxOscGroup copy(*group);
       group.reset();
       return copy.getMessageAt(0);
     }},
};

// Parameters: argument count and way.
class OscMessageWays : public OscSender, public testing::WithParamInterface<std::tuple<int, Way>> {};

// Every argument reads back, and goes out, as made: from transmitMessage and
// inside a bundle.
TEST_P(OscMessageWays, KeepEveryArgumentByteForByte) {
  const int count = std::get<0>(GetParam());
  const ofxOscMessage message = std::get<1>(GetParam()).through(mixed(count));
  // Capturing starts before reading, so a diagnostic from an accessor or a send fails the
  // empty-stderr check.
  CaptureStderr();
  expectMixed(message, count);
  sender.transmitMessage(message);
  ofxOscGroup group;
  group.addMessage(message);
  sender.transmitBundle(group);
  EXPECT_EQ(GetCapturedStderr(), "");
  // Both datagrams must equal the same wrapped element.
  const Bytes expected = osctest::bundleOf({mixedElement(count)});
  EXPECT_EQ(hex(receiveOne()), hex(expected)) << "transmitMessage";
  EXPECT_EQ(hex(receiveOne()), hex(expected)) << "transmitBundle";
}

// 4 arguments fit inside a message; 40 do not, nor do their strings.
INSTANTIATE_TEST_SUITE_P(Table, OscMessageWays, testing::Combine(testing::Values(4, 40), testing::ValuesIn(kWays)),
                         [](const testing::TestParamInfo<std::tuple<int, Way>>& info) {
                           // Gives names such as AsMade_4Arguments.
                           return std::string(std::get<1>(info.param).name) + "_" +
                                  std::to_string(std::get<0>(info.param)) + "Arguments";
                         });

// ---- Destinations ----------------------------------------------------------

TEST_F(OscSender, LocalhostResolves) {
  sender.openTarget("localhost", receiver.port());
  sender.transmitMessage(floatMessage("/face/x", 0.0f));
  EXPECT_EQ(receiveOne().size(), 36u);
}

TEST_F(OscSender, ReopeningSendsOnlyToTheSecondDestination) {
  testsupport::UdpReceiver second;
  // Counted with the fixture's socket open; an equal count after reopening means the new socket
  // took the old one's place.
  const int filesWhileOpen = openFileCount();
  sender.openTarget("localhost", second.port());
  EXPECT_EQ(openFileCount(), filesWhileOpen) << "the first socket stays open";
  sender.transmitMessage(floatMessage("/face/x", 0.0f));
  EXPECT_EQ(receiveFrom(second).size(), 36u);
  // The first destination must get nothing after reopening.
  expectNothingAt(receiver);
}

TEST_F(OscSender, RefusedConnectLeavesTheSenderClosed) {
  // Counted with the fixture's socket open; after the failed connect the count is one lower, so
  // neither the old nor the new socket remains.
  const int filesWhileOpen = openFileCount();
  // Connecting to a broadcast address without permission to broadcast fails.
  try {
    sender.openTarget("127.255.255.255", receiver.port());
    FAIL() << "no exception";
  } catch (const std::runtime_error& error) {
    // The text, trailing newline included, is part of the check.
    EXPECT_STREQ(error.what(), "unable to connect udp socket\n");
  }
  EXPECT_FALSE(sender.isOpen());
  EXPECT_EQ(openFileCount(), filesWhileOpen - 1) << "old and new socket both closed";
  // A send after the failure must be a silent no-op.
  sender.transmitMessage(floatMessage("/face/x", 0.0f));
  expectNothingAt(receiver);
}

TEST_F(OscSender, SocketThatCannotBeCreatedLeavesTheSenderClosed) {
  // Closed first so that its descriptor does not count against the limit.
  sender.closeTarget();
  // With the file limit at the lowest free descriptor, socket() must fail.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  // dup returns the lowest free number, so every lower descriptor is in use; with the soft limit
  // equal to it, no new descriptor can be made.
  const int lowestFree = dup(0);
  ASSERT_GE(lowestFree, 0);
  close(lowestFree);
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(lowestFree);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  std::string error;
  try {
    sender.openTarget("127.0.0.1", receiver.port());
  } catch (const std::runtime_error& e) {
    // The limit back first: with no descriptor free, the sanitizers' own
    // checks of the exception object (which need a pipe) would fail.
    setrlimit(RLIMIT_NOFILE, &saved);
    error = e.what();
  }
  // Also restores the limit when nothing was thrown.
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(error, "unable to create udp socket\n");
  EXPECT_FALSE(sender.isOpen());
}

TEST_F(OscSender, PortOutsideSixteenBitsIsRejected) {
  for (const int32_t port : {0, -1, 65536, 70000, INT32_MIN, INT32_MAX}) {
    // Reopened before each bad port, so isOpen being false shows the rejection closed the sender;
    // the sends that follow are checked after the loop.
    sender.openTarget("127.0.0.1", receiver.port());
    EXPECT_THROW(sender.openTarget("127.0.0.1", port), std::invalid_argument) << port;
    EXPECT_FALSE(sender.isOpen()) << port;
    sender.transmitMessage(floatMessage("/face/x", 0.0f));
  }
  expectNothingAt(receiver);
  // Both ends of the range are accepted; nothing needs to listen there for the open to succeed.
  for (const int32_t port : {1, 65535}) {
    sender.openTarget("127.0.0.1", port);
    EXPECT_TRUE(sender.isOpen()) << port;
  }
}

// A broadcast destination, where allowed, reaches a listener bound to any
// address of this host on the port (loopback's broadcast address here).
TEST_F(OscSender, BroadcastAddressIsReachedWhenAllowed) {
  testsupport::UdpReceiver anyAddress(0, testsupport::UdpReceiver::Bind::anyAddress);
  // The same open without Broadcast::allowed must throw; only the second call succeeds.
  EXPECT_THROW(sender.openTarget("127.255.255.255", anyAddress.port()), std::runtime_error)
      << "refused by default";
  sender.openTarget("127.255.255.255", anyAddress.port(), ofxOscSender::Broadcast::allowed);
  ASSERT_TRUE(sender.isOpen());
  sender.transmitMessage(floatMessage("/face/x", 0.25f));
  EXPECT_EQ(hex(receiveFrom(anyAddress)),
            hex("#bundle\0" "\0\0\0\0\0\0\0\1" "\0\0\0\x10" "/face/x\0" ",f\0\0" "\x3e\x80\0\0"s));
}

// The lookup gives 0.0.0.0, which Linux delivers to this host.
TEST_F(OscSender, NameThatDoesNotResolveConnectsToTheAnyAddress) {
  // The .invalid top-level name is reserved and never resolves.
  sender.openTarget("no-such-host.invalid", receiver.port());
  EXPECT_TRUE(sender.isOpen());
  sender.transmitMessage(floatMessage("/face/x", 0.0f));
  EXPECT_EQ(receiveOne().size(), 36u);
}

// ---- Closed sender ---------------------------------------------------------

TEST_F(OscSender, ClosedSenderSendsAndPrintsNothing) {
  const int filesWhileOpen = openFileCount();
  sender.closeTarget();
  EXPECT_FALSE(sender.isOpen());
  EXPECT_EQ(openFileCount(), filesWhileOpen - 1);
  // Closing an already closed sender is allowed.
  sender.closeTarget();

  ofxOscSender neverOpened;
  ofxOscMessage oversize;
  oversize.appendStringArg(std::string(40000, 'x'));
  ofxOscGroup group;
  group.addMessage(oversize);
  CaptureStderr();
  testing::internal::CaptureStdout();
  // Covers a sender closed after opening and one never opened; the large message and its group
  // must also raise nothing and print nothing.
  for (ofxOscSender* closed : {&sender, &neverOpened}) {
    closed->transmitMessage(floatMessage("/face/x", 0.0f));
    closed->transmitMessage(oversize);
    closed->transmitBundle(group);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(GetCapturedStderr(), "");
  expectNothingAt(receiver);
}

TEST_F(OscSender, DestructionClosesTheSocket) {
  const int filesWhileOpen = openFileCount();
  {
    ofxOscSender other;
    other.openTarget("127.0.0.1", receiver.port());
    // One descriptor more while it lives, none after the scope ends.
    EXPECT_EQ(openFileCount(), filesWhileOpen + 1);
  }
  EXPECT_EQ(openFileCount(), filesWhileOpen);
}

TEST_F(OscSender, MovedSenderKeepsTheSocket) {
  // Datagrams arriving through the moved-to and then the move-assigned sender show the socket went
  // with each move.
  ofxOscSender moved(std::move(sender));
  EXPECT_TRUE(moved.isOpen());
  moved.transmitMessage(floatMessage("/face/x", 0.0f));
  EXPECT_EQ(receiveOne().size(), 36u);
  ofxOscSender assigned;
  assigned = std::move(moved);
  assigned.transmitMessage(floatMessage("/face/x", 0.0f));
  EXPECT_EQ(receiveOne().size(), 36u);
}

// ---- Failures on the way ---------------------------------------------------

TEST_F(OscSender, OversizePacketThrowsBeforeSending) {
  ofxOscMessage message;
  message.assignAddress("/big");
  // A string of kMessagePacketBytes bytes, plus address and tags, cannot fit the message buffer.
  const std::string text(ofxOscSender::kMessagePacketBytes, 'x');
  message.appendStringArg(text);
  EXPECT_THROW(sender.transmitMessage(message), osc::OutOfBufferMemoryException);
  expectNothingAt(receiver);
  EXPECT_TRUE(sender.isOpen());
  EXPECT_EQ(message.readAddress(), "/big");
  ASSERT_EQ(message.getArgCount(), 1);
  EXPECT_EQ(message.getArgAsString(0), text);

  // The bundle buffer is twice as large.
  ofxOscGroup group;
  group.addMessage(message);
  sender.transmitBundle(group);
  // 16 header + 4 size + 8 ("/big" padded) + 4 (",s" padded) + the text + 4 NULs of padding.
  EXPECT_EQ(receiveOne().size(), 16 + 4 + 8 + 4 + text.size() + 4);

  // A second copy overflows the bundle buffer as well; after the throw the group still holds both
  // messages.
  group.addMessage(message);
  EXPECT_THROW(sender.transmitBundle(group), osc::OutOfBufferMemoryException);
  expectNothingAt(receiver);
  EXPECT_EQ(group.getMessageCount(), 2);

  // A normal send still works after the exceptions.
  sender.transmitMessage(floatMessage("/face/size", 0.5f));
  EXPECT_EQ(receiveOne().size(), 40u);
}

TEST_F(OscSender, SendingWithNoOneListeningIsIgnored) {
  // Binds to get a free port, then releases it so nothing listens there.
  std::optional<testsupport::UdpReceiver> late(std::in_place);
  const uint16_t port = late->port();
  late.reset();
  sender.openTarget("127.0.0.1", port);
  CaptureStderr();
  // Every datagram is refused, and Linux reports each refusal as the error of
  // the next send; nothing is raised, for as long as the tracker keeps
  // sending (10,000 reports of three messages).
  const ofxOscMessage report[] = {floatMessage("/face/x", 0.0f), floatMessage("/face/y", 0.0f),
                                  floatMessage("/face/size", 0.3125f)};
  for (int i = 0; i < 10000; ++i) {
    // ASSERT stops at the first throw instead of repeating it thousands of times.
    for (const auto& message : report) ASSERT_NO_THROW(sender.transmitMessage(message));
  }
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_TRUE(sender.isOpen());

  // A listener that starts late receives from the same socket, and the
  // refusals before it cost nothing: both datagrams arrive.
  late.emplace(port);
  sender.transmitMessage(floatMessage("/face/x", 0.0f));
  sender.transmitMessage(floatMessage("/face/size", 0.5f));
  // Sizes 36 and 40 tell the two datagrams apart, in send order.
  const auto datagrams = late->receiveCount(2, 60s);
  ASSERT_EQ(datagrams.size(), 2u);
  EXPECT_EQ(datagrams[0].size(), 36u);
  EXPECT_EQ(datagrams[1].size(), 40u);
  expectNothingAt(*late);
}

}  // namespace
