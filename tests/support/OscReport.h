#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Bytes.h"
#include "OscValues.h"

namespace testsupport {

// Datagrams read with the tests' OSC decoder (OscDecoder.h), in a test: a
// datagram that is not what is asked for records a gtest failure, with the
// datagram as it was read, and an empty value comes back.

// The datagram as plain values; an empty bundle if it is malformed.
OscPacket packetOf(const Bytes& datagram);
// Every message of a datagram, in order; none if it is malformed.
std::vector<OscMessage> messagesOf(const Bytes& datagram);
// The first message of a datagram: the tracker sends each message of the
// face report alone in a bundle ("/face/x" 0.25), and the gesture report's
// bundle starts with "/found".
OscMessage firstMessageOf(const Bytes& datagram);

// The address of the first message ("/face/x").
std::string addressOf(const Bytes& datagram);
// The value of a datagram of one message with one float: "/face/x",
// "/face/y", "/face/size".
float valueOf(const Bytes& datagram);
// The value of a datagram of one message with one int32: "/face/found".
int32_t int32Of(const Bytes& datagram);

// One face report: the values of "/face/x", "/face/y" and "/face/size".
struct Report {
  float x, y, size;
  bool operator==(const Report& o) const { return x == o.x && y == o.y && size == o.size; }
};

// The reports in a run of datagrams, read in threes from the first "/face/x"
// on (a listener may join in the middle of a report). Each three must come as
// x, y, size: a gtest failure is recorded where they do not.
std::vector<Report> reportsOf(const std::vector<Bytes>& datagrams);

// A report with "/face/found" (--found): the marker and the int32 after it.
struct FoundReport {
  Report marker;
  int32_t found;
};

// The same, read in fours: x, y, size, found.
std::vector<FoundReport> foundReportsOf(const std::vector<Bytes>& datagrams);

}  // namespace testsupport
