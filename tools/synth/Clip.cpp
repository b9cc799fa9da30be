// A rendered sound (interleaved float samples) and the finishing steps applied before it is written.
#include "Clip.h"

#include <algorithm>
#include <cmath>

namespace mp::synth {

// Measures and adjusts samples in place so that a rendered sound is ready to be written.
// finishOneShot takes the signal over, runs the steps in a fixed order and moves the result into a
// Clip. Filtering comes first because it changes levels and ends; scaling comes last so that fades
// cannot lower the final peak.
float peakOf(const std::vector<float>& samples) {
  float peak = 0.0f;
  for (float s : samples) peak = std::max(peak, std::abs(s));
  return peak;
}

void normalisePeak(std::vector<float>& samples, double peakDbfs) {
  const float peak = peakOf(samples);
  // Silence has no peak to scale from and would divide by zero.
  if (peak <= 0.0f) return;
  // For example, a target of -20 with a peak of 0.5 gives a gain of 0.2.
  const float gain = static_cast<float>(std::pow(10.0, peakDbfs / 20.0) / peak);
  for (float& s : samples) s *= gain;
}

void fadeEnds(Signal& signal, double fadeInSeconds, double fadeOutSeconds) {
  const std::size_t n = signal.size();
  const std::size_t in = std::min(n, samplesFor(fadeInSeconds));
  const std::size_t out = std::min(n, samplesFor(fadeOutSeconds));
  for (std::size_t i = 0; i < in; ++i) signal[i] *= static_cast<float>(i) / static_cast<float>(in);
  for (std::size_t i = 0; i < out; ++i) signal[n - 1 - i] *= static_cast<float>(i) / static_cast<float>(out);
}

void blockDc(Signal& signal) {
  // One-pole high-pass near 15 Hz: inaudible on a phone, removes drift.
  const double r = std::exp(-kTwoPi * 15.0 / kSampleRate);
  double prevIn = 0.0, prevOut = 0.0;
  for (float& s : signal) {
    const double out = s - prevIn + r * prevOut;
    prevIn = s;
    prevOut = out;
    s = static_cast<float>(out);
  }
}

Clip finishOneShot(Signal signal) {
  blockDc(signal);
  fadeEnds(signal, 0.001, 0.015);
  normalisePeak(signal, kOneShotPeakDbfs);
  Clip clip;
  clip.samples = std::move(signal);
  return clip;
}

}  // namespace mp::synth
