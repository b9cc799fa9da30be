// The looping background track: a small step sequencer playing a fixed score on the music voices.
#pragma once

#include "Clip.h"

namespace mp::synth {

inline constexpr double kBgmBpm = 120.0;
inline constexpr int kBgmBars = 16;
inline constexpr int kBeatsPerBar = 4;
// Music sits lower than the effects so they read over it.
inline constexpr double kMusicPeakDbfs = -3.0;

constexpr double bgmSeconds() { return kBgmBars * kBeatsPerBar * 60.0 / kBgmBpm; }

// Stereo clip of exactly bgmSeconds(); note tails wrap to the start, so played in a loop it has no seam.
Clip renderBgm();

}  // namespace mp::synth
