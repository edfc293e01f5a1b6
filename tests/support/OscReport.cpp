#include "OscReport.h"

#include <cstring>
#include <gtest/gtest.h>

namespace testsupport {

std::string addressOf(const Bytes& datagram) {
  // "#bundle\0", an 8-byte time tag and the element's 4-byte size come first.
  return datagram.size() > 20 ? std::string(reinterpret_cast<const char*>(&datagram[20])) : "";
}

float valueOf(const Bytes& datagram) {
  const size_t n = datagram.size();
  if (n < 4) return 0;
  const uint32_t bits = uint32_t(datagram[n - 4]) << 24 | uint32_t(datagram[n - 3]) << 16 |
                        uint32_t(datagram[n - 2]) << 8 | datagram[n - 1];
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::vector<Report> reportsOf(const std::vector<Bytes>& datagrams) {
  std::vector<Report> reports;
  size_t i = 0;
  while (i < datagrams.size() && addressOf(datagrams[i]) != "/face/x") ++i;
  for (; i + 2 < datagrams.size(); i += 3) {
    EXPECT_EQ(addressOf(datagrams[i]), "/face/x");
    EXPECT_EQ(addressOf(datagrams[i + 1]), "/face/y");
    EXPECT_EQ(addressOf(datagrams[i + 2]), "/face/size");
    reports.push_back({valueOf(datagrams[i]), valueOf(datagrams[i + 1]), valueOf(datagrams[i + 2])});
  }
  return reports;
}

}  // namespace testsupport
