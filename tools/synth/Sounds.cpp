// The one-shot sound effects of the game, each a recipe that synthesises its clip.
#include "Sounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

namespace mp::synth {

namespace {

constexpr double kDt = 1.0 / kSampleRate;

double timeAt(std::size_t i) { return static_cast<double>(i) * kDt; }

// Soft pop: a fast downward sine chirp with a tiny high tick for crispness.
Clip btnClick() {
  Signal out(samplesFor(0.07));
  Phase phase;
  Noise noise(101);
  OnePole tickFilter;
  tickFilter.setLowpass(3000.0);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = timeAt(i);
    const float tone = sine(phase.advance(expGlide(1800.0, 950.0, t, 0.025))) *
                       static_cast<float>(attackDecay(t, 0.0015, 0.014));
    const float tick = tickFilter.highpass(noise.next()) * static_cast<float>(expDecay(t, 0.002));
    out[i] = 0.8f * tone + 0.5f * tick;
  }
  return finishOneShot(std::move(out));
}

// Two bites: each a short crunch of band-passed noise and an upward "bloop" that sounds juicy.
Clip food() {
  struct Bite {
    double start, fromHz, toHz;
  };
  constexpr std::array<Bite, 2> bites{{{0.0, 260.0, 520.0}, {0.12, 330.0, 700.0}}};
  Signal out(samplesFor(0.32));
  Noise noise(202);
  for (const Bite& bite : bites) {
    Phase phase;
    Svf crunch;
    crunch.set(1800.0, 1.2);
    for (std::size_t i = samplesFor(bite.start); i < out.size(); ++i) {
      const double t = timeAt(i) - bite.start;
      const double hz = expGlide(bite.fromHz, bite.toHz, t, 0.07);
      const double p = phase.advance(hz);
      const float bloop = (0.6f * sine(p) + 0.4f * triangle(p, hz)) * static_cast<float>(attackDecay(t, 0.005, 0.045));
      const float crunchNoise = crunch.process(noise.next()).band * static_cast<float>(attackDecay(t, 0.002, 0.018));
      out[i] += 0.8f * bloop + 0.9f * crunchNoise;
    }
  }
  return finishOneShot(std::move(out));
}

// Bright coin: a short note then a ringing higher one a fourth above.
Clip gold() {
  struct Note {
    double start, hz, tau, cut;
  };
  constexpr std::array<Note, 2> notes{{{0.0, 987.77, 0.05, 0.075}, {0.075, 1318.51, 0.16, 1.0}}};
  Signal out(samplesFor(0.5));
  for (const Note& note : notes) {
    Phase phase;
    for (std::size_t i = samplesFor(note.start); i < out.size(); ++i) {
      const double t = timeAt(i) - note.start;
      // The first note is damped quickly when the second rings, like a struck coin turning over.
      const double damp = t < note.cut ? 1.0 : expDecay(t - note.cut, 0.006);
      const double p = phase.advance(note.hz);
      const float partials = sine(p) + 0.25f * sine(2.0 * p) + 0.1f * sine(3.0 * p);
      out[i] += partials * static_cast<float>(attackDecay(t, 0.002, note.tau) * damp);
    }
  }
  return finishOneShot(std::move(out));
}

// Sad trombone: four falling notes, each opening and closing a resonant filter ("wah"), the last one wobbling.
Clip fail() {
  constexpr std::array<double, 4> hz{293.66, 277.18, 261.63, 246.94};
  constexpr double step = 0.2;
  constexpr double lastLength = 0.5;
  Signal out(samplesFor(3 * step + lastLength + 0.08));
  Phase phase;
  Svf wah;
  const Adsr env{0.02, 0.1, 0.8, 0.04};
  // Smoothing the envelope turns the jump between notes into a short dip instead of a click.
  OnePole smooth;
  smooth.setLowpass(120.0);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = timeAt(i);
    const int index = std::min(3, static_cast<int>(t / step));
    const double local = t - index * step;
    const double length = index < 3 ? step : lastLength;
    double f = hz[static_cast<std::size_t>(index)];
    if (index == 3) {
      const double depth = 0.025 * std::min(1.0, std::max(0.0, (local - 0.1) / 0.15));
      f *= (1.0 + depth * std::sin(kTwoPi * 5.5 * local)) * expGlide(1.0, 0.97, local, lastLength);
    }
    wah.set(350.0 + 1600.0 * attackDecay(local, 0.05, index < 3 ? 0.12 : 0.3), 2.0);
    const float tone = wah.process(additiveSaw(phase.advance(f), f, 12)).low;
    out[i] = tone * smooth.lowpass(static_cast<float>(adsr(env, local, length - 0.03)));
  }
  return finishOneShot(std::move(out));
}

// Shared beep voice: rounded square blended with a sine, quick attack, short hold, soft release.
Signal beep(double hz, double gate, double seconds, double octaveShimmer) {
  Signal out(samplesFor(seconds));
  Phase phase, octave;
  const Adsr env{0.004, 0.06, 0.5, 0.05};
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = timeAt(i);
    const double p = phase.advance(hz);
    const float shimmer = static_cast<float>(octaveShimmer) * sine(octave.advance(2.0 * hz));
    out[i] = (0.5f * softSquare(p, 1.6) + 0.5f * sine(p) + shimmer) * static_cast<float>(adsr(env, t, gate));
  }
  return out;
}

Clip countdown(int step) { return finishOneShot(beep(countdownHz(step), 0.16, 0.35, 0.0)); }

// "Go": the countdown voice an octave above its first step, held longer and brightened by an octave partial.
Clip start() { return finishOneShot(beep(countdownHz(3) * 2.0, 0.45, 0.85, 0.25)); }

// Thump: a sine dropping from a knock to a low thud, a low-passed noise burst and a tiny contact click.
Clip punch() {
  Signal out(samplesFor(0.35));
  Phase phase;
  Noise noise(303);
  Svf body;
  body.set(900.0, 0.7);
  OnePole clickFilter;
  clickFilter.setLowpass(4000.0);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = timeAt(i);
    const float thud = sine(phase.advance(expGlide(170.0, 48.0, t, 0.12))) *
                       static_cast<float>(attackDecay(t, 0.001, 0.09));
    const float n = noise.next();
    const float burst = body.process(n).low * static_cast<float>(attackDecay(t, 0.0005, 0.025));
    const float click = clickFilter.highpass(n) * static_cast<float>(expDecay(t, 0.003));
    // Gentle saturation gives weight without hard clipping.
    out[i] = static_cast<float>(std::tanh(1.5 * thud)) + 0.7f * burst + 0.25f * click;
  }
  return finishOneShot(std::move(out));
}

// Wind-up: band-passed noise sweeping upward with a rising, ever faster trembling tone, cut just before the hit.
Clip punchXl() {
  constexpr double rise = 0.95;
  Signal out(samplesFor(1.0));
  Noise noise(404);
  Svf whoosh;
  Phase tone, tremolo;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = timeAt(i);
    const double u = std::min(1.0, t / rise);
    const double tail = t < rise ? 1.0 : expDecay(t - rise, 0.012);
    whoosh.set(expGlide(250.0, 5000.0, t, rise), 2.5);
    const float air = whoosh.process(noise.next()).band * static_cast<float>(std::pow(u, 1.5));
    const double trem = 0.75 + 0.25 * sine(tremolo.advance(6.0 + 18.0 * u));
    const double hz = expGlide(110.0, 660.0, t, rise);
    const float charge = triangle(tone.advance(hz), hz) * static_cast<float>(u * u * trem);
    out[i] = (1.0f * air + 0.35f * charge) * static_cast<float>(tail);
  }
  return finishOneShot(std::move(out));
}

// Slow-motion hit: a deep falling boom under a closing low-passed rush; loud at once so five repeats 0.2 s apart read.
Clip punchSlow() {
  Signal out(samplesFor(0.6));
  Noise noise(505);
  Svf rush;
  Phase boom;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = timeAt(i);
    const float low = sine(boom.advance(expGlide(95.0, 38.0, t, 0.4))) * static_cast<float>(attackDecay(t, 0.012, 0.16));
    rush.set(expGlide(1600.0, 180.0, t, 0.45), 1.2);
    const float air = rush.process(noise.next()).low * static_cast<float>(attackDecay(t, 0.04, 0.12));
    out[i] = low + 0.8f * air;
  }
  return finishOneShot(std::move(out));
}

// Fanfare: C major arpeggio whose notes ring on into a chord, topped by a held, vibrating high C and a sparkle.
Clip success() {
  struct Note {
    double start, hz, gain;
    bool top;
  };
  constexpr std::array<Note, 4> notes{{{0.0, 523.25, 0.35, false},
                                       {0.1, 659.26, 0.35, false},
                                       {0.2, 783.99, 0.35, false},
                                       {0.3, 1046.50, 0.5, true}}};
  constexpr double gate = 1.15;
  Signal out(samplesFor(1.5));
  const Adsr chordEnv{0.008, 0.25, 0.35, 0.25};
  const Adsr topEnv{0.01, 0.3, 0.6, 0.25};
  for (const Note& note : notes) {
    Phase phase;
    for (std::size_t i = samplesFor(note.start); i < out.size(); ++i) {
      const double t = timeAt(i) - note.start;
      double hz = note.hz;
      if (note.top) hz *= 1.0 + 0.006 * std::min(1.0, std::max(0.0, t - 0.1) / 0.2) * std::sin(kTwoPi * 6.0 * t);
      const double p = phase.advance(hz);
      const float voice = 0.6f * softSquare(p, 1.2) + 0.4f * triangle(p, hz);
      const double env = note.top ? adsr(topEnv, t, gate - note.start) : adsr(chordEnv, t, gate - note.start);
      out[i] += static_cast<float>(note.gain * env) * voice;
    }
  }
  // Sparkle on the top note.
  constexpr std::array<double, 2> sparkle{2637.02, 3135.96};
  for (std::size_t k = 0; k < sparkle.size(); ++k) {
    Phase phase;
    const double begin = 0.3 + 0.04 * static_cast<double>(k);
    for (std::size_t i = samplesFor(begin); i < out.size(); ++i) {
      const double t = timeAt(i) - begin;
      out[i] += 0.12f * sine(phase.advance(sparkle[k])) * static_cast<float>(attackDecay(t, 0.002, 0.08));
    }
  }
  return finishOneShot(std::move(out));
}

constexpr std::array<SoundRecipe, 12> kRecipes{{
    {"btnclick", btnClick},
    {"food", food},
    {"gold", gold},
    {"fail", fail},
    {"Timecount__3", [] { return countdown(3); }},
    {"Timecount__2", [] { return countdown(2); }},
    {"Timecount__1", [] { return countdown(1); }},
    {"start", start},
    {"punch", punch},
    {"punch_xl", punchXl},
    {"punch_SL", punchSlow},
    {"success", success},
}};

}  // namespace

double countdownHz(int step) {
  switch (step) {
    case 3: return 523.25;  // C5
    case 2: return 659.26;  // E5
    case 1: return 783.99;  // G5
    default: throw std::out_of_range("countdown step must be 1, 2 or 3");
  }
}

std::span<const SoundRecipe> soundRecipes() { return kRecipes; }

Clip renderSound(std::string_view name) {
  for (const SoundRecipe& recipe : kRecipes) {
    if (recipe.name == name) return recipe.render();
  }
  throw std::out_of_range("no sound named " + std::string(name));
}

}  // namespace mp::synth
