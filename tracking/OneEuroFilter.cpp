/*
 * Smooths one value per call: filter() ignores non-finite input, restarts on a first sample or on
 * a time that goes back, and otherwise filters the speed and then the value, each with a factor
 * from smoothingFactor(). Both restart overloads set the same four state fields that filter()
 * reads on the next call.
 */
#include "OneEuroFilter.h"

#include <cmath>
#include <stdexcept>

namespace {

constexpr double kPi = 3.14159265358979323846;

bool isCutoff(double hz) { return std::isfinite(hz) && hz > 0; }

}  // namespace

OneEuroFilter::OneEuroFilter(const Settings& settings) : settings_(settings) {
  if (!isCutoff(settings.minCutoff)) throw std::invalid_argument("the minimum cutoff must be above 0 Hz");
  if (!isCutoff(settings.derivativeCutoff)) throw std::invalid_argument("the derivative cutoff must be above 0 Hz");
  if (!std::isfinite(settings.beta) || settings.beta < 0) throw std::invalid_argument("beta must be 0 or more");
}

double OneEuroFilter::smoothingFactor(const double cutoffHz, const double elapsedSeconds) {
  const double tau = 1 / (2 * kPi * cutoffHz);
  // At 1 Hz with samples 1/30 s apart, tau is about 0.159 s, tau / Te is about 4.77, and the
  // factor is about 0.17, so the new sample weighs about 17%.
  return 1 / (1 + tau / elapsedSeconds);
}

double OneEuroFilter::restart(const double value, const double seconds) {
  started_ = true;
  value_ = value;
  speed_ = 0;
  seconds_ = seconds;
  return value_;
}

void OneEuroFilter::restart() {
  started_ = false;
  value_ = 0;
  speed_ = 0;
  seconds_ = 0;
}

double OneEuroFilter::filter(const double value, const double seconds) {
  if (!std::isfinite(value) || !std::isfinite(seconds)) return started_ ? value_ : value;
  if (!started_ || seconds < seconds_) return restart(value, seconds);
  const double elapsed = seconds - seconds_;
  // A zero gap would divide by zero below, so the time and speed are left as they were.
  if (elapsed == 0) return value_;
  const double derivativeFactor = smoothingFactor(settings_.derivativeCutoff, elapsed);
  const double speed = derivativeFactor * ((value - value_) / elapsed) + (1 - derivativeFactor) * speed_;
  // Samples a denormal time apart: nothing can be said of the speed.
  if (!std::isfinite(speed)) return restart(value, seconds);
  speed_ = speed;
  // The cutoff uses the speed just filtered, so a fast move lowers the lag on this same sample.
  const double factor = smoothingFactor(settings_.minCutoff + settings_.beta * std::abs(speed_), elapsed);
  value_ = factor * value + (1 - factor) * value_;
  seconds_ = seconds;
  return value_;
}
