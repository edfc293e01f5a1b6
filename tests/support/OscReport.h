#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

using Bytes = std::vector<uint8_t>;

// The OSC address of a datagram holding one message in a bundle, as the
// tracker sends it ("/face/x"); empty if the datagram is too short.
std::string addressOf(const Bytes& datagram);
// The datagram's last four bytes as a big-endian 32-bit float: the value of a
// one-float message.
float valueOf(const Bytes& datagram);
// The same bytes as a big-endian int32: the value of a one-int32 message.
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
