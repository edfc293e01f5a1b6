// A listener that starts while the sender is sending receives every datagram
// sent after it started, however often it comes and goes: the refusals that
// the kernel answered while nobody listened cost no later datagram.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <thread>

#include "OscReport.h"
#include "Process.h"
#include "UdpReceiver.h"
#include "ofxOscSender.h"

using namespace std::chrono_literals;

namespace {

// The sequence number of a "/seq" message.
int64_t sequenceOf(const testsupport::Bytes& datagram) {
  EXPECT_EQ(testsupport::addressOf(datagram), "/seq");
  return testsupport::int32Of(datagram);
}

// Sends "/seq N" with N = 0, 1, 2, ... from a thread of its own, as fast as
// it can within an allowance: the test lets it run free while nobody listens,
// and keeps it a window ahead of a listener that reads (a datagram dropped for
// a full receive buffer would not be the sender's fault).
class SequenceSender {
 public:
  static constexpr int64_t kUnlimited = std::numeric_limits<int64_t>::max();

  explicit SequenceSender(uint16_t port) {
    sender_.openTarget("127.0.0.1", port);
    thread_ = std::thread([this] { run(); });
  }
  ~SequenceSender() {
    stop_ = true;
    thread_.join();
  }

  // How many sends have ended. The send under way carries this number; every
  // later one a greater number.
  int64_t sent() const { return sent_; }
  // Sends numbers below `limit` only.
  void allowBelow(int64_t limit) { allowed_ = limit; }

 private:
  void run() {
    while (!stop_) {
      const int64_t next = sent_;
      if (next >= allowed_) {
        std::this_thread::sleep_for(20us);
        continue;
      }
      ofxOscMessage message;
      message.assignAddress("/seq");
      message.appendInt32Arg(static_cast<int32_t>(next));
      sender_.transmitMessage(message);
      sent_ = next + 1;
    }
  }

  ofxOscSender sender_;
  std::atomic<int64_t> sent_{0};
  std::atomic<int64_t> allowed_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(LateListener, ReceivesEverythingSentAfterItStartedAcrossManyStarts) {
  uint16_t port;
  {
    const testsupport::UdpReceiver probe;  // a port that is free
    port = probe.port();
  }
  SequenceSender sender(port);
  constexpr int kStarts = 200;
  constexpr int64_t kReadPerStart = 12;
  constexpr int64_t kWindow = 32;
  for (int start = 0; start < kStarts; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    // Nobody listens: datagrams are refused, for a varying while.
    const int64_t before = sender.sent();
    sender.allowBelow(SequenceSender::kUnlimited);
    ASSERT_TRUE(testsupport::eventually([&] { return sender.sent() >= before + 3; }, 60s));
    std::this_thread::sleep_for(std::chrono::microseconds(start % 7 * 40));
    // The listener starts while the sender is still at it.
    sender.allowBelow(sender.sent() + kWindow);
    testsupport::UdpReceiver listener(port);
    // The send under way may have left before the bind; every later one
    // starts after it and must arrive, in order.
    const int64_t firstAfterStart = sender.sent() + 1;
    // The window may have run out while the bind took its time: it counts
    // from here, so that the sender always has datagrams to send.
    sender.allowBelow(firstAfterStart + kWindow);
    int64_t expected = firstAfterStart;
    while (expected < firstAfterStart + kReadPerStart) {
      const auto datagram = listener.receive(60s);
      ASSERT_TRUE(datagram) << "nothing arrived; expected " << expected;
      const int64_t got = sequenceOf(*datagram);
      if (got < firstAfterStart) continue;
      ASSERT_EQ(got, expected);
      ++expected;
      sender.allowBelow(got + kWindow);
    }
  }
}

}  // namespace
