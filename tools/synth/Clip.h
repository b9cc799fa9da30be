// A rendered sound (interleaved float samples) and the finishing steps applied before it is written.
#pragma once

#include <cstddef>
#include <vector>

#include "Dsp.h"

namespace mp::synth {

struct Clip {
  int channels = 1;
  int sampleRate = kSampleRate;
  std::vector<float> samples;  // interleaved when stereo

  std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
  double seconds() const { return static_cast<double>(frames()) / sampleRate; }
};

float peakOf(const std::vector<float>& samples);
// Scales so the largest sample sits at the given level below full scale; silence stays silence.
void normalisePeak(std::vector<float>& samples, double peakDbfs);
// Linear fades at both ends so a one-shot never starts or stops on a step.
void fadeEnds(Signal& signal, double fadeInSeconds, double fadeOutSeconds);
// Removes the slow offset that pitch drops and filtered noise leave behind.
void blockDc(Signal& signal);

// Peak level used for every one-shot.
inline constexpr double kOneShotPeakDbfs = -1.0;
// DC block, click-free ends and peak normalisation, as every one-shot gets.
Clip finishOneShot(Signal signal);

}  // namespace mp::synth
