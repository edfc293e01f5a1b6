// The 1€ filter on synthetic signals, against the paper's formulas worked out
// here step by step; what it does with the first sample, a repeated time and
// a time that goes back; and what it is for: hard smoothing while the value
// is still, little lag while it moves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "OneEuroFilter.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Sample {
  double seconds;
  double value;
};

// The paper's filter as straight arithmetic, one sample after another.
std::vector<double> reference(const std::vector<Sample>& samples, double minCutoff, double beta,
                              double derivativeCutoff) {
  std::vector<double> out;
  double previousTime = 0, previousOutput = 0, previousSpeed = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    const double t = samples[i].seconds, x = samples[i].value;
    if (i == 0) {
      previousTime = t;
      previousOutput = x;
      previousSpeed = 0;
      out.push_back(x);
      continue;
    }
    const double te = t - previousTime;
    const double derivativeTau = 1 / (2 * kPi * derivativeCutoff);
    const double derivativeAlpha = 1 / (1 + derivativeTau / te);
    const double dx = (x - previousOutput) / te;
    const double speed = derivativeAlpha * dx + (1 - derivativeAlpha) * previousSpeed;
    const double cutoff = minCutoff + beta * std::abs(speed);
    const double tau = 1 / (2 * kPi * cutoff);
    const double alpha = 1 / (1 + tau / te);
    const double output = alpha * x + (1 - alpha) * previousOutput;
    previousTime = t;
    previousOutput = output;
    previousSpeed = speed;
    out.push_back(output);
  }
  return out;
}

std::vector<double> filtered(OneEuroFilter& filter, const std::vector<Sample>& samples) {
  std::vector<double> out;
  for (const Sample& s : samples) out.push_back(filter.filter(s.value, s.seconds));
  return out;
}

OneEuroFilter::Settings settings(double minCutoff, double beta, double derivativeCutoff = 1.0) {
  OneEuroFilter::Settings s;
  s.minCutoff = minCutoff;
  s.beta = beta;
  s.derivativeCutoff = derivativeCutoff;
  return s;
}

// Noise in [-amplitude, amplitude): a fixed linear congruential sequence, the
// same on every machine.
struct Noise {
  uint64_t state = 12345;
  double next(double amplitude) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return amplitude * (static_cast<double>(state >> 11) / 9007199254740992.0 * 2 - 1);
  }
};

std::vector<Sample> step(int count) {
  std::vector<Sample> s;
  for (int i = 0; i < count; ++i) s.push_back({10.0 + i / 60.0, i < count / 3 ? 20.0 : 140.0});
  return s;
}

// 30 units a second, sampled 25 to 40 ms apart.
std::vector<Sample> ramp(int count) {
  std::vector<Sample> s;
  double t = 3.0;
  for (int i = 0; i < count; ++i) {
    s.push_back({t, 30 * t});
    t += 0.025 + 0.001 * ((i * 7) % 16);
  }
  return s;
}

std::vector<Sample> noisySine(int count) {
  std::vector<Sample> s;
  Noise noise;
  for (int i = 0; i < count; ++i) {
    const double t = i / 30.0;
    s.push_back({t, 0.5 + 0.2 * std::sin(2 * kPi * 0.5 * t) + noise.next(0.01)});
  }
  return s;
}

struct SignalCase {
  std::string name;
  std::function<std::vector<Sample>()> signal;
  OneEuroFilter::Settings settings;
};

class Signals : public testing::TestWithParam<SignalCase> {};

TEST_P(Signals, EveryOutputIsThePapersFormulas) {
  const SignalCase& c = GetParam();
  const std::vector<Sample> samples = c.signal();
  OneEuroFilter filter(c.settings);
  const std::vector<double> expected =
      reference(samples, c.settings.minCutoff, c.settings.beta, c.settings.derivativeCutoff);
  const std::vector<double> actual = filtered(filter, samples);
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) EXPECT_EQ(actual[i], expected[i]) << "sample " << i;
  EXPECT_EQ(filter.value(), expected.back());
}

INSTANTIATE_TEST_SUITE_P(
    OneEuroFilter, Signals,
    testing::Values(SignalCase{"StepLowPass", [] { return step(90); }, settings(1.0, 0.0)},
                    SignalCase{"StepSpeedBased", [] { return step(90); }, settings(1.0, 0.05)},
                    SignalCase{"RampIrregularTimes", [] { return ramp(120); }, settings(0.5, 0.01)},
                    SignalCase{"RampDerivativeCutoff3Hz", [] { return ramp(120); }, settings(2.0, 0.1, 3.0)},
                    SignalCase{"NoisySine", [] { return noisySine(300); }, settings(1.0, 7.0)},
                    SignalCase{"NoisySineLowCutoff", [] { return noisySine(300); }, settings(0.2, 0.5)}),
    [](const auto& info) { return info.param.name; });

TEST(OneEuroFilter, TheFirstSampleIsPassedThroughAtRest) {
  OneEuroFilter filter(settings(1.0, 1.0));
  EXPECT_FALSE(filter.started());
  EXPECT_EQ(filter.filter(42.5, 7.0), 42.5);
  EXPECT_TRUE(filter.started());
  EXPECT_EQ(filter.value(), 42.5);
  EXPECT_EQ(filter.speed(), 0.0);
}

TEST(OneEuroFilter, ASampleAtThePreviousTimeChangesNothing) {
  const std::vector<Sample> samples = noisySine(40);
  OneEuroFilter repeated(settings(1.0, 2.0));
  OneEuroFilter plain(settings(1.0, 2.0));
  for (size_t i = 0; i < samples.size(); ++i) {
    const double output = repeated.filter(samples[i].value, samples[i].seconds);
    EXPECT_EQ(output, plain.filter(samples[i].value, samples[i].seconds));
    const double speed = repeated.speed();
    // The same frame again, or another value at the same time: the previous
    // output, and the next sample is filtered as if neither came.
    EXPECT_EQ(repeated.filter(samples[i].value, samples[i].seconds), output) << "sample " << i;
    EXPECT_EQ(repeated.filter(samples[i].value + 5, samples[i].seconds), output) << "sample " << i;
    EXPECT_EQ(repeated.speed(), speed);
  }
}

TEST(OneEuroFilter, ATimeThatGoesBackIsARestart) {
  const std::vector<Sample> before = ramp(30);
  OneEuroFilter filter(settings(1.0, 0.02));
  filtered(filter, before);
  // The source started over: its samples are filtered as by a new filter.
  const std::vector<Sample> after = noisySine(30);
  ASSERT_LT(after.front().seconds, before.back().seconds);
  OneEuroFilter fresh(settings(1.0, 0.02));
  EXPECT_EQ(filtered(filter, after), filtered(fresh, after));
  EXPECT_EQ(filter.speed(), fresh.speed());
}

TEST(OneEuroFilter, AResetMakesTheNextSampleAFirstOne) {
  OneEuroFilter filter(settings(1.0, 0.02));
  filtered(filter, ramp(30));
  filter.reset();
  EXPECT_FALSE(filter.started());
  EXPECT_EQ(filter.value(), 0.0);
  EXPECT_EQ(filter.speed(), 0.0);
  // Even at a later time, nothing of before counts.
  EXPECT_EQ(filter.filter(-3.0, 1000.0), -3.0);
  EXPECT_EQ(filter.speed(), 0.0);
}

TEST(OneEuroFilter, ASampleThatIsNotANumberIsIgnored) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  OneEuroFilter filter(settings(1.0, 0.5));
  EXPECT_TRUE(std::isnan(filter.filter(nan, 1.0))) << "before the first sample: the value as it is";
  EXPECT_FALSE(filter.started());
  filter.filter(10.0, 1.0);
  const double output = filter.filter(12.0, 1.1);
  for (const auto& [value, seconds] : {std::pair{nan, 1.2}, std::pair{inf, 1.2}, std::pair{12.0, nan},
                                       std::pair{12.0, inf}}) {
    EXPECT_EQ(filter.filter(value, seconds), output);
  }
  OneEuroFilter plain(settings(1.0, 0.5));
  plain.filter(10.0, 1.0);
  plain.filter(12.0, 1.1);
  EXPECT_EQ(filter.filter(13.0, 1.2), plain.filter(13.0, 1.2)) << "as if they never came";
}

TEST(OneEuroFilter, SettingsOutOfTheirRangesAreRefused) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  for (const OneEuroFilter::Settings& s :
       {settings(0, 0), settings(-1, 0), settings(nan, 0), settings(inf, 0), settings(1, -0.1), settings(1, nan),
        settings(1, inf), settings(1, 0, 0), settings(1, 0, -1), settings(1, 0, nan)}) {
    SCOPED_TRACE(testing::Message() << s.minCutoff << " Hz, beta " << s.beta << ", " << s.derivativeCutoff << " Hz");
    EXPECT_THROW(OneEuroFilter{s}, std::invalid_argument);
  }
  EXPECT_NO_THROW(OneEuroFilter{settings(0.001, 0)});
}

TEST(OneEuroFilter, TheSmoothingFactorIsThatOfAFirstOrderLowPass) {
  // At the cutoff's own time constant, tau / Te = 1.
  EXPECT_EQ(OneEuroFilter::smoothingFactor(1 / (2 * kPi), 1.0), 0.5);
  // Sampled far faster than the cutoff: little of each new sample.
  EXPECT_LT(OneEuroFilter::smoothingFactor(1.0, 1.0 / 1000), 0.01);
  EXPECT_GT(OneEuroFilter::smoothingFactor(1000.0, 1.0), 0.99);
}

// The standard deviation of a list.
double deviation(const std::vector<double>& values) {
  double mean = 0;
  for (const double v : values) mean += v;
  mean /= static_cast<double>(values.size());
  double squares = 0;
  for (const double v : values) squares += (v - mean) * (v - mean);
  return std::sqrt(squares / static_cast<double>(values.size()));
}

TEST(OneEuroFilter, AStillNoisyValueIsSmoothedHard) {
  // A still value read with noise at 30 samples a second.
  Noise noise;
  std::vector<Sample> samples;
  for (int i = 0; i < 300; ++i) samples.push_back({i / 30.0, 100 + noise.next(2.0)});
  std::vector<double> input;
  for (const Sample& s : samples) input.push_back(s.value);
  OneEuroFilter filter(settings(1.0, 0.007));
  const std::vector<double> output = filtered(filter, samples);
  const std::vector<double> settled(output.begin() + 60, output.end());
  const std::vector<double> raw(input.begin() + 60, input.end());
  // At 1 Hz and 30 samples a second, a factor of about 0.17 a sample: the
  // noise's deviation shrinks to about a third.
  EXPECT_LT(deviation(settled), deviation(raw) / 2.5);
  // The noise alone hardly raises the cutoff: as smooth as a plain 1 Hz low-pass.
  OneEuroFilter lowPass(settings(1.0, 0.0));
  const std::vector<double> plain = filtered(lowPass, samples);
  EXPECT_LT(deviation(settled), 1.2 * deviation(std::vector<double>(plain.begin() + 60, plain.end())));
}

TEST(OneEuroFilter, AMovingValueLagsLessTheHigherBeta) {
  // 60 units a second, at 60 samples a second: the lag, once settled.
  std::vector<Sample> samples;
  for (int i = 0; i < 180; ++i) samples.push_back({i / 60.0, i * 1.0});
  double previousLag = std::numeric_limits<double>::infinity();
  for (const double beta : {0.0, 0.01, 0.1, 1.0}) {
    SCOPED_TRACE(testing::Message() << "beta " << beta);
    OneEuroFilter filter(settings(1.0, beta));
    const std::vector<double> output = filtered(filter, samples);
    const double lag = samples.back().value - output.back();
    EXPECT_GT(lag, 0.0);
    EXPECT_LT(lag, previousLag);
    previousLag = lag;
    // Settled, a first-order low-pass at fc lags a ramp by its slope times
    // tau = 1 / (2 pi fc): the cutoff is the one the speed bought.
    const double cutoff = 1.0 + beta * std::abs(filter.speed());
    EXPECT_NEAR(lag, 60 / (2 * kPi * cutoff), 1e-4) << "at " << cutoff << " Hz";
  }
  EXPECT_LT(previousLag, 1.0) << "at beta 1: within a unit of the value";
}

}  // namespace
