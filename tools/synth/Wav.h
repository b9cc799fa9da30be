// Encodes clips as 16-bit PCM WAV files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "Clip.h"

namespace mp::synth {

// Whole file in memory: RIFF header, fmt chunk and data chunk. Samples beyond full scale are clamped.
// Throws std::invalid_argument for a clip whose shape cannot be written or that holds a non-finite sample.
std::vector<std::uint8_t> encodeWav(const Clip& clip);
// Writes the file; throws std::runtime_error when it cannot be written.
void writeWav(const std::filesystem::path& path, const Clip& clip);

}  // namespace mp::synth
