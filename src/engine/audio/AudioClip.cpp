// WAV chunk parsing, Ogg Vorbis length from the first and last pages, and the audio clip asset kind.
#include "engine/audio/AudioClip.h"

#include "engine/core/Log.h"

#include <cstring>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>

namespace mp {

namespace {

// Reads WAV and Ogg Vorbis files into audio clips. ParseWav copies the samples, which Sample then
// decodes one at a time, while ParseOggVorbis takes only channels, rate and length and leaves the
// sample data empty. LoadFromFile reads the whole file, picks a parser by extension and logs a
// parse failure once per file; the parsers themselves only return null and fill in the error text.
// Numbers are put together byte by byte, so neither the machine's byte order nor alignment
// matters, but bounds must be checked before each read.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }
uint64_t Le64(const uint8_t* p) { return uint64_t(Le32(p)) | (uint64_t(Le32(p + 4)) << 32); }

std::string NameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;

} // namespace

const std::vector<std::string>& AudioClip::Extensions() {
    static const std::vector<std::string> ext{".wav", ".ogg"};
    return ext;
}

std::shared_ptr<AudioClip> AudioClip::ParseWav(const std::vector<uint8_t>& bytes, const std::string& path, std::string& error) {
    const size_t size = bytes.size();
    const uint8_t* b = bytes.data();
    if (size < 12 || std::memcmp(b, "RIFF", 4) != 0 || std::memcmp(b + 8, "WAVE", 4) != 0) {
        error = "not a RIFF WAVE file";
        return nullptr;
    }
    bool haveFormat = false, haveData = false;
    uint16_t format = 0, channels = 0, blockAlign = 0, bits = 0;
    uint32_t rate = 0;
    size_t dataStart = 0, dataSize = 0;
    // Chunks in any order; unknown ones (lists, cues, facts) are skipped. Odd sizes carry a pad byte.
    size_t pos = 12;
    // A chunk header takes eight bytes; a shorter tail at the end of the file ends the loop
    // quietly.
    while (pos + 8 <= size) {
        const uint8_t* id = b + pos;
        const uint32_t len = Le32(b + pos + 4);
        const size_t body = pos + 8;
        // Written as a subtraction because `body + len` could overflow where size_t has 32 bits.
        // The loop condition keeps `size - body` from going below zero.
        if (len > size - body) {
            error = std::string("the \"") + std::string(reinterpret_cast<const char*>(id), 4) + "\" chunk runs past the end of the file";
            return nullptr;
        }
        if (std::memcmp(id, "fmt ", 4) == 0) {
            if (len < 16) {
                error = "the format chunk is too short";
                return nullptr;
            }
            format = Le16(b + body);
            channels = Le16(b + body + 2);
            rate = Le32(b + body + 4);
            blockAlign = Le16(b + body + 12);
            bits = Le16(b + body + 14);
            if (format == kFormatExtensible) {
                // The real format code sits 24 bytes into the chunk, so the 16 bytes checked above
                // are not enough for this variant.
                if (len < 40) {
                    error = "the extensible format chunk is too short";
                    return nullptr;
                }
                format = Le16(b + body + 24);  // the first two bytes of the sub-format GUID are the format code
            }
            haveFormat = true;
        } else if (std::memcmp(id, "data", 4) == 0 && !haveData) {
            // The first data chunk wins; later ones are stepped over.
            dataStart = body;
            dataSize = len;
            haveData = true;
        }
        // A length of 5 moves on by 6, as the pad byte is not counted in the length.
        pos = body + len + (len & 1u);
    }
    if (!haveFormat) {
        error = "no format chunk";
        return nullptr;
    }
    if (!haveData) {
        error = "no data chunk";
        return nullptr;
    }
    auto clip = std::make_shared<AudioClip>();
    if (format == kFormatPcm && bits == 8) clip->encoding = AudioEncoding::Pcm8;
    else if (format == kFormatPcm && bits == 16) clip->encoding = AudioEncoding::Pcm16;
    else if (format == kFormatPcm && bits == 24) clip->encoding = AudioEncoding::Pcm24;
    else if (format == kFormatPcm && bits == 32) clip->encoding = AudioEncoding::Pcm32;
    else if (format == kFormatFloat && bits == 32) clip->encoding = AudioEncoding::Float32;
    else {
        error = "unsupported sample format " + std::to_string(format) + " with " + std::to_string(bits) + " bits";
        return nullptr;
    }
    if (channels == 0 || rate == 0) {
        error = "no channels or no sample rate";
        return nullptr;
    }
    // Stereo at 16 bits must give 2 * 2 = 4. Passing this test also proves the block size is not
    // zero, which the division below needs.
    if (blockAlign != channels * (bits / 8)) {
        error = "the block size does not match the channels and sample size";
        return nullptr;
    }
    clip->path = path;
    clip->name = NameOf(path);
    clip->channels = channels;
    clip->sampleRate = static_cast<int>(rate);
    clip->bitsPerSample = bits;
    // With 4-byte blocks, 1003 bytes give 250 frames, and the last 3 bytes are left out of the
    // copy as well.
    clip->frames = dataSize / blockAlign;  // a partial last frame is not a sample
    clip->length = static_cast<double>(clip->frames) / rate;
    clip->data.assign(b + dataStart, b + dataStart + clip->frames * blockAlign);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::ParseOggVorbis(const std::vector<uint8_t>& bytes, const std::string& path,
                                                     std::string& error) {
    const size_t size = bytes.size();
    const uint8_t* b = bytes.data();
    // First page: 27 header bytes, the segment table, then the identification packet.
    if (size < 27 || std::memcmp(b, "OggS", 4) != 0 || b[4] != 0) {
        error = "not an Ogg file";
        return nullptr;
    }
    const size_t segments = b[26];
    // The segment table has one byte per segment, so with a single segment the packet starts at
    // byte 28.
    const size_t packet = 27 + segments;
    // The length test comes first and also covers the channel and rate reads further down.
    if (packet + 30 > size || b[packet] != 1 || std::memcmp(b + packet + 1, "vorbis", 6) != 0) {
        error = "not an Ogg Vorbis stream";
        return nullptr;
    }
    // Ogg can interleave several streams; the serial number ties the last page to the stream that
    // was identified here.
    const uint32_t serial = Le32(b + 14);
    const int channels = b[packet + 11];
    const uint32_t rate = Le32(b + packet + 12);
    if (channels == 0 || rate == 0) {
        error = "no channels or no sample rate";
        return nullptr;
    }
    // The last page of the stream that ends a packet holds the total sample count as its granule position.
    uint64_t granule = 0;
    bool found = false;
    // Walks backwards from the last place where a 27-byte page header still fits. The decrement
    // happens in the test, so for 100 bytes `p` starts at 74 and the first position examined is
    // 73. The size check at the top keeps the start from wrapping.
    for (size_t p = size - 27 + 1; p-- > 0;) {
        if (b[p] != 'O' || std::memcmp(b + p, "OggS", 4) != 0 || b[p + 4] != 0 || Le32(b + p + 14) != serial) continue;
        const uint64_t g = Le64(b + p + 6);
        if (g == ~uint64_t(0)) continue;  // no packet ends on this page
        granule = g;
        found = true;
        break;
    }
    if (!found) {
        error = "no page with a sample count";
        return nullptr;
    }
    auto clip = std::make_shared<AudioClip>();
    clip->path = path;
    clip->name = NameOf(path);
    clip->encoding = AudioEncoding::Vorbis;
    clip->channels = channels;
    clip->sampleRate = static_cast<int>(rate);
    clip->frames = granule;
    // A count of 96000 at 48000 Hz makes 2 seconds.
    clip->length = static_cast<double>(granule) / rate;
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::LoadFromFile(const std::filesystem::path& file, const std::string& path) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return nullptr;
    // One read of the whole file: byte by byte, the music alone took a good part of the start-up.
    in.seekg(0, std::ios::end);
    // tellg() gives -1 on failure; without the clamp that would turn into an enormous allocation.
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<std::streamoff>(0, in.tellg())));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Also catches a short read. An empty file passes this point and is turned down by the parser.
    if (!in) return nullptr;
    std::string error;
    // Anything but a lower-case ".ogg" goes to the WAV parser, which rejects it if the RIFF header
    // is not there.
    auto clip = file.extension() == ".ogg" ? ParseOggVorbis(bytes, path, error) : ParseWav(bytes, path, error);
    if (!clip) {
        // Players ask for a clip on every play; a broken file is reported once.
        static std::mutex mutex;
        static std::set<std::string> reported;
        std::lock_guard<std::mutex> lock(mutex);
        // insert() reports true only for a path not seen before. The lock is needed because the
        // set is shared by every caller.
        if (reported.insert(file.string()).second) Log::Error(file.string() + ": " + error);
        return nullptr;
    }
    clip->file = file;
    return clip;
}

float AudioClip::Sample(uint64_t frame, int channel) const {
    // Out-of-range requests and clips without sample data, such as Vorbis ones, read as silence.
    if (frame >= frames || channel < 0 || channel >= channels || data.empty()) return 0;
    const size_t bytesPer = static_cast<size_t>(bitsPerSample / 8);
    // Channels are interleaved: in 16-bit stereo, frame 10 of channel 1 starts at (10 * 2 + 1) * 2
    // = 42.
    const size_t at = (static_cast<size_t>(frame) * channels + channel) * bytesPer;
    if (at + bytesPer > data.size()) return 0;
    const uint8_t* p = data.data() + at;
    switch (encoding) {
        // 8-bit samples are unsigned with 128 as silence, so 0 gives -1 and 255 about 0.99.
        case AudioEncoding::Pcm8: return (static_cast<int>(p[0]) - 128) / 128.0f;
        case AudioEncoding::Pcm16: return static_cast<int16_t>(Le16(p)) / 32768.0f;
        case AudioEncoding::Pcm24: {
            // The three bytes fill the top of the word, and the shift back down spreads the sign
            // bit: FF FF FF becomes -1, not 16777215.
            int32_t v = static_cast<int32_t>(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
            return v / 8388608.0f;
        }
        // Divided as a double, since a float cannot hold every 32-bit integer exactly.
        case AudioEncoding::Pcm32: return static_cast<float>(static_cast<int32_t>(Le32(p)) / 2147483648.0);
        case AudioEncoding::Float32: {
            const uint32_t bits = Le32(p);
            float f;
            // Copying the bits avoids the undefined behaviour of a pointer cast. The value is not
            // scaled or clamped, so it may lie outside -1 to 1.
            std::memcpy(&f, &bits, sizeof f);
            return f;
        }
        case AudioEncoding::Vorbis: break;
    }
    return 0;
}

} // namespace mp
