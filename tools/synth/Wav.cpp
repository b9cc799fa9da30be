// Encodes clips as 16-bit PCM WAV files.
#include "Wav.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <string>

namespace mp::synth {

namespace {

// Builds the whole file in memory, little-endian, before touching the disk. encodeWav checks the
// clip, then appends a 44-byte header and the samples; writeWav calls it before opening the
// target, so a rejected clip leaves an existing file as it was. Bad clips throw
// std::invalid_argument and file errors std::runtime_error.
void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFF));
}

// The array type admits only four-character literals, and their terminating zero is not copied.
void putTag(std::vector<std::uint8_t>& out, const char (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

std::vector<std::uint8_t> encodeWav(const Clip& clip) {
  if (clip.channels < 1 || clip.channels > 2) throw std::invalid_argument("wav: channels must be 1 or 2");
  if (clip.sampleRate <= 0) throw std::invalid_argument("wav: sample rate must be positive");
  if (clip.samples.size() % static_cast<std::size_t>(clip.channels) != 0) {
    throw std::invalid_argument("wav: sample count is not a whole number of frames");
  }
  const std::uint64_t dataBytes = clip.samples.size() * 2;
  // The RIFF size field is 32 bits wide and must hold the data plus 36 header bytes.
  if (dataBytes + 36 > std::numeric_limits<std::uint32_t>::max()) throw std::invalid_argument("wav: clip too long");

  const auto channels = static_cast<std::uint16_t>(clip.channels);
  const auto rate = static_cast<std::uint32_t>(clip.sampleRate);
  std::vector<std::uint8_t> out;
  out.reserve(44 + dataBytes);
  putTag(out, "RIFF");
  // Counts everything after this field: 44 header bytes less the 8 written once it is in place.
  put32(out, static_cast<std::uint32_t>(36 + dataBytes));
  putTag(out, "WAVE");
  putTag(out, "fmt ");
  put32(out, 16);
  put16(out, 1);  // integer PCM
  put16(out, channels);
  put32(out, rate);
  // Bytes per second: 44100 Hz stereo gives 44100 * 2 * 2 = 176400.
  put32(out, rate * channels * 2);
  put16(out, static_cast<std::uint16_t>(channels * 2));
  put16(out, 16);
  putTag(out, "data");
  put32(out, static_cast<std::uint32_t>(dataBytes));
  for (float s : clip.samples) {
    // A non-finite sample is a synthesis fault: fail the build rather than write noise.
    if (!std::isfinite(s)) throw std::invalid_argument("wav: non-finite sample");
    const float clamped = std::clamp(s, -1.0f, 1.0f);
    // Scaling by 32767 on both sides keeps +1 within int16_t; -1 becomes -32767.
    const auto value = static_cast<std::int16_t>(std::lround(clamped * 32767.0f));
    put16(out, static_cast<std::uint16_t>(value));
  }
  return out;
}

void writeWav(const std::filesystem::path& path, const Clip& clip) {
  const std::vector<std::uint8_t> bytes = encodeWav(clip);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) throw std::runtime_error("wav: cannot open " + path.string());
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("wav: cannot write " + path.string());
}

}  // namespace mp::synth
