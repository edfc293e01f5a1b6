// Several values filtered at one time, each in units of its own scale: every
// value exactly as its own 1€ filter with beta / scale, one pair of settings
// meaning the same for values in pixels and in fractions, and the reset.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "OneEuroFilter.h"
#include "OneEuroFilters.h"

namespace {

OneEuroFilter::Settings settings(double minCutoff, double beta, double derivativeCutoff = 1.0) {
  OneEuroFilter::Settings s;
  s.minCutoff = minCutoff;
  s.beta = beta;
  s.derivativeCutoff = derivativeCutoff;
  return s;
}

// A marker's x and y in pixels of a 320 x 240 picture and its side as a
// fraction of the width, at draw `i`: moving, then still.
std::vector<double> marker(int i) {
  const double t = i < 40 ? i : 40;
  return {100 + 4.5 * t + (i % 3), 80 - 2.25 * t + (i % 2), 0.2 + 0.001 * (i % 5)};
}

double secondsOf(int i) { return 5.0 + i * 0.03 + 0.004 * (i % 4); }

TEST(OneEuroFilters, EachValueIsItsOwnFilterWithBetaPerScaleUnit) {
  const OneEuroFilter::Settings shared = settings(1.2, 0.8, 1.5);
  const std::vector<double> scales{320, 240, 1};
  OneEuroFilters filters(shared, scales);
  ASSERT_EQ(filters.size(), 3u);
  std::vector<OneEuroFilter> each;
  for (const double scale : scales) each.emplace_back(settings(1.2, 0.8 / scale, 1.5));
  for (int i = 0; i < 80; ++i) {
    const std::vector<double> values = marker(i);
    const std::vector<double>& out = filters.filter(values, secondsOf(i));
    ASSERT_EQ(out.size(), 3u);
    for (size_t v = 0; v < 3; ++v) EXPECT_EQ(out[v], each[v].filter(values[v], secondsOf(i))) << i << ", " << v;
    EXPECT_EQ(filters.values(), out);
  }
  EXPECT_EQ(filters.scale(0), 320.0);
  EXPECT_EQ(filters.settings().beta, 0.8) << "the settings as given, per scale unit";
}

TEST(OneEuroFilters, OnePairOfSettingsSmoothsTheSameMotionAlikeInAnyUnits) {
  // The same motion in pixels (scale: the picture's width) and in fractions
  // of the picture (scale 1): the outputs differ by the factor alone.
  const OneEuroFilter::Settings shared = settings(1.0, 0.5);
  OneEuroFilters pixels(shared, std::vector<double>{320});
  OneEuroFilters fractions(shared, std::vector<double>{1});
  for (int i = 0; i < 80; ++i) {
    const double x = marker(i)[0];
    const double inPixels = pixels.filter({x}, secondsOf(i))[0];
    const double inFractions = fractions.filter({x / 320}, secondsOf(i))[0];
    EXPECT_NEAR(inPixels / 320, inFractions, 1e-12 * inFractions) << "draw " << i;
  }
  // Unscaled, the same beta would raise the pixels' cutoff 320 times as much.
  OneEuroFilter raw(shared);
  OneEuroFilter scaled(settings(1.0, 0.5 / 320));
  double rawLag = 0, scaledLag = 0;
  for (int i = 0; i < 30; ++i) {
    const double x = marker(i)[0];
    rawLag = x - raw.filter(x, secondsOf(i));
    scaledLag = x - scaled.filter(x, secondsOf(i));
  }
  EXPECT_LT(rawLag, scaledLag / 4);
}

TEST(OneEuroFilters, RepeatedTimesAndRestartsAreEachFiltersOwn) {
  OneEuroFilters filters(settings(1.0, 0.5), std::vector<double>(2, 10.0));
  filters.filter({1, 2}, 1.0);
  const std::vector<double> second = filters.filter({3, 5}, 1.04);
  EXPECT_EQ(filters.filter({30, 50}, 1.04), second) << "the same time: the previous outputs";
  EXPECT_EQ(filters.filter({7, 8}, 0.5), (std::vector<double>{7, 8})) << "back in time: a first sample";
}

TEST(OneEuroFilters, AResetForgetsEveryValue) {
  OneEuroFilters filters(settings(1.0, 0.5), {320, 240});
  for (int i = 0; i < 10; ++i) filters.filter({marker(i)[0], marker(i)[1]}, secondsOf(i));
  filters.reset();
  EXPECT_EQ(filters.values(), (std::vector<double>{0, 0}));
  EXPECT_EQ(filters.filter({9, 11}, secondsOf(20)), (std::vector<double>{9, 11}));
}

TEST(OneEuroFilters, BadScalesSettingsAndCountsAreRefused) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  for (const double scale : {0.0, -1.0, nan, std::numeric_limits<double>::infinity()}) {
    EXPECT_THROW(OneEuroFilters(settings(1, 0), {1.0, scale}), std::invalid_argument) << scale;
  }
  EXPECT_THROW(OneEuroFilters(settings(0, 0), std::vector<double>{1}), std::invalid_argument);
  EXPECT_THROW(OneEuroFilters(settings(1, -1), std::vector<double>{}), std::invalid_argument)
      << "whatever the scales";
  OneEuroFilters filters(settings(1, 0), std::vector<double>(3, 1.0));
  EXPECT_THROW(filters.filter({1, 2}, 0), std::invalid_argument);
  EXPECT_THROW(filters.filter({1, 2, 3, 4}, 0), std::invalid_argument);
  EXPECT_EQ(filters.filter({1, 2, 3}, 0), (std::vector<double>{1, 2, 3}));
}

}  // namespace
