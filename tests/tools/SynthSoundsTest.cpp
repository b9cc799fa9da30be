// The game's synthesised sound effects: all present, well formed, distinct, and each shaped for its moment.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

#include "Sounds.h"
#include "Wav.h"
#include "tools/AudioAnalysis.h"

namespace mp::synth {
namespace {

// Renders each recipe on first use and keeps the clips for the rest of the run, so the tests share
// one rendering. emplace keeps the first clip when a name repeats, so a duplicate recipe would go
// unnoticed here; the multiset comparison below is what catches it.
const std::map<std::string, Clip>& allSounds() {
  static const std::map<std::string, Clip> sounds = [] {
    std::map<std::string, Clip> out;
    for (const SoundRecipe& recipe : soundRecipes()) out.emplace(recipe.name, recipe.render());
    return out;
  }();
  return sounds;
}

// An unknown name throws std::out_of_range from at(). The reference stays valid because the map
// behind it is static and const.
const std::vector<float>& samplesOf(const std::string& name) { return allSounds().at(name).samples; }

// Both length limits are inclusive. The table also serves as the list of names the recipes must
// match, so a new sound needs a row here.
struct Expected {
  const char* name;
  double minSeconds, maxSeconds;
};
// Lengths that suit each moment: clicks are instant, the fanfare lingers.
constexpr Expected kExpected[] = {
    {"btnclick", 0.03, 0.12},     {"food", 0.15, 0.6},          {"gold", 0.2, 0.8},
    {"fail", 0.8, 1.5},           {"Timecount__3", 0.15, 0.5},  {"Timecount__2", 0.15, 0.5},
    {"Timecount__1", 0.15, 0.5},  {"start", 0.5, 1.2},          {"punch", 0.1, 0.5},
    {"punch_xl", 0.5, 1.5},       {"punch_SL", 0.25, 1.0},      {"success", 1.2, 2.0},
};

TEST(SynthSounds, EveryGameSoundHasExactlyOneRecipe) {
  // A multiset keeps repeated names, so two recipes for one sound make the comparison fail where a
  // plain set would hide it.
  std::multiset<std::string> names;
  for (const SoundRecipe& recipe : soundRecipes()) names.emplace(recipe.name);
  std::multiset<std::string> expected;
  for (const Expected& e : kExpected) expected.emplace(e.name);
  EXPECT_EQ(names, expected);
  EXPECT_THROW(renderSound("no_such_sound"), std::out_of_range);
  EXPECT_THROW(countdownHz(4), std::out_of_range);
}

TEST(SynthSounds, AreWellFormedOneShots) {
  // Converts decibels to linear amplitude, where 20 dB is a factor of ten; a level of -6 dBFS, for
  // instance, would give about 0.501.
  const double target = std::pow(10.0, kOneShotPeakDbfs / 20.0);
  for (const Expected& e : kExpected) {
    SCOPED_TRACE(e.name);
    const Clip& clip = allSounds().at(e.name);
    const auto& x = clip.samples;
    EXPECT_EQ(clip.channels, 1);
    EXPECT_EQ(clip.sampleRate, 44100);
    EXPECT_GE(clip.seconds(), e.minSeconds);
    EXPECT_LE(clip.seconds(), e.maxSeconds);
    EXPECT_NEAR(test::peak(x), target, 1e-4);
    EXPECT_GT(test::rms(x), 0.05) << "too quiet to hear over the music";
    // A flat top of many samples at the peak means the waveform was clipped before normalising.
    int atPeak = 0;
    // Each comparison adds 0 or 1. The crest of a pure 440 Hz sine stays within 0.2% of its peak
    // for about two samples at 44100 Hz, while a clipped one stays there for a long run.
    for (float s : x) atPeak += std::abs(s) > 0.998 * target;
    EXPECT_LE(atPeak, 4);
    // Ends fade to silence so starting and stopping never click.
    EXPECT_LT(std::abs(x.front()), 1e-3);
    EXPECT_LT(std::abs(x.back()), 1e-3);
    // The last 2 ms, about 88 samples, must be quiet as a whole; checking the final sample alone
    // would also pass a wave that merely crosses zero there.
    EXPECT_LT(test::rms(test::slice(x, clip.seconds() - 0.002, clip.seconds())), 0.02);
    double mean = 0.0;
    for (float s : x) mean += s;
    EXPECT_LT(std::abs(mean / static_cast<double>(x.size())), 0.01) << "DC offset";
  }
}

TEST(SynthSounds, RenderIdenticallyEveryTime) {
  for (const SoundRecipe& recipe : soundRecipes()) {
    SCOPED_TRACE(std::string(recipe.name));
    // Compares a fresh render with the cached one after encoding, so randomness or state carried
    // between renders shows up once it changes a 16-bit sample.
    EXPECT_EQ(encodeWav(recipe.render()), encodeWav(allSounds().at(std::string(recipe.name))));
  }
}

// Short description of a sound: length, brightness and loudness contour.
struct Descriptor {
  double seconds, centroid;
  std::vector<double> contour;  // RMS over 16 equal parts, scaled to its maximum
};

// Reduces a clip to measures that can be compared across sounds of different length. It needs at
// least 16 samples, and the up to 15 left over by the integer division are ignored.
Descriptor describe(const std::vector<float>& x) {
  Descriptor d{static_cast<double>(x.size()) / test::kRate, test::spectralCentroid(x), {}};
  const std::size_t part = x.size() / 16;
  for (std::size_t i = 0; i < 16; ++i) d.contour.push_back(test::rms(std::span<const float>(x).subspan(i * part, part)));
  // Scaling by the loudest part leaves the shape of the contour and removes overall level. A
  // silent clip would make this zero and turn the contour into NaN.
  const double top = *std::max_element(d.contour.begin(), d.contour.end());
  for (double& v : d.contour) v /= top;
  return d;
}

TEST(SynthSounds, EachSoundIsDistinctFromEveryOther) {
  std::map<std::string, Descriptor> d;
  for (const Expected& e : kExpected) d.emplace(e.name, describe(samplesOf(e.name)));
  for (auto a = d.begin(); a != d.end(); ++a) {
    // Starting after a visits each pair once and never compares a sound with itself: 12 sounds
    // give 66 pairs.
    for (auto b = std::next(a); b != d.end(); ++b) {
      double contourDistance = 0.0;
      for (std::size_t i = 0; i < 16; ++i) contourDistance += std::pow(a->second.contour[i] - b->second.contour[i], 2.0);
      // The absolute log of a ratio is the same whichever sound comes first. Lengths of 0.30 s and
      // 0.36 s have a ratio of 1.2 and so count as equal here.
      const bool differentLength = std::abs(std::log(a->second.seconds / b->second.seconds)) > std::log(1.25);
      const bool differentBrightness = std::abs(std::log(a->second.centroid / b->second.centroid)) > std::log(1.15);
      const bool differentShape = std::sqrt(contourDistance) > 0.8;
      // One clear difference is enough, so two sounds of equal length may still pass on brightness
      // or contour.
      EXPECT_TRUE(differentLength || differentBrightness || differentShape) << a->first << " vs " << b->first;
    }
  }
}

TEST(SynthSounds, CountdownStepsShareATimbreAndRiseInPitch) {
  // The order matters: the loop compares each step with the one before it, from 3 down to 1.
  const std::vector<std::pair<std::string, double>> steps{
      {"Timecount__3", countdownHz(3)}, {"Timecount__2", countdownHz(2)}, {"Timecount__1", countdownHz(1)}};
  const auto reference = test::rmsEnvelope(samplesOf("Timecount__3"), 0.01);
  double previous = 0.0;
  for (const auto& [name, hz] : steps) {
    SCOPED_TRACE(name);
    // Skips the first 20 ms, where the attack could disturb the measurement, and stops at 0.15 s,
    // the shortest length the table allows for these sounds.
    const double measured = test::pitchHz(test::slice(samplesOf(name), 0.02, 0.15), 100.0, 2000.0);
    // A 2% tolerance is about a third of a semitone, well inside the 10% rise required between
    // steps.
    EXPECT_NEAR(measured, hz, hz * 0.02);
    EXPECT_GT(measured, previous * 1.1) << "each step must be clearly higher than the one before";
    previous = measured;
    const auto env = test::rmsEnvelope(samplesOf(name), 0.01);
    // Must stop the test on a mismatch, because the loop below uses the same index for both
    // envelopes.
    ASSERT_EQ(env.size(), reference.size());
    for (std::size_t i = 0; i < env.size(); ++i) EXPECT_NEAR(env[i], reference[i], 0.03) << "frame " << i;
  }
  const double go = test::pitchHz(test::slice(samplesOf("start"), 0.02, 0.2), 100.0, 3000.0);
  EXPECT_GT(go, previous * 1.1) << "the go tone must top the countdown";
  EXPECT_GT(allSounds().at("start").seconds(), 1.5 * allSounds().at("Timecount__1").seconds());
}

TEST(SynthSounds, MelodicCuesMoveInTheirDirection) {
  struct Case {
    const char* name;
    // Window limits in seconds from the start of the clip, one near the beginning and one later
    // on.
    double earlyFrom, earlyTo, lateFrom, lateTo;
    bool rises;
  };
  const Case cases[] = {
      {"gold", 0.005, 0.07, 0.1, 0.3, true},      // two rising notes
      {"fail", 0.03, 0.18, 0.7, 1.0, false},      // falling trombone
      {"success", 0.005, 0.09, 0.32, 0.6, true},  // climbing arpeggio
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto& x = samplesOf(c.name);
    // Fanfare notes ring into a chord, so follow its strongest partial rather than a single fundamental.
    const bool chordal = std::string(c.name) == "success";
    const auto measure = [&](double from, double to) {
      return chordal ? test::dominantHz(test::slice(x, from, to), 300.0, 1500.0)
                     : test::pitchHz(test::slice(x, from, to), 100.0, 2000.0);
    };
    const double early = measure(c.earlyFrom, c.earlyTo);
    const double late = measure(c.lateFrom, c.lateTo);
    // Without these checks a failed measurement of zero could pass as movement: any positive late
    // value would count as a rise from zero, and a late zero as a fall.
    ASSERT_GT(early, 0.0);
    ASSERT_GT(late, 0.0);
    if (c.rises) {
      EXPECT_GT(late, early * 1.1);
    } else {
      EXPECT_LT(late, early / 1.1);
    }
  }
}

TEST(SynthSounds, PunchesAreHeavyAndShapedForTheirUse) {
  const double clickCentroid = test::spectralCentroid(samplesOf("btnclick"));
  for (const char* heavy : {"punch", "punch_SL"}) {
    SCOPED_TRACE(heavy);
    const double centroid = test::spectralCentroid(samplesOf(heavy));
    EXPECT_LT(centroid, 800.0);
    EXPECT_LT(centroid, clickCentroid / 2.0);
  }

  // The wind-up charges: louder and brighter as it goes.
  const auto& xl = samplesOf("punch_xl");
  // Only the first and last thirds are compared, so the middle is free to change at its own pace.
  const double third = allSounds().at("punch_xl").seconds() / 3.0;
  EXPECT_GT(test::rms(test::slice(xl, 2 * third, 3 * third)), 2.0 * test::rms(test::slice(xl, 0, third)));
  EXPECT_GT(test::spectralCentroid(test::slice(xl, 2 * third, 3 * third)),
            1.5 * test::spectralCentroid(test::slice(xl, 0, third)));

  // Five slow-motion hits 0.2 s apart: each must peak early and have fallen back before the next.
  const auto env = test::rmsEnvelope(samplesOf("punch_SL"), 0.01);
  const auto loudest = std::max_element(env.begin(), env.end());
  // Converts the frame index back to seconds at 10 ms a frame; the loudest moment must come in the
  // first tenth of a second.
  EXPECT_LT(static_cast<double>(loudest - env.begin()) * 0.01, 0.1);
  // Frame 20 lies 20 x 0.01 = 0.2 s into the clip. The 0.25 s minimum length in the table leaves
  // room for that index.
  EXPECT_LT(env[20], 0.5 * *loudest);
}

// The build packs what the recipes render: catches a stale or missing file in the asset tree.
TEST(SynthSounds, PackagedFilesMatchTheRecipes) {
  for (const SoundRecipe& recipe : soundRecipes()) {
    SCOPED_TRACE(std::string(recipe.name));
    const auto path = std::filesystem::path(MP_ASSET_DIR) / "Audios" / "Sounds" / (std::string(recipe.name) + ".wav");
    const auto bytes = test::readFile(path);
    ASSERT_FALSE(bytes.empty()) << path;
    const test::ParsedWav wav = test::parseWav(bytes);
    EXPECT_EQ(wav.error, "");
    EXPECT_EQ(wav.channels, 1);
    EXPECT_EQ(wav.rate, 44100u);
    // Compares whole files, so a difference in the header fails as well as one in the samples.
    EXPECT_EQ(bytes, encodeWav(allSounds().at(std::string(recipe.name))));
  }
}

}  // namespace
}  // namespace mp::synth
