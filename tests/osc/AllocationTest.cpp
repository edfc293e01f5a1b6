// Counts heap allocations, so it replaces the global operator new and lives
// in a test program of its own.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>

#include "UdpReceiver.h"
#include "ofxOscSender.h"

namespace {
long allocations = 0;

// Every form of operator new and delete is replaced, each on malloc and free:
// a form left to the library (or to a sanitizer's runtime, which has its own
// allocator) would hand out memory that a replaced delete frees, or the other
// way round, which AddressSanitizer reports as a mismatch. GoogleTest itself
// allocates with the nothrow form.
void* allocate(std::size_t size) {
  ++allocations;
  return std::malloc(size ? size : 1);
}

void* allocate(std::size_t size, std::align_val_t alignment) {
  ++allocations;
  const std::size_t wanted = static_cast<std::size_t>(alignment);
  void* p = nullptr;
  return posix_memalign(&p, wanted < sizeof(void*) ? sizeof(void*) : wanted, size ? size : 1) == 0 ? p : nullptr;
}

void* orThrow(void* p) {
  if (!p) throw std::bad_alloc();
  return p;
}
}  // namespace

void* operator new(std::size_t size) { return orThrow(allocate(size)); }
void* operator new[](std::size_t size) { return orThrow(allocate(size)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) { return orThrow(allocate(size, alignment)); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return orThrow(allocate(size, alignment)); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate(size, alignment);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using namespace std::chrono_literals;

// Addresses that fit in a std::string's own inline buffer and ones that do
// not (a string that does not fit holds its characters on the heap, so a
// copy of it allocates).
const std::string kAddresses[] = {
    "/face/size",
    "/tracker/face/size/of/the/marker",
    "/" + std::string(1000, 'a'),
};

bool fitsInline(const std::string& text) { return text.size() <= std::string().capacity(); }

ofxOscMessage reportMessage(const std::string& address) {
  ofxOscMessage message;
  message.assignAddress(address);
  message.appendFloatArg(0.3125f);
  return message;
}

// The face report's sends: one float each. The packet is built on the
// stack and the address written from where the message holds it, so a send
// costs no allocation at all, whatever the address's length.
TEST(OscSenderAllocation, SendsWithoutAllocating) {
  ASSERT_TRUE(fitsInline(kAddresses[0]));
  ASSERT_FALSE(fitsInline(kAddresses[1]));
  testsupport::UdpReceiver receiver;
  ofxOscSender sender;
  sender.openTarget("127.0.0.1", receiver.port());
  for (const std::string& address : kAddresses) {
    const ofxOscMessage message = reportMessage(address);
    ofxOscGroup group;
    group.addMessage(message);

    const long before = allocations;
    sender.transmitMessage(message);
    sender.transmitBundle(group);
    EXPECT_EQ(allocations - before, 0) << address.size() << " characters";
    EXPECT_EQ(receiver.drain(200ms).size(), 2u);
  }
}

// Building the message is where a report's allocations are, and they are
// the message's own by its design: it owns each argument as an object of the
// argument's type (appendFloatArg makes an ofxOscArgFloat), the list that
// holds those, and its address as a std::string, which allocates when the
// address does not fit inline. A one-float message so costs two allocations,
// three with a long address; sending it adds none. Fewer would take a message
// that holds its arguments and address by value in fixed storage, which this
// class, with its argument objects, is not.
TEST(OscSenderAllocation, AReportMessageCostsItsArgumentItsListAndALongAddress) {
  testsupport::UdpReceiver receiver;
  ofxOscSender sender;
  sender.openTarget("127.0.0.1", receiver.port());
  for (const std::string& address : kAddresses) {
    const long before = allocations;
    {
      const ofxOscMessage message = reportMessage(address);
      sender.transmitMessage(message);
    }
    EXPECT_EQ(allocations - before, fitsInline(address) ? 2 : 3) << address.size() << " characters";
    EXPECT_EQ(receiver.drain(200ms).size(), 1u);
  }
}

}  // namespace
