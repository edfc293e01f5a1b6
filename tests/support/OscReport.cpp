/*
 * Turns datagrams captured in a test into values through decodeOsc, and records a non-fatal gtest
 * failure with a fallback value, never an exception, when a datagram is malformed or not the shape
 * asked for. Every reader goes through packetOf, so a malformed datagram fails once there and then
 * shows up as an empty bundle further on. reportsOf and foundReportsOf skip to the first
 * "/face/x", then read fixed groups of datagrams, checking each address in order before reading
 * values. Because the failures are non-fatal, the test still runs on with the fallbacks.
 */
#include "OscReport.h"

#include <gtest/gtest.h>

#include <limits>

#include "OscDecoder.h"

namespace testsupport {

OscPacket packetOf(const Bytes& datagram) {
  OscDecoding decoding = decodeOsc(datagram);
  if (!decoding) {
    ADD_FAILURE() << "a malformed OSC datagram (" << decoding.error << "): " << hex(datagram);
    // An empty bundle has no messages, so messagesOf returns none and firstMessageOf adds its own
    // second failure.
    return {OscBundle{}};
  }
  return std::move(*decoding.packet);
}

std::vector<OscMessage> messagesOf(const Bytes& datagram) { return packetOf(datagram).messages(); }

OscMessage firstMessageOf(const Bytes& datagram) {
  const OscPacket packet = packetOf(datagram);
  std::vector<OscMessage> messages = packet.messages();
  if (messages.empty()) {
    ADD_FAILURE() << "no message in " << packet;
    // A default message: empty address and no arguments.
    return {};
  }
  return std::move(messages.front());
}

std::string addressOf(const Bytes& datagram) { return firstMessageOf(datagram).address; }

namespace {

// The argument of a datagram of one message with one argument of type T.
template <typename T>
T onlyArgumentOf(const Bytes& datagram, const char* typeTag, T otherwise) {
  const OscPacket packet = packetOf(datagram);
  const std::vector<OscMessage> messages = packet.messages();
  // Requiring typeTags to equal the tag exactly means one argument of exactly that type, so
  // argument<T>(0) below has a value for the float and int32 uses in this file.
  if (messages.size() != 1 || messages[0].typeTags() != typeTag) {
    ADD_FAILURE() << "not one message with one argument of type " << typeTag << ": " << packet;
    return otherwise;
  }
  return *messages[0].argument<T>(0);
}

// Calls add(first datagram's index) for every whole report of `length`
// datagrams from the first "/face/x" on, after checking its addresses.
template <typename Add>
void forEachReport(const std::vector<Bytes>& datagrams, size_t length, Add add) {
  // Addresses in the order a report sends them; a length of 3 checks only the first three.
  static const char* const addresses[] = {"/face/x", "/face/y", "/face/size", "/face/found"};
  size_t i = 0;
  while (i < datagrams.size() && addressOf(datagrams[i]) != "/face/x") ++i;
  // A trailing partial report is dropped: with 8 datagrams and the first "/face/x" at index 1,
  // length 3 reads reports at 1 and 4, and stops at 7 because 7 + 3 > 8.
  for (; i + length <= datagrams.size(); i += length) {
    for (size_t k = 0; k < length; ++k) EXPECT_EQ(addressOf(datagrams[i + k]), addresses[k]) << "datagram " << i + k;
    add(i);
  }
}

}  // namespace

float valueOf(const Bytes& datagram) {
  // NaN as the fallback compares unequal to any expected value, so a bad datagram cannot pass by
  // accident.
  return onlyArgumentOf<float>(datagram, "f", std::numeric_limits<float>::quiet_NaN());
}

// -1 is the fallback for a bad "/face/found" datagram.
int32_t int32Of(const Bytes& datagram) { return onlyArgumentOf<int32_t>(datagram, "i", -1); }

std::vector<Report> reportsOf(const std::vector<Bytes>& datagrams) {
  std::vector<Report> reports;
  forEachReport(datagrams, 3, [&](size_t i) {
    reports.push_back({valueOf(datagrams[i]), valueOf(datagrams[i + 1]), valueOf(datagrams[i + 2])});
  });
  return reports;
}

std::vector<FoundReport> foundReportsOf(const std::vector<Bytes>& datagrams) {
  std::vector<FoundReport> reports;
  forEachReport(datagrams, 4, [&](size_t i) {
    // 40 bytes is the 16-byte bundle header, the 4-byte element size, "/face/found" with its NUL
    // (12), ",i" padded (4) and the int32 (4).
    EXPECT_EQ(datagrams[i + 3].size(), 40u) << "/face/found is one int32";
    reports.push_back({{valueOf(datagrams[i]), valueOf(datagrams[i + 1]), valueOf(datagrams[i + 2])},
                       int32Of(datagrams[i + 3])});
  });
  return reports;
}

}  // namespace testsupport
