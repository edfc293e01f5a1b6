#include "OscReport.h"

#include <cstring>
#include <gtest/gtest.h>

namespace testsupport {

std::string addressOf(const Bytes& datagram) {
  // "#bundle\0", an 8-byte time tag and the element's 4-byte size come first.
  return datagram.size() > 20 ? std::string(reinterpret_cast<const char*>(&datagram[20])) : "";
}

namespace {

uint32_t lastWord(const Bytes& datagram) {
  const size_t n = datagram.size();
  if (n < 4) return 0;
  return uint32_t(datagram[n - 4]) << 24 | uint32_t(datagram[n - 3]) << 16 | uint32_t(datagram[n - 2]) << 8 |
         datagram[n - 1];
}

// Calls add(first datagram's index) for every whole report of `length`
// datagrams from the first "/face/x" on, after checking its addresses.
template <typename Add>
void forEachReport(const std::vector<Bytes>& datagrams, size_t length, Add add) {
  static const char* const addresses[] = {"/face/x", "/face/y", "/face/size", "/face/found"};
  size_t i = 0;
  while (i < datagrams.size() && addressOf(datagrams[i]) != "/face/x") ++i;
  for (; i + length <= datagrams.size(); i += length) {
    for (size_t k = 0; k < length; ++k) EXPECT_EQ(addressOf(datagrams[i + k]), addresses[k]) << "datagram " << i + k;
    add(i);
  }
}

}  // namespace

float valueOf(const Bytes& datagram) {
  const uint32_t bits = lastWord(datagram);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

int32_t int32Of(const Bytes& datagram) { return static_cast<int32_t>(lastWord(datagram)); }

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
    EXPECT_EQ(datagrams[i + 3].size(), 40u) << "/face/found is one int32";
    reports.push_back({{valueOf(datagrams[i]), valueOf(datagrams[i + 1]), valueOf(datagrams[i + 2])},
                       int32Of(datagrams[i + 3])});
  });
  return reports;
}

}  // namespace testsupport
