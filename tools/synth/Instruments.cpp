// Voices of the background music: drums from noise and sines, bass, chord stabs and pads, and the lead.
#include "Instruments.h"

#include <algorithm>
#include <cmath>

namespace mp::synth {

namespace {

// Renders each note into its own mono Signal: the length is fixed first, then a loop combines
// oscillators, filters and an envelope. Oscillator and filter state is local to the call, so
// pitched voices depend only on their arguments. The drums that take a Noise advance the caller's
// generator, so their exact samples depend on the order of calls.
constexpr double kDt = 1.0 / kSampleRate;

double timeAt(std::size_t i) { return static_cast<double>(i) * kDt; }

// Length that lets an exponential release fall far below hearing.
double tailFor(double gate, double release) { return gate + 6.0 * release; }

}  // namespace

Signal kickDrum() {
  Signal out(samplesFor(0.35));
  Phase phase;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = timeAt(i);
    const float body = sine(phase.advance(expGlide(150.0, 45.0, t, 0.08)));
    // Saturating before the envelope keeps the tone of the body constant as it fades; tanh(1.2)
    // caps it at about 0.83.
    out[i] = static_cast<float>(std::tanh(1.2 * body) * attackDecay(t, 0.002, 0.11));
  }
  return out;
}

Signal snareDrum(Noise& noise, float velocity) {
  Signal out(samplesFor(0.25));
  Phase phase;
  Svf rattle;
  rattle.set(3200.0, 0.8);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = timeAt(i);
    // One draw per sample means each snare moves the shared generator on by 11025 values.
    const float n = rattle.process(noise.next()).band;
    const float body = sine(phase.advance(expGlide(220.0, 180.0, t, 0.04)));
    out[i] = velocity * (1.1f * n * static_cast<float>(attackDecay(t, 0.001, 0.055)) +
                         0.6f * body * static_cast<float>(attackDecay(t, 0.001, 0.04)));
  }
  return out;
}

Signal hiHat(Noise& noise, bool open) {
  Signal out(samplesFor(open ? 0.3 : 0.08));
  Svf bright;
  bright.set(8000.0, 0.9);
  // Each decay suits its length: when the buffer ends, the open hat is down to about 1.4% and the
  // closed one to about 0.5%.
  const double tau = open ? 0.07 : 0.015;
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = bright.process(noise.next()).high * static_cast<float>(attackDecay(timeAt(i), 0.0008, tau));
  }
  return out;
}

Signal bassNote(double hz, double gate) {
  const Adsr env{0.004, 0.12, 0.5, 0.03};
  // A gate of 0.22 gives 0.22 + 6 * 0.03 = 0.4 seconds, by which time the release has fallen to
  // about 0.25% of its starting level.
  Signal out(samplesFor(tailFor(gate, env.release)));
  Phase phase;
  OnePole warm;
  warm.setLowpass(900.0);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = timeAt(i);
    const double p = phase.advance(hz);
    // Both waves read one phase, so they stay locked together. The filter runs before the
    // envelope, so it does not smear the attack.
    out[i] = warm.lowpass(0.7f * triangle(p, hz) + 0.3f * softSquare(p, 2.0)) * static_cast<float>(adsr(env, t, gate));
  }
  return out;
}

Signal chordStab(std::span<const double> hz, double gate) {
  const Adsr env{0.003, 0.05, 0.3, 0.04};
  Signal out(samplesFor(tailFor(gate, env.release)));
  for (double f : hz) {
    Phase phase;
    for (std::size_t i = 0; i < out.size(); ++i) {
      // Notes are summed without scaling, so a three-note chord can peak near 3 and the caller's
      // gain has to allow for it.
      out[i] += softSquare(phase.advance(f), 1.1) * static_cast<float>(adsr(env, timeAt(i), gate));
    }
  }
  return out;
}

Signal chordPad(std::span<const double> hz, double gate) {
  const Adsr env{0.15, 0.4, 0.7, 0.25};
  Signal out(samplesFor(tailFor(gate, env.release)));
  for (std::size_t k = 0; k < hz.size(); ++k) {
    // Two slightly detuned triangles per note give a gentle chorus.
    for (double detune : {0.997, 1.003}) {
      Phase phase;
      Phase wobble;
      // Each note wobbles at its own rate, 0.3, 0.4, 0.5 Hz and so on, so the notes of a chord
      // drift independently.
      const double rate = 0.3 + 0.1 * static_cast<double>(k);
      for (std::size_t i = 0; i < out.size(); ++i) {
        const double f = hz[k] * detune * (1.0 + 0.002 * sine(wobble.advance(rate)));
        out[i] += 0.5f * triangle(phase.advance(f), f) * static_cast<float>(adsr(env, timeAt(i), gate));
      }
    }
  }
  return out;
}

Signal leadNote(double hz, double gate) {
  const Adsr env{0.01, 0.15, 0.6, 0.08};
  Signal out(samplesFor(tailFor(gate, env.release)));
  Phase phase;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = timeAt(i);
    // Vibrato only on held notes, easing in so short notes stay clean.
    const double depth = 0.004 * std::clamp((t - 0.15) / 0.2, 0.0, 1.0);
    // The depth is zero until 0.15 s and reaches 0.4% at 0.35 s. Going through the phase bends the
    // pitch without clicks.
    const double p = phase.advance(hz * (1.0 + depth * std::sin(kTwoPi * 5.5 * t)));
    // The triangle gets the unbent pitch as its harmonic limit; the 0.45 cutoff leaves ample room
    // for a 0.4% vibrato.
    out[i] = (0.5f * softSquare(p, 1.3) + 0.5f * triangle(p, hz)) * static_cast<float>(adsr(env, t, gate));
  }
  return out;
}

}  // namespace mp::synth
