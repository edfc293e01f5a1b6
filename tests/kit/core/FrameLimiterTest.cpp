/*
 * Tests the frame limiter against a clock the test sets by hand and a sleeper that only records.
 * The checks cover the per-frame budget taken from the rate, how long `pace` sleeps, where the
 * next frame's mark is set, and when no sleep happens at all. Each limiter made by
 * `FakeTime::limiter` captures `this`, so it reads and advances that one `FakeTime`, which must
 * outlive it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "ofFrameLimiter.h"

namespace {

// A clock the test sets by hand and a sleeper that records instead of waiting.
struct FakeTime {
  int32_t now = 0;
  std::vector<int32_t> sleeps;

  ofFrameLimiter limiter() {
    return ofFrameLimiter([this] { return now; },
                          [this](int32_t ms) {
                            sleeps.push_back(ms);
                            // Moving the clock by the slept amount makes the time after a sleep
                            // look as if it really passed. The mark test below depends on this.
                            now += ms;
                          });
  }
};

TEST(FrameLimiter, BudgetIsTheTruncatedFloatReciprocal) {
  FakeTime time;
  auto limiter = time.limiter();
  EXPECT_FALSE(limiter.isLimited());
  const struct {
    float rate;
    int32_t budget;
  } cases[] = {{30, 33}, {60, 16}, {24, 41}, {1, 1000}, {1000, 1}};
  for (const auto& c : cases) {
    limiter.setFrameRate(c.rate);
    EXPECT_TRUE(limiter.isLimited());
    EXPECT_EQ(limiter.budgetMillis(), c.budget) << c.rate;
  }
  limiter.setFrameRate(0);
  EXPECT_FALSE(limiter.isLimited());
}

TEST(FrameLimiter, SleepsOutTheRestOfTheBudgetAndNeverMore) {
  const struct {
    int32_t elapsed;
    std::optional<int32_t> sleep;
  } cases[] = {{33, 0}, {20, 13}, {0, 33}, {34, std::nullopt}, {40, std::nullopt}};
  for (const auto& c : cases) {
    FakeTime time;
    auto limiter = time.limiter();
    limiter.setFrameRate(30);
    limiter.pace(0);  // marks the start without sleeping
    time.now += c.elapsed;
    limiter.pace(1);
    if (c.sleep) {
      EXPECT_EQ(time.sleeps, std::vector<int32_t>{*c.sleep}) << c.elapsed;
    } else {
      EXPECT_TRUE(time.sleeps.empty()) << c.elapsed;
    }
  }
}

TEST(FrameLimiter, TheMarkIsTakenAfterTheSleep) {
  FakeTime time;
  auto limiter = time.limiter();
  limiter.setFrameRate(30);
  limiter.pace(0);  // marks 0
  time.now += 20;
  // Before the sleep the clock reads 20. The sleep of 13 brings it to 33, which becomes the mark.
  limiter.pace(1);  // sleeps 13: the mark is now 33
  time.now += 10;
  limiter.pace(2);
  // The clock is 43 at the third pace, 10 past the mark of 33, so the sleep is 33 - 10 = 23.
  EXPECT_EQ(time.sleeps, (std::vector<int32_t>{13, 23}));
}

TEST(FrameLimiter, NothingIsLimitedBeforeTheFirstFrameOrWithTheLimitOff) {
  FakeTime time;
  auto limiter = time.limiter();
  limiter.setFrameRate(30);
  limiter.pace(0);
  // A second pace(0) with no time gone would sleep 33 if frame 0 counted as a frame. It only marks
  // the start.
  limiter.pace(0);
  EXPECT_TRUE(time.sleeps.empty());

  limiter.setFrameRate(0);
  limiter.pace(5);
  limiter.pace(6);
  EXPECT_TRUE(time.sleeps.empty());
}

}  // namespace
