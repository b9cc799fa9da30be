// WAV encoding of the synthesiser: header fields, sample conversion, rejected clips and file writing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "Wav.h"
#include "tools/AudioAnalysis.h"

namespace mp::synth {
namespace {

// Stores the values unchecked, which lets the rejection test build clips that encodeWav must
// refuse.
Clip makeClip(int channels, int rate, std::vector<float> samples) {
  Clip clip;
  clip.channels = channels;
  clip.sampleRate = rate;
  clip.samples = std::move(samples);
  return clip;
}

TEST(WavEncoding, HeaderDescribesTheClip) {
  struct Case {
    const char* what;
    Clip clip;
  };
  const Case cases[] = {
      {"mono", makeClip(1, 44100, {0.1f, -0.2f, 0.3f})},
      {"stereo", makeClip(2, 44100, {0.1f, -0.1f, 0.2f, -0.2f})},
      {"other rate", makeClip(1, 22050, {0.5f})},
      {"empty", makeClip(1, 44100, {})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto bytes = encodeWav(c.clip);
    const test::ParsedWav wav = test::parseWav(bytes);
    ASSERT_EQ(wav.error, "");
    // A 44-byte header plus two bytes per sample: three mono samples make 50 bytes, and an empty
    // clip is the header alone.
    EXPECT_EQ(bytes.size(), 44u + 2u * c.clip.samples.size());
    EXPECT_EQ(wav.format, 1);
    EXPECT_EQ(wav.channels, c.clip.channels);
    EXPECT_EQ(wav.rate, static_cast<std::uint32_t>(c.clip.sampleRate));
    EXPECT_EQ(wav.bits, 16);
    EXPECT_EQ(wav.blockAlign, 2 * c.clip.channels);
    // Bytes per second is the rate times the frame size, so 22050 Hz mono gives 44100 and 44100 Hz
    // stereo gives 176400.
    EXPECT_EQ(wav.byteRate, static_cast<std::uint32_t>(c.clip.sampleRate * 2 * c.clip.channels));
    // Counts samples across both channels, not frames: the stereo case has four samples in two
    // frames.
    EXPECT_EQ(wav.raw.size(), c.clip.samples.size());
  }
}

TEST(WavEncoding, SamplesAreRoundedAndClampedToSixteenBits) {
  const Clip clip = makeClip(1, 44100, {0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 1.5f, -3.0f, 1e-6f});
  // The scale is 32767 on both sides, so -1 gives -32767 and -32768 does not appear. Half scale is
  // 16383.5 and rounds away from zero to 16384; 1.5 and -3 are clamped, and 1e-6 scales to about
  // 0.03, which rounds to 0.
  const std::vector<std::int16_t> expected{0, 16384, -16384, 32767, -32767, 32767, -32767, 0};
  EXPECT_EQ(test::parseWav(encodeWav(clip)).raw, expected);
}

TEST(WavEncoding, RejectsClipsThatCannotBeWritten) {
  // Each case breaks one rule and keeps the others, so a missing check in encodeWav shows up under
  // its own name.
  struct Case {
    const char* what;
    Clip clip;
  };
  const Case cases[] = {
      {"no channels", makeClip(0, 44100, {0.0f})},
      {"three channels", makeClip(3, 44100, {0.0f, 0.0f, 0.0f})},
      {"zero rate", makeClip(1, 0, {0.0f})},
      {"half a stereo frame", makeClip(2, 44100, {0.0f, 0.0f, 0.0f})},
      {"nan", makeClip(1, 44100, {0.0f, std::numeric_limits<float>::quiet_NaN()})},
      {"infinity", makeClip(1, 44100, {std::numeric_limits<float>::infinity()})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_THROW(encodeWav(c.clip), std::invalid_argument);
  }
}

TEST(WavFile, WritesTheEncodedBytesAndReportsFailure) {
  const Clip clip = makeClip(2, 44100, {0.25f, -0.25f, 0.75f, -0.75f});
  const std::filesystem::path path = std::filesystem::path(testing::TempDir()) / "mp_synth_wav_test.wav";
  writeWav(path, clip);
  EXPECT_EQ(test::readFile(path), encodeWav(clip));
  std::filesystem::remove(path);

  // The parent directory does not exist, so the file cannot be opened; writeWav must report that
  // by throwing and not create the directory.
  EXPECT_THROW(writeWav(std::filesystem::path(testing::TempDir()) / "no_such_dir" / "x.wav", clip), std::runtime_error);
}

}  // namespace
}  // namespace mp::synth
