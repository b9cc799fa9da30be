// Building blocks of the synthesiser: seeded noise, oscillators, envelopes, filters and mixing helpers.
#include "Dsp.h"

#include <algorithm>
#include <cmath>

namespace mp::synth {

// Gives voices the parts they run sample by sample at kSampleRate. Oscillators take a phase in
// cycles, which Phase::advance supplies, and envelopes are pure functions of the time since the
// note began. Noise, Phase, OnePole and Svf carry state between calls, so each note or stream
// needs its own object, stepped once per sample in time order.
std::size_t samplesFor(double seconds) {
  return seconds <= 0.0 ? 0 : static_cast<std::size_t>(std::llround(seconds * kSampleRate));
}

double midiToHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

Noise::Noise(std::uint32_t seed) : state_(0x9E3779B97F4A7C15ull ^ seed) {}

float Noise::next() {
  // splitmix64: tiny, well mixed, and defined entirely by integer arithmetic.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // The top 24 bits divided by 2^23 span 0 to just under 2. A float holds 24 bits exactly, so
  // rounding cannot lift the result to 1.
  return static_cast<float>(static_cast<double>(z >> 40) / static_cast<double>(1ull << 23) - 1.0);
}

double Phase::advance(double hz) {
  const double before = cycles_;
  cycles_ += hz / kSampleRate;
  cycles_ -= std::floor(cycles_);
  return before;
}

float sine(double cycles) { return static_cast<float>(std::sin(kTwoPi * cycles)); }

float triangle(double cycles, double hz) {
  // Harmonics fall as 1/k^2, so sixteen odd terms already reach about -60 dB.
  // sin((k+2)x) = 2 cos(2x) sin(kx) - sin((k-2)x) gives every odd harmonic from one sine and cosine.
  const double x = kTwoPi * cycles;
  const double twoCos2x = 2.0 * std::cos(2.0 * x);
  // Minus sin(x) is the k = -1 term, which the recurrence needs to produce sin(3x) on its first
  // step.
  double current = std::sin(x), previous = -current;
  double sum = 0.0;
  double sign = 1.0;
  // At 5000 Hz only k = 1 and 3 pass, since 25000 Hz is above the 19845 Hz limit.
  for (int k = 1; k < 32 && k * hz < 0.45 * kSampleRate; k += 2, sign = -sign) {
    sum += sign * current / (k * k);
    const double next = twoCos2x * current - previous;
    previous = current;
    current = next;
  }
  // The odd 1/k^2 terms add up to pi^2/8 at the crest, so this factor brings the peak to about 1.
  return static_cast<float>(sum * 8.0 / (kPi * kPi));
}

float softSquare(double cycles, double hardness) {
  // Dividing by tanh(hardness) keeps the peak at 1 for any drive; a hardness of zero would give
  // 0/0.
  return static_cast<float>(std::tanh(hardness * std::sin(kTwoPi * cycles)) / std::tanh(hardness));
}

float additiveSaw(double cycles, double hz, int maxHarmonics) {
  // sin((k+1)x) = 2 cos(x) sin(kx) - sin((k-1)x): one sine and cosine per sample however many harmonics.
  const double x = kTwoPi * cycles;
  const double twoCosX = 2.0 * std::cos(x);
  double current = std::sin(x), previous = 0.0;
  double sum = 0.0;
  for (int k = 1; k <= maxHarmonics && k * hz < 0.45 * kSampleRate; ++k) {
    sum += current / k;
    const double next = twoCosX * current - previous;
    previous = current;
    current = next;
  }
  return static_cast<float>(sum * 0.55);
}

double expDecay(double t, double tau) { return t < 0.0 ? 0.0 : std::exp(-t / tau); }

double attackDecay(double t, double attack, double tau) {
  if (t < 0.0) return 0.0;
  // With a zero attack this branch is not reached, so nothing divides by zero.
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / tau);
}

double adsr(const Adsr& env, double t, double gate) {
  auto held = [&](double u) {
    if (u < env.attack) return u / env.attack;
    return env.sustain + (1.0 - env.sustain) * std::exp(-(u - env.attack) / env.decay);
  };
  if (t < 0.0) return 0.0;
  if (t < gate) return held(t);
  // Release starts from the level reached at the gate: with attack 0.01 and gate 0.005 it falls
  // from 0.5, without a jump.
  return held(gate) * std::exp(-(t - gate) / env.release);
}

double expGlide(double from, double to, double t, double duration) {
  const double u = std::clamp(t / duration, 0.0, 1.0);
  // Equal times give equal ratios: 150 to 45 passes about 82 halfway. Both ends must be non-zero
  // with the same sign.
  return from * std::pow(to / from, u);
}

void OnePole::setLowpass(double cutoffHz) { coeff_ = 1.0 - std::exp(-kTwoPi * cutoffHz / kSampleRate); }

float OnePole::lowpass(float x) {
  state_ += coeff_ * (x - state_);
  return static_cast<float>(state_);
}

// This advances the same state as lowpass, so call just one of the two per sample.
float OnePole::highpass(float x) { return x - lowpass(x); }

void Svf::set(double cutoffHz, double q) {
  // The upper clamp keeps the tan argument below pi/2, where it would blow up.
  const double fc = std::clamp(cutoffHz, 10.0, 0.45 * kSampleRate);
  g_ = std::tan(kPi * fc / kSampleRate);
  k_ = 1.0 / q;
  a1_ = 1.0 / (1.0 + g_ * (g_ + k_));
  a2_ = g_ * a1_;
  a3_ = g_ * a2_;
}

Svf::Out Svf::process(float x) {
  const double v3 = x - ic2_;
  const double v1 = a1_ * ic1_ + a2_ * v3;
  const double v2 = ic2_ + a2_ * ic1_ + a3_ * v3;
  ic1_ = 2.0 * v1 - ic1_;
  ic2_ = 2.0 * v2 - ic2_;
  return {static_cast<float>(v2), static_cast<float>(v1), static_cast<float>(x - k_ * v1 - v2)};
}

void mixInto(Signal& dst, const Signal& src, std::size_t offset, float gain) {
  if (dst.size() < offset + src.size()) dst.resize(offset + src.size(), 0.0f);
  for (std::size_t i = 0; i < src.size(); ++i) dst[offset + i] += gain * src[i];
}

}  // namespace mp::synth
