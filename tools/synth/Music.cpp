// The looping background track: a small step sequencer playing a fixed score on the music voices.
#include "Music.h"

#include <array>
#include <cmath>

#include "Instruments.h"

namespace mp::synth {

namespace {

constexpr double kBeat = 60.0 / kBgmBpm;
constexpr double kEighth = kBeat / 2.0;
constexpr double kSixteenth = kBeat / 4.0;
constexpr double kBar = kBeat * kBeatsPerBar;
constexpr int kStepsPerBar = 16;
constexpr int kEighthsPerBar = 8;

// Stereo accumulator whose end is joined to its start.
class LoopMix {
 public:
  explicit LoopMix(std::size_t frames) : left_(frames, 0.0f), right_(frames, 0.0f) {}

  void place(double seconds, const Signal& note, float gain, float pan) {
    const std::size_t n = left_.size();
    const double angle = (static_cast<double>(pan) + 1.0) * kPi / 4.0;
    const float l = gain * static_cast<float>(std::cos(angle));
    const float r = gain * static_cast<float>(std::sin(angle));
    std::size_t at = samplesFor(seconds) % n;
    for (float s : note) {
      left_[at] += l * s;
      right_[at] += r * s;
      if (++at == n) at = 0;
    }
  }

  Clip interleaved() const {
    Clip clip;
    clip.channels = 2;
    clip.samples.reserve(2 * left_.size());
    for (std::size_t i = 0; i < left_.size(); ++i) {
      clip.samples.push_back(left_[i]);
      clip.samples.push_back(right_[i]);
    }
    return clip;
  }

 private:
  Signal left_, right_;
};

struct ChordShape {
  int bassRoot;                 // MIDI note of the bass
  std::array<int, 3> voicing;  // close voicing around middle C for smooth changes
};

enum ChordName { kC, kG, kAm, kF, kEm };
constexpr std::array<ChordShape, 5> kChords{{
    {36, {60, 64, 67}},  // C
    {43, {59, 62, 67}},  // G
    {45, {60, 64, 69}},  // Am
    {41, {60, 65, 69}},  // F
    {40, {59, 64, 67}},  // Em
}};

// Two verses then a lifted chorus ending on the dominant, which leads back into the first bar.
constexpr std::array<ChordName, kBgmBars> kProgression{kC, kG, kAm, kF, kC, kG, kAm, kF,
                                                        kF, kG, kEm, kAm, kF, kG, kC, kG};

bool isChorus(int bar) { return bar >= 8; }
// The last bar of each eight is a fill that ends on a breath, so the loop point falls in near-silence.
bool isFill(int bar) { return bar % 8 == 7; }

struct MelodyNote {
  int midi;  // 0 is a rest
  int eighths;
};

constexpr int kRest = 0;
constexpr MelodyNote kMelody[] = {
    // Verse: a rising hook answered by a falling phrase.
    {67, 1}, {72, 1}, {76, 2}, {79, 2}, {76, 2},
    {74, 2}, {71, 1}, {74, 1}, {79, 3}, {kRest, 1},
    {72, 1}, {76, 1}, {81, 2}, {79, 2}, {76, 2},
    {77, 2}, {76, 1}, {74, 1}, {72, 3}, {kRest, 1},
    // Verse again, reaching higher and ending open.
    {67, 1}, {72, 1}, {76, 2}, {79, 2}, {84, 2},
    {83, 2}, {79, 1}, {74, 1}, {79, 3}, {kRest, 1},
    {81, 1}, {79, 1}, {76, 2}, {72, 2}, {76, 2},
    {77, 1}, {79, 1}, {81, 2}, {79, 4},
    // Chorus: longer notes, higher register.
    {81, 3}, {79, 1}, {77, 2}, {81, 2},
    {79, 3}, {77, 1}, {74, 2}, {71, 2},
    {76, 3}, {74, 1}, {76, 2}, {79, 2},
    {81, 4}, {kRest, 2}, {76, 1}, {79, 1},
    {81, 2}, {84, 2}, {81, 2}, {77, 2},
    {79, 2}, {83, 2}, {86, 2}, {83, 2},
    {84, 3}, {79, 1}, {76, 2}, {72, 2},
    // Turnaround: the leading note, then a breath before the loop starts again.
    {74, 2}, {79, 2}, {71, 3}, {kRest, 1},
};

constexpr int melodyEighths() {
  int total = 0;
  for (const MelodyNote& note : kMelody) total += note.eighths;
  return total;
}
static_assert(melodyEighths() == kBgmBars * kEighthsPerBar, "melody must fill the loop exactly");

constexpr int kBassRest = -1;
constexpr std::array<int, kEighthsPerBar> kVerseBass{0, kBassRest, 0, 12, 0, kBassRest, 7, 12};
constexpr std::array<int, kEighthsPerBar> kChorusBass{0, 0, 12, 0, 7, 0, 12, 7};

void placeDrums(LoopMix& mix, Noise& noise, int bar) {
  const double barStart = bar * kBar;
  const Signal kick = kickDrum();
  const bool chorus = isChorus(bar);
  const bool fill = isFill(bar);
  for (int step = 0; step < kStepsPerBar; ++step) {
    const double t = barStart + step * kSixteenth;
    const bool kickHere = chorus ? step % 4 == 0 : (step == 0 || step == 8 || step == 10);
    if (kickHere) mix.place(t, kick, 0.45f, 0.0f);
    if (step == 4 || step == 12) mix.place(t, snareDrum(noise, 1.0f), 0.3f, 0.05f);
    if (fill && (step == 13 || step == 14)) {
      mix.place(t, snareDrum(noise, 0.3f + 0.25f * static_cast<float>(step - 12)), 0.3f, 0.05f);
    }
    if (fill && step >= 12) continue;  // the fill replaces the hats
    const bool offbeat = step % 4 == 2;
    if (chorus && step == 14 && bar % 2 == 1) {
      mix.place(t, hiHat(noise, true), 0.06f, 0.3f);
    } else if (chorus || step % 2 == 0) {
      const float velocity = offbeat ? 1.0f : (step % 2 == 0 ? 0.55f : 0.35f);
      mix.place(t, hiHat(noise, false), 0.07f * velocity, 0.3f);
    }
  }
}

void placeHarmony(LoopMix& mix, int bar) {
  const ChordShape& chord = kChords[kProgression[static_cast<std::size_t>(bar)]];
  const double barStart = bar * kBar;
  const auto& bass = isChorus(bar) ? kChorusBass : kVerseBass;
  for (int e = 0; e < kEighthsPerBar; ++e) {
    const int offset = bass[static_cast<std::size_t>(e)];
    if (offset == kBassRest || (isFill(bar) && e == kEighthsPerBar - 1)) continue;
    mix.place(barStart + e * kEighth, bassNote(midiToHz(chord.bassRoot + offset), kEighth - 0.03), 0.28f, 0.0f);
  }
  std::array<double, 3> hz{};
  for (std::size_t k = 0; k < hz.size(); ++k) hz[k] = midiToHz(chord.voicing[k]);
  if (isChorus(bar)) {
    mix.place(barStart, chordPad(hz, isFill(bar) ? kBar - 1.5 * kBeat : kBar - 0.1), 0.05f, -0.2f);
  } else {
    const Signal stab = chordStab(hz, 0.1);
    for (int beat = 0; beat < kBeatsPerBar; ++beat) mix.place(barStart + beat * kBeat + kEighth, stab, 0.07f, -0.25f);
  }
}

void placeMelody(LoopMix& mix) {
  const double loopEnd = bgmSeconds();
  // Echoes that would run over the loop point are left out to keep it quiet there.
  const auto echo = [&](double at, const Signal& voice, float gain, float pan) {
    if (at + static_cast<double>(voice.size()) / kSampleRate <= loopEnd) mix.place(at, voice, gain, pan);
  };
  double t = 0.0;
  for (const MelodyNote& note : kMelody) {
    const double length = note.eighths * kEighth;
    if (note.midi != kRest) {
      const Signal voice = leadNote(midiToHz(note.midi), length - 0.04);
      mix.place(t, voice, 0.22f, 0.0f);
      // Dotted-eighth echoes to either side give width without a reverb.
      echo(t + 0.75 * kBeat, voice, 0.06f, -0.6f);
      echo(t + 1.5 * kBeat, voice, 0.03f, 0.6f);
    }
    t += length;
  }
}

}  // namespace

Clip renderBgm() {
  LoopMix mix(samplesFor(bgmSeconds()));
  Noise noise(606);
  for (int bar = 0; bar < kBgmBars; ++bar) {
    placeDrums(mix, noise, bar);
    placeHarmony(mix, bar);
  }
  placeMelody(mix);
  Clip clip = mix.interleaved();
  normalisePeak(clip.samples, kMusicPeakDbfs);
  return clip;
}

}  // namespace mp::synth
