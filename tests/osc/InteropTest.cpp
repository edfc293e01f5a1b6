// The sender's datagrams as an independent OSC implementation reads them:
// liblo's oscdump, listening on a local port.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Process.h"
#include "UdpReceiver.h"
#include "ofxOscSender.h"

using namespace std::chrono_literals;

namespace {

// oscdump's lines after the last "/ready" probe, without the time tag it
// prints in front of messages that came in a bundle.
std::vector<std::string> decodedLines(const std::string& output) {
  // Matches eight hex digits, a dot, eight more and a space at the start of a line, and removes
  // them so that messages from a bundle compare like plain ones.
  static const std::regex timeTag("^[0-9a-f]{8}\\.[0-9a-f]{8} ");
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    line = std::regex_replace(line, timeTag, "");
    // rfind at position 0 is a prefix test; each probe line clears the list, so only what followed
    // the last probe that arrived is kept.
    if (line.rfind("/ready", 0) == 0) {
      lines.clear();
    } else {
      lines.push_back(line);
    }
  }
  return lines;
}

ofxOscMessage message(const std::string& address) {
  ofxOscMessage m;
  m.assignAddress(address);
  return m;
}

TEST(OscInterop, OscdumpDecodesWhatTheSenderSends) {
  uint16_t port = 0;
  {
    // The probe binds a free port and releases it when the block ends, so that oscdump can bind
    // the same number.
    testsupport::UdpReceiver probe;  // a free port for oscdump
    port = probe.port();
  }
  testsupport::Process dump({"oscdump", "-L", std::to_string(port)});
  ofxOscSender sender;
  sender.openTarget("localhost", port);

  // oscdump needs a moment before it listens; probes sent before are lost.
  const ofxOscMessage ready = message("/ready");
  // A probe goes out each time the predicate is polled, until one shows in oscdump's output or 60
  // seconds pass.
  ASSERT_TRUE(testsupport::eventually(
      [&] {
        sender.transmitMessage(ready);
        return dump.standardOutput().find("/ready") != std::string::npos;
      },
      60s))
      << "oscdump did not start listening; stderr: " << dump.standardError();

  // Two rounds of the face report's three messages, with signed values, check the order and the
  // sign of each float.
  const float reports[][2] = {{0.25f, -0.25f}, {-0.5f, 0.5f}};
  for (const auto& report : reports) {
    ofxOscMessage x = message("/face/x");
    x.appendFloatArg(report[0]);
    sender.transmitMessage(x);
    ofxOscMessage y = message("/face/y");
    y.appendFloatArg(report[1]);
    sender.transmitMessage(y);
    ofxOscMessage size = message("/face/size");
    size.appendFloatArg(0.3125f);
    sender.transmitMessage(size);
  }
  ofxOscMessage ints = message("/test/int");
  ints.appendInt32Arg(-42);
  ints.appendInt32Arg(2147483647);
  sender.transmitMessage(ints);
  ofxOscMessage strings = message("/test/string");
  strings.appendStringArg("hello world");
  // An empty string and one of exactly four bytes are the edge cases of OSC's padding of strings
  // to a multiple of four bytes.
  strings.appendStringArg("");
  strings.appendStringArg("abcd");
  sender.transmitMessage(strings);
  ofxOscMessage mixed = message("/test/mixed");
  mixed.appendInt32Arg(7);
  mixed.appendFloatArg(1.5f);
  mixed.appendStringArg("x");
  sender.transmitMessage(mixed);

  ofxOscMessage inGroup = message("/bundle/message");
  inGroup.appendInt32Arg(1);
  ofxOscGroup nested;
  ofxOscMessage inNested = message("/bundle/nested");
  inNested.appendFloatArg(2.0f);
  nested.addMessage(inNested);
  ofxOscGroup group;
  group.addMessage(inGroup);
  group.addGroup(nested);
  sender.transmitBundle(group);
  // Sent last, /done marks the end: the wait below stops once it appears in the output.
  sender.transmitMessage(message("/done"));

  ASSERT_TRUE(testsupport::eventually(
      [&] { return dump.standardOutput().find("/done") != std::string::npos; }, 60s))
      << dump.standardOutput();
  // oscdump lists the nested group's message before the outer group's own, and prints a message
  // without arguments as its address followed by a space.
  const std::vector<std::string> expected = {
      "/face/x f 0.250000",
      "/face/y f -0.250000",
      "/face/size f 0.312500",
      "/face/x f -0.500000",
      "/face/y f 0.500000",
      "/face/size f 0.312500",
      "/test/int ii -42 2147483647",
      "/test/string sss \"hello world\" \"\" \"abcd\"",
      "/test/mixed ifs 7 1.500000 \"x\"",
      "/bundle/nested f 2.000000",
      "/bundle/message i 1",
      "/done ",
  };
  EXPECT_EQ(decodedLines(dump.standardOutput()), expected);

  // oscdump is stopped with SIGTERM and waited for, so that the process does not outlive the test.
  dump.signal(SIGTERM);
  EXPECT_TRUE(dump.waitForExit(60s).has_value());
}

}  // namespace
