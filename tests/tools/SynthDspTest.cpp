// Synthesiser building blocks: seeded noise, band-limited oscillators, envelopes, filters and finishing steps.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "Clip.h"
#include "Dsp.h"
#include "tools/AudioAnalysis.h"

namespace mp::synth {
namespace {

// Checks the synthesiser's building blocks by generating short signals and measuring them, or by
// comparing single values with closed-form results. Oscillators and filters are wrapped in
// std::function, so one table-driven loop applies the same limits to each; render and gainAt step
// a fresh Phase once per sample to drive them. Signals are sized with kSampleRate but measured at
// test::kRate, so the two must agree for times and frequencies to be right. The tests share no
// state.
TEST(SynthNoise, IsReproducibleUniformAndSeedDependent) {
  Noise a(7), b(7), c(8);
  int same = 0;
  double sum = 0.0, squares = 0.0;
  constexpr int n = 100000;
  for (int i = 0; i < n; ++i) {
    const float x = a.next();
    ASSERT_EQ(x, b.next());
    // Counts chance matches between two seeds; a few in 100000 draws are tolerated, a shared
    // sequence is not.
    same += x == c.next();
    ASSERT_GE(x, -1.0f);
    ASSERT_LT(x, 1.0f);
    sum += x;
    squares += static_cast<double>(x) * x;
  }
  EXPECT_LT(same, 10);
  EXPECT_NEAR(sum / n, 0.0, 0.01);
  EXPECT_NEAR(std::sqrt(squares / n), 1.0 / std::sqrt(3.0), 0.01);  // RMS of a uniform [-1, 1)
}

// One second of a waveform at a fixed frequency.
Signal render(const std::function<float(double, double)>& wave, double hz) {
  Signal out(kSampleRate);
  Phase phase;
  // The frequency is passed along with the phase because the triangle and saw take it as an
  // argument; the other shapes ignore it.
  for (float& s : out) s = wave(phase.advance(hz), hz);
  return out;
}

TEST(SynthOscillators, HaveUnitPeakNoOffsetAndNoAliasing) {
  struct Case {
    const char* what;
    std::function<float(double, double)> wave;
  };
  const Case cases[] = {
      {"sine", [](double p, double) { return sine(p); }},
      {"triangle", [](double p, double hz) { return triangle(p, hz); }},
      {"soft square", [](double p, double) { return softSquare(p, 1.5); }},
      {"saw", [](double p, double hz) { return additiveSaw(p, hz, 40); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // 441 Hz fits whole cycles into one second, so no partial cycle biases the mean taken below.
    const Signal low = render(c.wave, 441.0);
    EXPECT_NEAR(test::peak(low), 1.0, 0.12);
    double mean = 0.0;
    for (float s : low) mean += s;
    EXPECT_NEAR(mean / static_cast<double>(low.size()), 0.0, 1e-3);

    // At 3 kHz every harmonic lies on a multiple of 3 kHz; anything between is folded-back aliasing.
    const Signal high = render(c.wave, 3000.0);
    const auto mag = test::spectrum(high, 1 << 16);
    double fundamental = 0.0, between = 0.0;
    for (std::size_t k = 0; k < mag.size(); ++k) {
      const double hz = static_cast<double>(k) * test::kRate / (1 << 16);
      // Distance to the nearest multiple of 3 kHz. At 44100 Hz an eighth harmonic of 24000 Hz
      // would fold to 20100 Hz, 900 Hz away from 21000, and so count as between.
      const double offHarmonic = std::abs(hz - 3000.0 * std::round(hz / 3000.0));
      // Bins are about 0.67 Hz apart and need not hit 3000 exactly, hence a search around it. The
      // 100 Hz margin in the next test keeps the skirts of real harmonics out of the aliasing
      // figure.
      if (std::abs(hz - 3000.0) < 20.0) fundamental = std::max(fundamental, mag[k]);
      if (offHarmonic > 100.0) between = std::max(between, mag[k]);
    }
    // -50 dB means the strongest stray bin stays below about 0.3% of the fundamental.
    EXPECT_LT(20.0 * std::log10(between / fundamental), -50.0);
  }
}

TEST(SynthEnvelopes, ShapesStartRiseHoldAndRelease) {
  // With the gate closing at 0.3 s, the expected level is 1 at 0.01 s, about 0.5 just before
  // release, and 1/e of the release level 0.1 s later.
  const Adsr env{0.01, 0.05, 0.5, 0.1};
  EXPECT_EQ(adsr(env, -0.001, 0.3), 0.0);
  EXPECT_NEAR(adsr(env, 0.01, 0.3), 1.0, 1e-9);
  EXPECT_NEAR(adsr(env, 0.29, 0.3), 0.5, 5e-3);
  EXPECT_NEAR(adsr(env, 0.3 - 1e-6, 0.3), adsr(env, 0.3 + 1e-6, 0.3), 1e-4);  // no step at release
  EXPECT_NEAR(adsr(env, 0.3 + 0.1, 0.3), adsr(env, 0.3, 0.3) * std::exp(-1.0), 1e-3);
  // A gate shorter than the attack releases from where the attack had got to.
  EXPECT_NEAR(adsr(env, 0.005, 0.005), 0.5, 1e-9);

  EXPECT_EQ(attackDecay(-0.1, 0.01, 0.1), 0.0);
  EXPECT_NEAR(attackDecay(0.005, 0.01, 0.1), 0.5, 1e-9);
  // 0.11 s is the 0.01 s attack plus one decay constant of 0.1 s, hence 1/e, about 0.368.
  EXPECT_NEAR(attackDecay(0.11, 0.01, 0.1), std::exp(-1.0), 1e-9);

  EXPECT_NEAR(expGlide(100.0, 400.0, 0.0, 1.0), 100.0, 1e-9);
  EXPECT_NEAR(expGlide(100.0, 400.0, 0.5, 1.0), 200.0, 1e-9);  // halfway on a log scale
  EXPECT_NEAR(expGlide(100.0, 400.0, 5.0, 1.0), 400.0, 1e-9);
}

// Steady-state gain of a filter for a sine at the given frequency.
double gainAt(const std::function<float(float)>& filter, double hz) {
  Signal out(kSampleRate / 2);
  Phase phase;
  for (float& s : out) s = filter(sine(phase.advance(hz)));
  // Skips the first 0.25 s, while the filter settles. A unit sine has RMS 0.707, so the factor of
  // root two makes an unchanged sine read as gain 1.
  return test::rms(test::slice(out, 0.25, 0.5)) * std::sqrt(2.0);
}

TEST(SynthFilters, PassAndStopTheRightBands) {
  struct Case {
    const char* what;
    // A factory, so the pass and stop measurements each start with a fresh filter. The shared_ptr
    // keeps the filter alive after the factory returns and lets copies of the std::function share
    // one state.
    std::function<std::function<float(float)>()> make;
    double passHz, stopHz;
  };
  const Case cases[] = {
      {"one-pole low", [] { auto f = std::make_shared<OnePole>(); f->setLowpass(500.0);
                            return [f](float x) { return f->lowpass(x); }; }, 50.0, 10000.0},
      {"one-pole high", [] { auto f = std::make_shared<OnePole>(); f->setLowpass(500.0);
                             return [f](float x) { return f->highpass(x); }; }, 10000.0, 20.0},
      {"svf low", [] { auto f = std::make_shared<Svf>(); f->set(1000.0, 0.707);
                       return [f](float x) { return f->process(x).low; }; }, 100.0, 10000.0},
      {"svf high", [] { auto f = std::make_shared<Svf>(); f->set(1000.0, 0.707);
                        return [f](float x) { return f->process(x).high; }; }, 10000.0, 100.0},
      {"svf band", [] { auto f = std::make_shared<Svf>(); f->set(1000.0, 4.0);
                        // The band output is divided by the 4.0 given to set, so the gain expected
                        // at the centre is 1 like the other rows.
                        return [f](float x) { return f->process(x).band / 4.0f; }; }, 1000.0, 10000.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(gainAt(c.make(), c.passHz), 1.0, 0.1);
    EXPECT_LT(gainAt(c.make(), c.stopHz), 0.1);
  }
}

TEST(SynthFinishing, OneShotIsCenteredFadedAndNormalised) {
  Signal raw(kSampleRate, 0.0f);
  Phase phase;
  for (float& s : raw) s = 0.3f + 2.5f * sine(phase.advance(440.0));  // offset and far over full scale
  const Clip clip = finishOneShot(raw);
  EXPECT_EQ(clip.channels, 1);
  EXPECT_EQ(clip.frames(), raw.size());
  EXPECT_NEAR(test::peak(clip.samples), std::pow(10.0, kOneShotPeakDbfs / 20.0), 1e-6);
  EXPECT_EQ(clip.samples.front(), 0.0f);
  EXPECT_NEAR(clip.samples.back(), 0.0f, 1e-3);
  double mean = 0.0;
  // Half a second holds 220 whole cycles of 440 Hz, which cancel, so apart from the closing fade
  // the mean shows leftover offset.
  for (float s : test::slice(clip.samples, 0.5, 1.0)) mean += s;
  EXPECT_NEAR(mean / (kSampleRate / 2), 0.0, 0.01);

  std::vector<float> silence(100, 0.0f);
  normalisePeak(silence, -1.0);
  EXPECT_EQ(test::peak(silence), 0.0);
}

TEST(SynthFinishing, FadesTouchOnlyTheEnds) {
  Signal s(1000, 1.0f);
  // The fades are given in seconds, here 100 and 200 samples. The first runs over indices 0 to 99,
  // with 0.5 at 50; the second starts after 799, passes 0.5 at 899 and reaches 0 at 999.
  fadeEnds(s, 100.0 / kSampleRate, 200.0 / kSampleRate);
  EXPECT_EQ(s.front(), 0.0f);
  EXPECT_EQ(s.back(), 0.0f);
  EXPECT_NEAR(s[50], 0.5f, 1e-6);
  EXPECT_EQ(s[100], 1.0f);
  EXPECT_EQ(s[799], 1.0f);
  EXPECT_NEAR(s[899], 0.5f, 1e-6);

  Signal tiny(3, 1.0f);  // fades longer than the signal must stay in bounds
  fadeEnds(tiny, 1.0, 1.0);
  EXPECT_EQ(tiny.front(), 0.0f);

  Signal mix{1.0f};
  // Writing two samples at offset 2 grows the target from one to four; the gap at index 1 is
  // filled with zero, and the gain halves what is added.
  mixInto(mix, Signal{1.0f, 1.0f}, 2, 0.5f);
  EXPECT_EQ(mix, (Signal{1.0f, 0.0f, 0.5f, 0.5f}));
}

}  // namespace
}  // namespace mp::synth
