// Audio clips: WAV files written here and read back (formats, chunks, errors), Ogg Vorbis length, lookup.
#include "TestWorld.h"

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace mp {
namespace {

using Bytes = std::vector<uint8_t>;

// Lowest layer of the byte builders: PutChunk and Riff stack on it to make whole WAV files in
// memory. It writes the low byte first, as RIFF and Ogg expect, whatever the byte order of the
// machine: 0xFFFE becomes FE FF.
void Put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
// Low byte first as well: 44100 (0xAC44) becomes 44 AC 00 00.
void Put32(Bytes& b, uint32_t v) {
    for (int s = 0; s < 32; s += 8) b.push_back(static_cast<uint8_t>(v >> s));
}
// Reads exactly four characters, so a shorter name must be padded by the caller, as in "fmt " with
// its space.
void PutTag(Bytes& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(tag[i]));
}
void PutChunk(Bytes& b, const char* tag, const Bytes& body) {
    PutTag(b, tag);
    // The size leaves out the pad byte added below. A 3-byte body is stored with size 3 yet takes
    // 12 bytes in all, and a reader has to skip the pad to find the next chunk.
    Put32(b, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1) b.push_back(0);
}

// Builds the 16-byte body of a format chunk. Byte rate and block size are derived: 2 channels of
// 32 bits at 44100 give a block of 8 bytes and 352800 bytes a second. The block size sits at bytes
// 12 and 13.
Bytes Format(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits) {
    Bytes f;
    Put16(f, format);
    Put16(f, channels);
    Put32(f, rate);
    Put32(f, rate * channels * bits / 8);
    Put16(f, static_cast<uint16_t>(channels * bits / 8));
    Put16(f, bits);
    return f;
}

// Keeps the chunks in the order given and adds none, so a test can leave one out or put others in
// between.
Bytes Riff(const std::vector<std::pair<const char*, Bytes>>& chunks) {
    Bytes body;
    PutTag(body, "WAVE");
    for (const auto& [tag, data] : chunks) PutChunk(body, tag, data);
    Bytes out;
    PutTag(out, "RIFF");
    // Counts the WAVE tag and the chunks, but not the 8 bytes of the RIFF tag and this size.
    Put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes Pcm16(const std::vector<int16_t>& samples) {
    Bytes d;
    // The cast keeps the bit pattern of negative samples: -32768 is written as 00 80.
    for (int16_t s : samples) Put16(d, static_cast<uint16_t>(s));
    return d;
}

void WriteFile(const std::filesystem::path& file, const Bytes& bytes) {
    // An ofstream does not create directories, so this has to come first. The stream below is a
    // temporary, so the file is closed before the function returns.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Samples scale by 32768, so 16384 reads as 0.5 and -32768 as -1. The largest value, 32767, gives
// just under 1, hence the tolerance there. 4000 frames at 8000 Hz last 0.5 s.
TEST(WavTest, SixteenBitMonoFromAFileWrittenHere) {
    test::TempDir root;
    std::vector<int16_t> samples(4000, 0);
    samples[0] = 16384;
    samples[1] = -32768;
    samples[3999] = 32767;
    WriteFile(root.Path() / "Audios/Sounds/gold.wav", Riff({{"fmt ", Format(1, 1, 8000, 16)}, {"data", Pcm16(samples)}}));
    test::TestWorld tw(root.Path());
    auto clip = LoadAsset<AudioClip>("Audios/Sounds/gold");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->path, "Audios/Sounds/gold");
    EXPECT_EQ(clip->name, "gold");
    EXPECT_EQ(clip->encoding, AudioEncoding::Pcm16);
    EXPECT_EQ(clip->channels, 1);
    EXPECT_EQ(clip->sampleRate, 8000);
    EXPECT_EQ(clip->bitsPerSample, 16);
    EXPECT_EQ(clip->frames, 4000u);
    EXPECT_DOUBLE_EQ(clip->length, 0.5);
    EXPECT_EQ(clip->file, root.Path() / "Audios/Sounds/gold.wav");
    EXPECT_FLOAT_EQ(clip->Sample(0, 0), 0.5f);
    EXPECT_FLOAT_EQ(clip->Sample(1, 0), -1);
    EXPECT_NEAR(clip->Sample(3999, 0), 1, 1e-4f);
    EXPECT_EQ(clip->Sample(4000, 0), 0) << "past the end";
    EXPECT_EQ(clip->Sample(0, 1), 0) << "no second channel";
}

TEST(WavTest, MissingClipPathsGiveNothing) {
    test::TempDir root;
    test::TestWorld tw(root.Path());
    EXPECT_FALSE(LoadAsset<AudioClip>("Audios/Sounds/gold"));
    EXPECT_FALSE(LoadAsset<AudioClip>("Audios/Sounds/../Musics/bgm"));
}

TEST(WavTest, FloatStereoAndExtensibleFormatsWithOtherChunksAround) {
    Bytes floats;
    for (float f : {0.25f, -0.75f, 1.0f, 0.0f, -0.5f, 0.5f}) {
        uint32_t bits;
        // Copies the bits of the float; a cast would convert its value instead.
        std::memcpy(&bits, &f, 4);
        Put32(floats, bits);
    }
    Bytes odd = {'a', 'b', 'c'};  // an odd-sized chunk carries a pad byte
    std::string error;
    // The LIST and fact chunks must be stepped over, pad byte included. The data is 24 bytes in
    // blocks of 8, so 3 frames, with left and right samples interleaved.
    auto clip = AudioClip::ParseWav(Riff({{"LIST", odd}, {"fmt ", Format(3, 2, 44100, 32)}, {"fact", Bytes(4, 0)}, {"data", floats}}),
                                    "Audios/Musics/bgm", error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->encoding, AudioEncoding::Float32);
    EXPECT_EQ(clip->channels, 2);
    EXPECT_EQ(clip->frames, 3u);
    EXPECT_DOUBLE_EQ(clip->length, 3.0 / 44100);
    EXPECT_FLOAT_EQ(clip->Sample(0, 1), -0.75f);
    EXPECT_FLOAT_EQ(clip->Sample(2, 0), -0.5f);

    // 0xFFFE marks the extensible format, whose real code is in the sub-format. The 22 is the
    // length of what follows it: 2 valid bits, 4 channel mask and 16 GUID bytes.
    Bytes ext = Format(0xFFFE, 1, 22050, 16);
    Put16(ext, 22);
    Put16(ext, 16);
    Put32(ext, 4);
    Put16(ext, 1);  // the sub-format GUID starts with the PCM code
    ext.insert(ext.end(), 14, 0);
    auto wide = AudioClip::ParseWav(Riff({{"fmt ", ext}, {"data", Pcm16({100, 200, 300})}}), "Audios/Sounds/x", error);
    ASSERT_TRUE(wide) << error;
    EXPECT_EQ(wide->encoding, AudioEncoding::Pcm16);
    EXPECT_EQ(wide->frames, 3u);
}

// 8-bit samples are unsigned around 128, so byte 0 reads as -1. 24-bit ones are signed with the
// low byte first: 00 00 80 is -1 and 00 00 40 is 0.5.
TEST(WavTest, EightAndTwentyFourBitSamples) {
    std::string error;
    auto eight = AudioClip::ParseWav(Riff({{"fmt ", Format(1, 1, 1000, 8)}, {"data", Bytes{128, 0, 255}}}), "a", error);
    ASSERT_TRUE(eight) << error;
    EXPECT_FLOAT_EQ(eight->Sample(0, 0), 0);
    EXPECT_FLOAT_EQ(eight->Sample(1, 0), -1);
    auto deep = AudioClip::ParseWav(Riff({{"fmt ", Format(1, 1, 1000, 24)}, {"data", Bytes{0, 0, 0x80, 0, 0, 0x40}}}), "b", error);
    ASSERT_TRUE(deep) << error;
    EXPECT_EQ(deep->frames, 2u);
    EXPECT_FLOAT_EQ(deep->Sample(0, 0), -1);
    EXPECT_FLOAT_EQ(deep->Sample(1, 0), 0.5f);
}

TEST(WavTest, BrokenFilesAreRejectedWithTheReason) {
    Bytes truncated = Riff({{"fmt ", Format(1, 1, 8000, 16)}, {"data", Pcm16({1, 2, 3, 4})}});
    // Leaves 5 of the 8 data bytes, while the chunk still states 8.
    truncated.resize(truncated.size() - 3);
    Bytes badAlign = Format(1, 2, 8000, 16);
    // Two 16-bit channels need a block of 4, so 3 contradicts the rest of the header.
    badAlign[12] = 3;
    const struct {
        Bytes bytes;
        const char* reason;
    } cases[] = {
        {Bytes{'R', 'I', 'F', 'F'}, "not a RIFF WAVE"},
        {Riff({{"data", Pcm16({1})}}), "no format chunk"},
        {Riff({{"fmt ", Format(1, 1, 8000, 16)}}), "no data chunk"},
        {truncated, "runs past the end"},
        {Riff({{"fmt ", Format(2, 1, 8000, 4)}, {"data", Pcm16({1})}}), "unsupported sample format 2"},
        {Riff({{"fmt ", Format(3, 1, 8000, 16)}, {"data", Pcm16({1})}}), "unsupported sample format 3 with 16 bits"},
        {Riff({{"fmt ", Format(1, 0, 8000, 16)}, {"data", Pcm16({1})}}), "no channels"},
        {Riff({{"fmt ", badAlign}, {"data", Pcm16({1, 2})}}), "block size"},
        {Riff({{"fmt ", Bytes(10, 0)}, {"data", Pcm16({1})}}), "too short"},
    };
    for (const auto& c : cases) {
        // Fresh for each case, so a reason left by the previous one cannot satisfy the search.
        std::string error;
        EXPECT_FALSE(AudioClip::ParseWav(c.bytes, "x", error)) << c.reason;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(WavTest, ABrokenFileLoadsAsNothingAndIsLoggedOnce) {
    test::TempDir root;
    WriteFile(root.Path() / "Audios/Sounds/bad.wav", Bytes{'n', 'o', 'p', 'e'});
    test::TestWorld tw(root.Path());
    // Must exist before the first load, or the one message would go unseen.
    LogCapture log;
    EXPECT_FALSE(LoadAsset<AudioClip>("Audios/Sounds/bad"));
    EXPECT_FALSE(LoadAsset<AudioClip>("Audios/Sounds/bad"));
    EXPECT_EQ(log.Count(LogLevel::Error), 1) << "players ask on every play; one message is enough";
}

// An Ogg page: header, segment table, payload (CRC left zero: only the layout is read).
Bytes OggPage(uint64_t granule, uint32_t serial, const Bytes& payload) {
    Bytes p;
    PutTag(p, "OggS");
    p.push_back(0);
    p.push_back(0);
    Put32(p, static_cast<uint32_t>(granule));
    Put32(p, static_cast<uint32_t>(granule >> 32));
    Put32(p, serial);
    Put32(p, 0);
    Put32(p, 0);
    // One segment, whose length is the single byte after it. Payloads must stay under 255 bytes,
    // because 255 means that the packet goes on in another segment.
    p.push_back(1);
    p.push_back(static_cast<uint8_t>(payload.size()));
    p.insert(p.end(), payload.begin(), payload.end());
    return p;
}

TEST(OggTest, LengthComesFromTheLastGranulePosition) {
    Bytes ident = {1, 'v', 'o', 'r', 'b', 'i', 's'};
    Put32(ident, 0);
    ident.push_back(2);
    Put32(ident, 22050);
    ident.insert(ident.end(), 14, 0);
    Bytes file = OggPage(0, 7, ident);
    for (uint64_t g : {22050ull, 44100ull, 55125ull}) {
        const Bytes page = OggPage(g, 7, Bytes(20, 0x55));
        file.insert(file.end(), page.begin(), page.end());
    }
    // The last page of the file has the highest position but another serial number. Counting it
    // would give about 45 s.
    const Bytes otherStream = OggPage(999999, 8, Bytes(5, 0));
    file.insert(file.end(), otherStream.begin(), otherStream.end());
    std::string error;
    auto clip = AudioClip::ParseOggVorbis(file, "Audios/Musics/bgm", error);
    ASSERT_TRUE(clip) << error;
    EXPECT_EQ(clip->encoding, AudioEncoding::Vorbis);
    EXPECT_EQ(clip->channels, 2);
    EXPECT_EQ(clip->sampleRate, 22050);
    EXPECT_EQ(clip->frames, 55125u);
    EXPECT_DOUBLE_EQ(clip->length, 2.5);
    // Parsing fills in the length but leaves the sample buffer empty.
    EXPECT_TRUE(clip->data.empty());
    EXPECT_FALSE(AudioClip::ParseOggVorbis(Bytes(40, 0), "x", error));
    EXPECT_NE(error.find("not an Ogg"), std::string::npos);
}

} // namespace
} // namespace mp
