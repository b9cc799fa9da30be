// Voices of the background music: drums from noise and sines, bass, chord stabs and pads, and the lead.
#pragma once

#include <span>

#include "Dsp.h"

namespace mp::synth {

// Each call renders one note from silence, so a note sounds the same wherever the sequencer places it.
Signal kickDrum();
Signal snareDrum(Noise& noise, float velocity);
Signal hiHat(Noise& noise, bool open);
Signal bassNote(double hz, double gate);
Signal chordStab(std::span<const double> hz, double gate);
Signal chordPad(std::span<const double> hz, double gate);
Signal leadNote(double hz, double gate);

}  // namespace mp::synth
