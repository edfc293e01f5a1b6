// Counts heap allocations, so it replaces the global operator new and lives
// in a test program of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "UdpReceiver.h"
#include "ofxOscSender.h"

namespace {
long allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace std::chrono_literals;

// The face report's sends: short address, one float. The packet is built on
// the stack, so a send costs no allocation at all.
TEST(OscSenderAllocation, SendsWithoutAllocating) {
  testsupport::UdpReceiver receiver;
  ofxOscSender sender;
  sender.openTarget("127.0.0.1", receiver.port());
  ofxOscMessage message;
  message.assignAddress("/face/size");
  message.appendFloatArg(0.3125f);
  ofxOscGroup group;
  group.addMessage(message);

  const long before = allocations;
  sender.transmitMessage(message);
  sender.transmitBundle(group);
  const long during = allocations - before;

  EXPECT_EQ(during, 0);
  EXPECT_EQ(receiver.drain(200ms).size(), 2u);
}

}  // namespace
