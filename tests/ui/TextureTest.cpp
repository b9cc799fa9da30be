// Sprites and textures: pixel size from the PNG header, loading by path, and files that are not PNGs.
#include "TestWorld.h"

#include "engine/assets/AssetDatabase.h"
#include "engine/render/Texture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace mp;

namespace {

// The first bytes of a PNG: signature, then the IHDR chunk with the size (the rest is not read).
std::string PngHeader(uint32_t width, uint32_t height) {
    std::string bytes("\x89PNG\r\n\x1a\n", 8);
    // The explicit length of 4 keeps the leading zero bytes; a plain literal would end at the
    // first of them. 0x0d is 13: four bytes each of width and height, then the five single-byte
    // fields added last.
    bytes += std::string("\0\0\0\x0d", 4) + "IHDR";
    // Both numbers go in with the high byte first, as PNG stores them: 96 becomes 00 00 00 60.
    // Width lands at offset 16 and height at offset 20.
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((v >> shift) & 0xFF);
    bytes += std::string("\x08\x06\0\0\0", 5) + std::string(4, '\0');
    return bytes;
}

class TextureTest : public ::testing::Test {
protected:
    TextureTest() { AssetDatabase::Get().AddOverlay(dir.Path()); }
    void Write(const std::string& relative, const std::string& bytes) {
        const auto file = dir.Path() / relative;
        std::filesystem::create_directories(file.parent_path());
        // Binary mode keeps the \r\n of the signature as it is on every platform. The stream is a
        // temporary, so the file is closed before the next load reads it.
        std::ofstream(file, std::ios::binary) << bytes;
    }
    test::TestWorld tw;
    test::TempDir dir;
};

TEST_F(TextureTest, ASpriteKnowsItsPathFileAndPixelSize) {
    Write("UI/Shop_Gold.png", PngHeader(96, 40));
    const auto sprite = LoadAsset<Sprite>("UI/Shop_Gold");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->path, "UI/Shop_Gold");
    EXPECT_EQ(sprite->file, dir.Path() / "UI/Shop_Gold.png");
    EXPECT_EQ(sprite->width, 96);
    EXPECT_EQ(sprite->height, 40);
    const auto texture = LoadAsset<Texture>("UI/Shop_Gold");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width, 96);
    EXPECT_EQ(texture->height, 40);
    // Loaded once, then from the cache.
    const int reads = AssetDatabase::Get().DiskReads();
    // The count is taken after both loads above, so this one must return the very same sprite
    // without another read.
    EXPECT_EQ(LoadAsset<Sprite>("UI/Shop_Gold"), sprite);
    EXPECT_EQ(AssetDatabase::Get().DiskReads(), reads);
}

TEST_F(TextureTest, FilesThatAreNotPngsGiveNone) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string wrongChunk = PngHeader(10, 10);
    // Offset 12 is the chunk type: 8 bytes of signature and 4 of chunk length come before it.
    wrongChunk.replace(12, 4, "IDAT");
    // Twenty bytes hold the signature, the chunk head and the width but no height. 0x80000000 is
    // one more than a 32-bit int can hold, and the size is handed back in ints.
    const Case cases[] = {
        {"text", "just some text, long enough to be read"},
        {"truncated", PngHeader(10, 10).substr(0, 20)},
        {"first chunk not IHDR", wrongChunk},
        {"zero width", PngHeader(0, 10)},
        {"absurd height", PngHeader(10, 0x80000000u)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The index in the array gives each case its own path, so no result kept for an earlier
        // file can answer for it. This needs `c` to be a reference into `cases`, not a copy.
        const std::string path = std::string("UI/Bad_") + std::to_string(&c - cases);
        Write(path + ".png", c.bytes);
        int w = -1, h = -1;
        EXPECT_FALSE(ReadPngSize(dir.Path() / (path + ".png"), w, h));
        // A failed read leaves the caller's width alone, even in the last case, where the width of
        // 10 is fine and only the height is refused.
        EXPECT_EQ(w, -1);
        EXPECT_EQ(LoadAsset<Sprite>(path), nullptr);
    }
    EXPECT_EQ(LoadAsset<Sprite>("UI/Missing"), nullptr);
}

} // namespace
