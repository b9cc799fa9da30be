// Building blocks of the synthesiser: seeded noise, oscillators, envelopes, filters and mixing helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mp::synth {

inline constexpr int kSampleRate = 44100;
inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2.0 * kPi;

using Signal = std::vector<float>;

// Whole number of samples covering the given time at the project rate.
std::size_t samplesFor(double seconds);
double midiToHz(double note);

// Own generator so noise is identical on every platform and standard library.
class Noise {
 public:
  explicit Noise(std::uint32_t seed);
  float next();  // uniform in [-1, 1)

 private:
  std::uint64_t state_;
};

// Phase in cycles; integrating the frequency keeps sweeps and vibrato free of phase jumps.
class Phase {
 public:
  double advance(double hz);  // returns the phase before the step, in [0, 1)

 private:
  double cycles_ = 0.0;
};

float sine(double cycles);
// Band-limited triangle: odd harmonics below the Nyquist limit, so high notes do not alias.
float triangle(double cycles, double hz);
// Square-ish wave with rounded edges: bright enough to read on a phone, without harsh aliasing.
float softSquare(double cycles, double hardness);
// Band-limited sawtooth-like tone made of harmonics below the Nyquist limit, for brassy voices.
float additiveSaw(double cycles, double hz, int maxHarmonics);

// Exponential decay from 1 with time constant tau.
double expDecay(double t, double tau);
// Linear rise over attack then exponential decay.
double attackDecay(double t, double attack, double tau);
// Attack/decay/sustain while the gate is held, then exponential release.
struct Adsr {
  double attack = 0.01;
  double decay = 0.1;
  double sustain = 0.7;
  double release = 0.1;
};
double adsr(const Adsr& env, double t, double gate);
// Glide from one value to another on a log scale over the duration, then hold.
double expGlide(double from, double to, double t, double duration);

// First-order smoothing filter.
class OnePole {
 public:
  void setLowpass(double cutoffHz);
  float lowpass(float x);
  float highpass(float x);  // complement of the low-pass

 private:
  double coeff_ = 1.0;
  double state_ = 0.0;
};

// State-variable filter (trapezoidal form): stable under fast cutoff sweeps.
class Svf {
 public:
  struct Out {
    float low, band, high;
  };
  void set(double cutoffHz, double q);
  Out process(float x);

 private:
  double g_ = 0.0, k_ = 1.0, a1_ = 0.0, a2_ = 0.0, a3_ = 0.0;
  double ic1_ = 0.0, ic2_ = 0.0;
};

// Mixes src into dst starting at offset, growing dst as needed.
void mixInto(Signal& dst, const Signal& src, std::size_t offset, float gain);

}  // namespace mp::synth
