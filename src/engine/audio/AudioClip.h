// Sound clips: the asset kind "audio clip" read from WAV files (PCM or float) or Ogg Vorbis headers.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace mp {

enum class AudioEncoding {
    Pcm8,     // unsigned bytes
    Pcm16,    // signed little-endian
    Pcm24,
    Pcm32,
    Float32,  // IEEE little-endian
    Vorbis,   // compressed: length and format from the headers, no samples decoded here
};

struct AudioClip {
    static constexpr const char* kKind = "audio clip";
    // WAV first: the build makes WAV; Ogg Vorbis files are recognised for their length.
    static const std::vector<std::string>& Extensions();
    static std::shared_ptr<AudioClip> LoadFromFile(const std::filesystem::path& file, const std::string& path);
    // Parsers of whole files in memory; null with `error` set when the bytes are not a clip they can read.
    static std::shared_ptr<AudioClip> ParseWav(const std::vector<uint8_t>& bytes, const std::string& path, std::string& error);
    static std::shared_ptr<AudioClip> ParseOggVorbis(const std::vector<uint8_t>& bytes, const std::string& path,
                                                     std::string& error);

    std::string path;             // asset path ("Audios/Sounds/gold")
    std::string name;             // last path component ("gold")
    std::filesystem::path file;   // where it was read from, for backends that stream from disk
    AudioEncoding encoding = AudioEncoding::Pcm16;
    int channels = 0;
    int sampleRate = 0;           // frames per second
    int bitsPerSample = 0;
    uint64_t frames = 0;          // samples per channel
    double length = 0;            // seconds: frames / sampleRate
    std::vector<uint8_t> data;    // interleaved PCM exactly as stored (empty for Vorbis)

    // One sample as -1..1; 0 past the end or for compressed clips.
    float Sample(uint64_t frame, int channel) const;
};

} // namespace mp
