/*
 * Paces frames by sleeping out what remains of each frame's budget, measured from the mark left by
 * the previous pace call, with the clock and sleeper given at construction.
 */
#include "ofFrameLimiter.h"

#include <utility>

ofFrameLimiter::ofFrameLimiter(Clock clock, Sleeper sleeper)
    : clock_(std::move(clock)), sleeper_(std::move(sleeper)) {}

void ofFrameLimiter::setFrameRate(float rate) {
  if (rate == 0) {
    limited_ = false;
    return;
  }
  limited_ = true;
  const float reciprocal = 1.0f / rate;
  // A rate of 30 gives 1/30, then 33.33, truncated to 33.
  budget_ = static_cast<int32_t>(1000.0f * reciprocal);
}

void ofFrameLimiter::pace(int32_t completedFrames) {
  if (completedFrames != 0 && limited_) {
    const int32_t elapsed = clock_() - mark_;
    // With a 33 ms budget and 20 ms elapsed, it sleeps 13 ms; at or past the budget it sleeps 0 or
    // not at all.
    if (elapsed <= budget_) sleeper_(budget_ - elapsed);
  }
  // Marked after any sleep, so the next frame's budget starts here.
  mark_ = clock_();
}
