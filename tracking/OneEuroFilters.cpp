#include "OneEuroFilters.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace {

// The settings of a value of `scale`: beta per scale unit becomes beta per
// unit of the value.
OneEuroFilter::Settings scaled(OneEuroFilter::Settings settings, const double scale) {
  if (!std::isfinite(scale) || scale <= 0) throw std::invalid_argument("a scale must be a finite number above 0");
  settings.beta /= scale;
  return settings;
}

}  // namespace

OneEuroFilters::OneEuroFilters(const OneEuroFilter::Settings& settings, const std::vector<double>& scales)
    : settings_(settings), scales_(scales), outputs_(scales.size(), 0.0) {
  // The settings themselves are checked, whatever the scales.
  static_cast<void>(OneEuroFilter(settings));
  filters_.reserve(scales_.size());
  for (const double scale : scales_) filters_.emplace_back(scaled(settings_, scale));
}

const std::vector<double>& OneEuroFilters::filter(const std::vector<double>& values, const double seconds) {
  if (values.size() != filters_.size()) {
    throw std::invalid_argument(std::to_string(values.size()) + " values for " + std::to_string(filters_.size()) +
                                " filters");
  }
  for (std::size_t i = 0; i < values.size(); ++i) outputs_[i] = filters_[i].filter(values[i], seconds);
  return outputs_;
}

void OneEuroFilters::reset() {
  for (OneEuroFilter& filter : filters_) filter.reset();
  outputs_.assign(outputs_.size(), 0.0);
}
