#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

// Milliseconds elapsed since an origin, on a monotonic clock, as a 32-bit
// signed difference (it wraps after about 24 days of running).
class ofMillisClock {
 public:
  ofMillisClock() { resetOrigin(); }
  void resetOrigin() { origin_ = std::chrono::steady_clock::now(); }
  int32_t elapsed() const {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - origin_);
    return static_cast<int32_t>(static_cast<uint32_t>(ms.count()));
  }

 private:
  std::chrono::steady_clock::time_point origin_;
};

// Caps the frame rate by sleeping, never by spinning. Each frame's budget is
// charged with everything since the previous mark: a frame that already took
// the whole budget starts the next one at once.
class ofFrameLimiter {
 public:
  using Clock = std::function<int32_t()>;       // milliseconds
  using Sleeper = std::function<void(int32_t)>;  // sleeps that many milliseconds

  ofFrameLimiter(Clock clock, Sleeper sleeper);

  // 0 turns the limit off. Any other rate turns it on with a budget of
  // 1000 * (1 / rate) milliseconds, the reciprocal rounded to a float and the
  // product truncated: 30 gives 33 ms.
  void setFrameRate(float rate);
  bool isLimited() const { return limited_; }
  int32_t budgetMillis() const { return budget_; }

  // The start of an idle pass. Before the first frame is complete
  // (completedFrames 0) nothing is limited; afterwards it sleeps out the rest
  // of the budget, if any. Either way it marks the time.
  void pace(int32_t completedFrames);

 private:
  Clock clock_;
  Sleeper sleeper_;
  bool limited_ = false;
  int32_t budget_ = 0;
  int32_t mark_ = 0;
};
