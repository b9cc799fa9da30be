// The background music: length, level, a seamless loop, drums on the beat, and sections that differ.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Music.h"
#include "Wav.h"
#include "tools/AudioAnalysis.h"

namespace mp::synth {
namespace {

// Renders the music once, on first use, and checks that one clip for level, looping, beats,
// variety and agreement with the packaged file. The tests share it by const reference, so none
// depends on another having run. Channels are separated before slicing, because slice counts
// single samples and interleaved stereo would double every time. Section and beat times derive
// from the tempo constants and follow them when they change.
const Clip& bgm() {
  static const Clip clip = renderBgm();
  return clip;
}

constexpr double kBeatSeconds = 60.0 / kBgmBpm;
constexpr double kBarSeconds = kBeatSeconds * kBeatsPerBar;

TEST(SynthMusic, IsALongStereoTrackAtAMildLevel) {
  const Clip& clip = bgm();
  EXPECT_EQ(clip.channels, 2);
  EXPECT_EQ(clip.sampleRate, 44100);
  EXPECT_GE(clip.seconds(), 30.0);
  EXPECT_EQ(clip.frames(), static_cast<std::size_t>(std::llround(kBgmBars * kBarSeconds * 44100)));
  const double target = std::pow(10.0, kMusicPeakDbfs / 20.0);
  EXPECT_NEAR(test::peak(clip.samples), target, 1e-4);
  // Counts samples of both channels within 0.2% of the peak; a clipped waveform would hold many
  // there.
  int atPeak = 0;
  for (float s : clip.samples) atPeak += std::abs(s) > 0.998 * target;
  EXPECT_LE(atPeak, 4) << "flat tops mean clipping";
  const double level = test::rms(clip.samples);
  EXPECT_GT(level, 0.04);
  EXPECT_LT(level, 0.3);
}

TEST(SynthMusic, LoopsWithoutASeam) {
  for (int ch = 0; ch < 2; ++ch) {
    SCOPED_TRACE(ch);
    const auto x = test::channel(bgm().samples, 2, ch);
    std::vector<float> jumps;
    for (std::size_t i = 1; i < x.size(); ++i) jumps.push_back(std::abs(x[i] - x[i - 1]));
    // Puts the 99.9th percentile in place without a full sort: of 1,000,000 jumps, index 999000
    // leaves the largest 1000 from there up. The step across the seam may be no bigger than that.
    std::nth_element(jumps.begin(), jumps.begin() + static_cast<std::ptrdiff_t>(jumps.size() * 999 / 1000), jumps.end());
    const float typicalLargeJump = jumps[jumps.size() * 999 / 1000];
    EXPECT_LE(std::abs(x.front() - x.back()), typicalLargeJump) << "step where the end joins the start";
    EXPECT_LT(std::abs(x.front()), 0.01) << "the first play would start with a click";
    // No fade either side of the join: the loop keeps its drive through the seam.
    const double overall = test::rms(x);
    const double seconds = static_cast<double>(x.size()) / test::kRate;
    EXPECT_GT(test::rms(test::slice(x, seconds - kBeatSeconds, seconds)), 0.5 * overall);
    EXPECT_GT(test::rms(test::slice(x, 0.0, kBeatSeconds)), 0.5 * overall);
  }
}

TEST(SynthMusic, DrumsLandOnEveryBeat) {
  const auto left = test::channel(bgm().samples, 2, 0);
  int onsets = 0, beats = 0;
  // Starts at the second beat, since the first has no audio before it to compare with. The 0.05 s
  // margin keeps the window after the last beat inside the clip.
  for (double t = kBeatSeconds; t + 0.05 < bgm().seconds(); t += kBeatSeconds, ++beats) {
    const double before = test::rms(test::slice(left, t - 0.02, t));
    const double after = test::rms(test::slice(left, t, t + 0.02));
    onsets += after > 1.3 * before;
  }
  // Integer arithmetic rounds the limit down: 64 beats would need 57 onsets.
  EXPECT_GE(onsets, beats * 9 / 10) << onsets << " of " << beats << " beats start with a hit";
}

TEST(SynthMusic, SectionsVaryAndRenderingIsReproducible) {
  const auto left = test::channel(bgm().samples, 2, 0);
  // RMS of the sample-by-sample difference relative to the first section: 0 for an exact repeat,
  // about 1.4 for unrelated material of equal loudness.
  const auto difference = [&](double a, double b, double length) {
    const auto x = test::slice(left, a, a + length), y = test::slice(left, b, b + length);
    std::vector<float> d(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) d[i] = x[i] - y[i];
    return test::rms(d) / test::rms(x);
  };
  EXPECT_GT(difference(0.0, 4 * kBarSeconds, 4 * kBarSeconds), 0.3) << "second verse repeats the first";
  EXPECT_GT(difference(0.0, 8 * kBarSeconds, 8 * kBarSeconds), 0.3) << "chorus repeats the verses";
  EXPECT_GT(difference(8 * kBarSeconds, 12 * kBarSeconds, 4 * kBarSeconds), 0.3) << "chorus halves are the same";

  // A second full render must encode to the same bytes, so state carried over between renders or
  // unseeded randomness would show here.
  EXPECT_EQ(encodeWav(renderBgm()), encodeWav(bgm()));
}

TEST(SynthMusic, PackagedFileMatchesTheRender) {
  const auto bytes = test::readFile(std::filesystem::path(MP_ASSET_DIR) / "Audios" / "Musics" / "bgm.wav");
  // Stops here if the file is missing, as readFile then returns nothing to parse.
  ASSERT_FALSE(bytes.empty());
  const test::ParsedWav wav = test::parseWav(bytes);
  EXPECT_EQ(wav.error, "");
  EXPECT_EQ(wav.channels, 2);
  // Compares whole files, so a change to the render or the encoder that alters the output also
  // requires a new packaged file.
  EXPECT_EQ(bytes, encodeWav(bgm()));
}

}  // namespace
}  // namespace mp::synth
