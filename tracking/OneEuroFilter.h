#pragma once

// The 1€ filter (Casiez, Roussel and Vogel, "1€ Filter: A Simple Speed-based
// Low-pass Filter for Noisy Input in Interactive Systems", CHI 2012) on one
// value: a first-order low-pass filter whose cutoff rises with the value's
// speed, so that a still value is smoothed hard (no jitter) and a moving one
// lightly (little lag).
//
// Each sample comes with its own time in seconds, on any clock that does not
// go back (a camera frame's capture time, say); the filter reads no clock of
// its own. For a sample x at time t, the previous sample at t', the previous
// output x̂' and the previous filtered speed dx̂':
//   Te    = t - t'                               (seconds)
//   a(fc) = 1 / (1 + tau / Te),  tau = 1 / (2 pi fc)
//   dx    = (x - x̂') / Te                       (the value's units per second)
//   dx̂   = a(derivativeCutoff) dx + (1 - a(derivativeCutoff)) dx̂'
//   fc    = minCutoff + beta |dx̂|               (Hz)
//   x̂    = a(fc) x + (1 - a(fc)) x̂'             (the output)
// and further:
//   - the first sample (and the first after reset()) is passed through as it
//     is, at a speed of 0;
//   - a sample at the same time as the previous one returns the previous
//     output unchanged, and changes nothing (a frame seen twice);
//   - a sample at an earlier time than the previous one is a restart: it is
//     taken as a first sample (the clock or the source started over, and
//     nothing before it says anything about what comes now);
//   - a sample whose value or time is not finite is ignored: the previous
//     output is returned (the value itself before the first sample); one so
//     close in time to the previous that its speed is not finite restarts.
class OneEuroFilter {
 public:
  struct Settings {
    // The cutoff frequency while the value is still, in Hz (> 0): lower
    // smooths more and lags more.
    double minCutoff = 1.0;
    // How much the cutoff rises with the speed, in Hz per (value unit per
    // second), that is per value unit (0 or more): higher lags less when the
    // value moves fast. 0 is a plain low-pass filter at minCutoff.
    double beta = 0.0;
    // The cutoff frequency of the speed's own low-pass filter, in Hz (> 0);
    // the paper uses 1 Hz.
    double derivativeCutoff = 1.0;
  };

  // Throws std::invalid_argument for settings out of their ranges (a cutoff
  // not above 0, a beta below 0, or anything not finite).
  explicit OneEuroFilter(const Settings& settings);

  // The filtered value of `value` sampled at `seconds`.
  double filter(double value, double seconds);

  // Forgets every sample: the next one is a first sample.
  void reset() { restart(); }

  const Settings& settings() const { return settings_; }
  // Whether a sample has been taken since the start or the last reset.
  bool started() const { return started_; }
  // The last output and the filtered speed (units per second) behind it;
  // 0 before the first sample.
  double value() const { return value_; }
  double speed() const { return speed_; }

  // The smoothing factor a(fc) of a first-order low-pass filter with cutoff
  // `cutoffHz` for samples `elapsedSeconds` apart (both > 0): in (0, 1).
  static double smoothingFactor(double cutoffHz, double elapsedSeconds);

 private:
  // Takes `value` as a first sample.
  double restart(double value, double seconds);
  // Back to before the first sample.
  void restart();

  Settings settings_;
  bool started_ = false;
  double value_ = 0;
  double speed_ = 0;
  double seconds_ = 0;
};
