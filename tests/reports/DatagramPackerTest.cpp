// Splitting a report over datagrams: what fits is one bundle, items that go
// together stay together, and no bundle is larger than asked unless one
// item alone is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DatagramPacker.h"
#include "OscPacket.h"
#include "ofxOscSender.h"

namespace {

ofxOscMessage numbered(const std::string& address, int32_t n, int floats = 0) {
  ofxOscMessage message;
  message.assignAddress(address);
  message.appendInt32Arg(n);
  for (int i = 0; i < floats; ++i) message.appendFloatArg(0.5f);
  return message;
}

std::size_t packetSize(const ofxOscGroup& bundle) {
  static char buffer[ofxOscSender::kBundlePacketBytes];
  return writeBundlePacket(bundle, buffer, sizeof buffer);
}

// The bundles as text: each message's address and first int32, a bundle a line.
std::vector<std::string> layout(const std::vector<ofxOscGroup>& bundles) {
  std::vector<std::string> lines;
  for (const ofxOscGroup& bundle : bundles) {
    std::string line;
    for (int32_t m = 0; m < bundle.getMessageCount(); ++m) {
      line += (m ? " " : "") + bundle.getMessageAt(m).address() + std::to_string(bundle.getMessageAt(m).getArgAsInt32(0));
    }
    lines.push_back(line);
  }
  return lines;
}

TEST(DatagramPacker, ElementSizesAreTheBytesTheSenderWrites) {
  ofxOscMessage mixed = numbered("/a/longer/address", 7, 3);
  mixed.appendStringArg("seven");
  mixed.appendStringArg("");
  for (const ofxOscMessage& message : {numbered("/x", 1), numbered("/abc", 2, 1), mixed, ofxOscMessage()}) {
    ofxOscGroup bundle;
    bundle.addMessage(message);
    EXPECT_EQ(packetSize(bundle), kBundleHeaderBytes + bundleElementSize(message)) << message.address();
  }
}

TEST(DatagramPacker, HeadsAndTailsInEveryBundleItemsSplitWhereTheyNoLongerFit) {
  // As elements, "/h" and "/t" take 16 bytes (the size field, the address
  // 4, ",i" 4, the int32 4), "/item" and "/more" 20 (an address of 8): a
  // bundle of 128 bytes holds its 16, a head, a tail and 4 items, not 5.
  const auto pack = [](int items, std::size_t largest, bool pairs) {
    DatagramPacker packer(largest);
    packer.addHead(numbered("/h", 0));
    packer.setTail(numbered("/t", 9));
    for (int i = 1; i <= items; ++i) {
      packer.addItem(numbered("/item", i));
      if (pairs) packer.addToItem(numbered("/more", i));
    }
    return std::move(packer).bundles();
  };
  EXPECT_EQ(layout(pack(4, 128, false)), std::vector<std::string>{"/h0 /item1 /item2 /item3 /item4 /t9"});
  EXPECT_EQ(layout(pack(6, 128, false)),
            (std::vector<std::string>{"/h0 /item1 /item2 /item3 /item4 /t9", "/h0 /item5 /item6 /t9"}));
  // Pairs stay together: 2 pairs of 40 fit, a third does not.
  EXPECT_EQ(layout(pack(3, 128, true)), (std::vector<std::string>{"/h0 /item1 /more1 /item2 /more2 /t9",
                                                                  "/h0 /item3 /more3 /t9"}));
  for (const ofxOscGroup& bundle : pack(40, 128, true)) EXPECT_LE(packetSize(bundle), 128u);
  // Nothing to split: the heads and tails alone.
  EXPECT_EQ(layout(pack(0, 128, false)), std::vector<std::string>{"/h0 /t9"});
  // An item larger than a bundle goes alone.
  DatagramPacker packer(60);
  packer.addItem(numbered("/small", 1));
  packer.addItem(numbered("/large", 2, 20));
  packer.addItem(numbered("/small", 3));
  EXPECT_EQ(layout(std::move(packer).bundles()), (std::vector<std::string>{"/small1", "/large2", "/small3"}));
}

}  // namespace
