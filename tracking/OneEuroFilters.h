#pragma once

#include <cstddef>
#include <vector>

#include "OneEuroFilter.h"

// Several values filtered together at one time each, every value by its own
// 1€ filter (OneEuroFilter): the x, y and side of a marker, or the 136
// coordinates of 68 landmarks.
//
// The settings are one pair for all values, given in units of each value's
// scale. Values of different kinds differ by orders of magnitude (pixels,
// fractions of the picture, eye distances, radians), and beta is per unit of
// the value, so one beta cannot suit them all as they are. Each value has a
// scale instead (> 0, in the value's own units): the amount of it that
// matters as much as one unit of another (the picture's width for a position
// in pixels, the distance between the eyes for a landmark, 1 for a value
// already in fractions). A value is filtered as if it were value / scale
// with the settings, and its output scaled back: since the low-pass steps
// are linear and only the cutoff depends on the speed, that is the same as
// filtering the value itself with beta / scale, which is what is done. The
// minimum and derivative cutoffs, in Hz, do not depend on the units at all.
//
// With every scale so chosen, beta reads "Hz of cutoff per scale unit per
// second": at beta = 1, a value moving by one scale unit (a picture's width)
// a second has its cutoff raised by 1 Hz.
class OneEuroFilters {
 public:
  // One filter per scale, in the scales' order. Throws std::invalid_argument
  // for settings OneEuroFilter refuses or a scale that is not a finite
  // number above 0.
  OneEuroFilters(const OneEuroFilter::Settings& settings, const std::vector<double>& scales);

  // The filtered values of `values`, sampled together at `seconds`, in the
  // same order; valid until the next call. Each value is filtered as
  // OneEuroFilter::filter says (the first sample passed through, a repeated
  // time changing nothing, a time that goes back a restart). Throws
  // std::invalid_argument when there are not size() values.
  const std::vector<double>& filter(const std::vector<double>& values, double seconds);

  // Forgets every sample of every value.
  void reset();

  std::size_t size() const { return filters_.size(); }
  const OneEuroFilter::Settings& settings() const { return settings_; }
  double scale(std::size_t index) const { return scales_.at(index); }
  // The last outputs (0 before the first sample).
  const std::vector<double>& values() const { return outputs_; }

 private:
  const OneEuroFilter::Settings settings_;
  const std::vector<double> scales_;
  std::vector<OneEuroFilter> filters_;
  std::vector<double> outputs_;
};
