// Test helpers: a WAV reader written apart from the encoder, and small measurements of level, spectrum and pitch.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <span>
#include <string>
#include <vector>

namespace mp::synth::test {

// Decodes 16-bit WAV bytes into float samples and measures their level, spectrum and pitch.
// Samples from parseWav are interleaved, so stereo goes through channel first, then slice, and the
// resulting span feeds the measurements. Those count time and frequency at kRate, whatever rate
// the parsed header gives. The spans borrow their memory, so the vector behind them must outlive
// them. No function keeps state between calls.
inline constexpr double kRate = 44100.0;

// On failure the fields read so far stay filled in, so test error before relying on the rest.
struct ParsedWav {
  std::string error;  // empty when the file is well formed
  std::uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
  std::uint32_t rate = 0, byteRate = 0;
  std::vector<std::int16_t> raw;
  std::vector<float> samples;  // raw / 32768, interleaved
};

// Starts at the highest byte, so 0x34 0x12 gives 0x1234. The caller must have checked that the
// bytes exist, and at most four fit the result.
inline std::uint32_t le(const std::uint8_t* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// Walks the RIFF chunks, checking every size against the file it sits in.
inline ParsedWav parseWav(const std::vector<std::uint8_t>& bytes) {
  ParsedWav wav;
  auto fail = [&](const char* why) {
    wav.error = why;
    return wav;
  };
  // The length test comes first, so short-circuiting keeps memcmp inside the buffer.
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    return fail("not a RIFF/WAVE file");
  }
  // The RIFF size leaves out its own 8-byte header: a 48-byte file must say 40.
  if (le(bytes.data() + 4, 4) != bytes.size() - 8) return fail("RIFF size does not match the file");
  bool haveFmt = false, haveData = false;
  std::size_t pos = 12;
  while (pos + 8 <= bytes.size()) {
    const std::uint8_t* chunk = bytes.data() + pos;
    const std::size_t size = le(chunk + 4, 4);
    if (pos + 8 + size > bytes.size()) return fail("chunk runs past the end");
    const std::uint8_t* body = chunk + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16) return fail("fmt chunk too short");
      wav.format = static_cast<std::uint16_t>(le(body, 2));
      wav.channels = static_cast<std::uint16_t>(le(body + 2, 2));
      wav.rate = le(body + 4, 4);
      wav.byteRate = le(body + 8, 4);
      wav.blockAlign = static_cast<std::uint16_t>(le(body + 12, 2));
      wav.bits = static_cast<std::uint16_t>(le(body + 14, 2));
      haveFmt = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // The sample width comes from fmt, so fmt has to precede data. Format tag, channel count and
      // rate are only recorded; checking them is left to the caller.
      if (!haveFmt) return fail("data before fmt");
      if (wav.bits != 16) return fail("not 16-bit");
      if (size % 2 != 0) return fail("odd data size");
      for (std::size_t i = 0; i < size; i += 2) {
        const auto v = static_cast<std::int16_t>(static_cast<std::uint16_t>(le(body + i, 2)));
        wav.raw.push_back(v);
        wav.samples.push_back(static_cast<float>(v) / 32768.0f);
      }
      haveData = true;
    }
    // Chunk bodies are padded to even length: a 5-byte body advances pos by 8 + 5 + 1 = 14. If the
    // final pad byte is absent, pos ends beyond the file and the equality check below fails.
    pos += 8 + size + (size & 1);
  }
  if (pos != bytes.size()) return fail("trailing bytes after the last chunk");
  if (!haveFmt || !haveData) return fail("missing fmt or data chunk");
  return wav;
}

// A file that cannot be opened yields an empty vector rather than an error.
inline std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Seconds become sample indices by truncation, so 0.25 s is index 11025. Ranges reaching past the
// end come back shortened or empty. Only from is floored at zero; to must not be negative.
inline std::span<const float> slice(const std::vector<float>& x, double from, double to) {
  const auto a = std::min(x.size(), static_cast<std::size_t>(std::max(0.0, from) * kRate));
  const auto b = std::clamp(static_cast<std::size_t>(to * kRate), a, x.size());
  return std::span<const float>(x).subspan(a, b - a);
}

inline double rms(std::span<const float> x) {
  if (x.empty()) return 0.0;
  double sum = 0.0;
  for (float s : x) sum += static_cast<double>(s) * s;
  return std::sqrt(sum / static_cast<double>(x.size()));
}

inline double peak(std::span<const float> x) {
  double p = 0.0;
  for (float s : x) p = std::max(p, static_cast<double>(std::abs(s)));
  return p;
}

// Needs channels above zero and which below channels: {L0, R0, L1, R1} with 2 and 1 gives {R0,
// R1}.
inline std::vector<float> channel(const std::vector<float>& interleaved, int channels, int which) {
  std::vector<float> out;
  for (std::size_t i = static_cast<std::size_t>(which); i < interleaved.size(); i += static_cast<std::size_t>(channels)) {
    out.push_back(interleaved[i]);
  }
  return out;
}

// RMS in consecutive frames of the given length.
inline std::vector<double> rmsEnvelope(std::span<const float> x, double frameSeconds) {
  // The frame must come to at least one sample, or the loop below would never advance. An
  // incomplete last frame is dropped: 1000 samples in 441-sample frames give two values.
  const auto frame = static_cast<std::size_t>(frameSeconds * kRate);
  std::vector<double> env;
  for (std::size_t at = 0; at + frame <= x.size(); at += frame) env.push_back(rms(x.subspan(at, frame)));
  return env;
}

// Magnitudes of the Hann-windowed signal, zero padded to n (a power of two); bin k is k * rate / n Hz.
inline std::vector<double> spectrum(std::span<const float> x, std::size_t n) {
  std::vector<std::complex<double>> a(n);
  const std::size_t len = std::min(n, x.size());
  for (std::size_t i = 0; i < len; ++i) {
    // The window spans the real samples, not n, so the signal has faded out where the zero padding
    // begins.
    const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(len));
    a[i] = x[i] * w;
  }
  // Reorders the input by bit-reversed index; j counts up with its carry running from the top bit
  // down. For n = 8, i = 1, 2, 3 gives j = 4, 2, 6. Swapping only when i < j keeps a pair from
  // being swapped back.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  // Each pass merges neighbouring transforms of len2 / 2 points into one of len2, in place; u and
  // v are copies because both slots are overwritten.
  for (std::size_t len2 = 2; len2 <= n; len2 <<= 1) {
    const std::complex<double> w = std::polar(1.0, -2.0 * std::numbers::pi / static_cast<double>(len2));
    for (std::size_t i = 0; i < n; i += len2) {
      std::complex<double> wk = 1.0;
      for (std::size_t k = 0; k < len2 / 2; ++k, wk *= w) {
        const auto u = a[i + k], v = a[i + k + len2 / 2] * wk;
        a[i + k] = u + v;
        a[i + k + len2 / 2] = u - v;
      }
    }
  }
  // For real input the upper half mirrors the lower, so it is dropped. Magnitudes are not scaled
  // by length; compare them only as ratios.
  std::vector<double> mag(n / 2);
  for (std::size_t k = 0; k < n / 2; ++k) mag[k] = std::abs(a[k]);
  return mag;
}

// Power-weighted mean frequency over the whole signal.
inline double spectralCentroid(std::span<const float> x) {
  constexpr std::size_t n = 2048;
  double weighted = 0.0, total = 0.0;
  // Frames overlap by half, and the last may be zero padded. A signal under 1024 samples gets no
  // frame and returns 0.
  for (std::size_t at = 0; at + n / 2 <= x.size(); at += n / 2) {
    const auto mag = spectrum(x.subspan(at, std::min(n, x.size() - at)), n);
    for (std::size_t k = 1; k < mag.size(); ++k) {
      const double power = mag[k] * mag[k];
      weighted += power * static_cast<double>(k) * kRate / n;
      total += power;
    }
  }
  return total > 0.0 ? weighted / total : 0.0;
}

// Frequency of the strongest spectral peak between lo and hi Hz.
inline double dominantHz(std::span<const float> x, double lo, double hi) {
  // Bins are about 1.35 Hz apart, and only the first 32768 samples (0.74 s) count. Keep hi below
  // kRate / 2, where the magnitudes end.
  constexpr std::size_t n = 1 << 15;
  const auto mag = spectrum(x, n);
  std::size_t best = 0;
  for (auto k = static_cast<std::size_t>(lo * n / kRate); k <= static_cast<std::size_t>(hi * n / kRate); ++k) {
    if (mag[k] > mag[best]) best = k;
  }
  return static_cast<double>(best) * kRate / n;
}

// Fundamental by the cumulative-mean-normalised difference method; 0 when nothing periodic is found.
inline double pitchHz(std::span<const float> x, double minHz, double maxHz) {
  const auto minLag = static_cast<std::size_t>(kRate / maxHz);
  const auto maxLag = static_cast<std::size_t>(kRate / minHz) + 1;
  // Guarantees width >= maxLag and keeps x[i + lag] in range. Every lag then sums the same number
  // of terms, so the sums are comparable.
  if (x.size() < 2 * maxLag) return 0.0;
  const std::size_t width = x.size() - maxLag;
  std::vector<double> d(maxLag + 1, 0.0);
  for (std::size_t lag = 1; lag <= maxLag; ++lag) {
    for (std::size_t i = 0; i < width; ++i) {
      const double diff = static_cast<double>(x[i]) - x[i + lag];
      d[lag] += diff * diff;
    }
  }
  double running = 0.0;
  std::vector<double> norm(maxLag + 1, 1.0);
  for (std::size_t lag = 1; lag <= maxLag; ++lag) {
    running += d[lag];
    // Divides by the mean difference over lags so far: values near 0 mark a period. Silence stays
    // at 1 and so never matches.
    norm[lag] = running > 0.0 ? d[lag] * static_cast<double>(lag) / running : 1.0;
  }
  // Takes the first dip below 0.2, not the deepest, because multiples of the period dip too and
  // would read octaves low. The bounds keep both neighbours of lag inside the table.
  for (std::size_t lag = std::max<std::size_t>(minLag, 2); lag < maxLag; ++lag) {
    if (norm[lag] < 0.2) {
      while (lag + 1 < maxLag && norm[lag + 1] < norm[lag]) ++lag;
      // Parabolic refinement between neighbouring lags.
      const double a = norm[lag - 1], b = norm[lag], c = norm[lag + 1];
      const double denom = a - 2.0 * b + c;
      // Vertex of the parabola through three points: a = 0.3, b = 0.1, c = 0.2 gives 0.05 / 0.3 =
      // 0.167, so lag 100 becomes 100.167, or 440.3 Hz.
      const double shift = denom != 0.0 ? 0.5 * (a - c) / denom : 0.0;
      return kRate / (static_cast<double>(lag) + shift);
    }
  }
  return 0.0;
}

}  // namespace mp::synth::test
