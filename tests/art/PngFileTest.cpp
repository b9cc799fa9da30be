// The PNG reader itself must reject damaged files, or the art checks above could pass on garbage.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "art/PngFile.h"

namespace mp::arttest {
namespace {

// Damages real asset files in memory, one way per case, and expects decodePng to refuse each
// result. Every case first decodes the untouched bytes, so a later refusal is due to the damage
// alone.
const std::filesystem::path kAssets = MP_ASSET_DIR;

// label serves as the test's name suffix, so it must be unique and use only letters, digits and
// underscores. damage edits a copy in memory and leaves the asset alone.
struct DamageCase {
  const char* label;
  const char* file;  // a sprite (RGBA, made by the rasteriser) or a texture (RGB, made by our generator)
  std::function<void(std::vector<std::uint8_t>&)> damage;
};

// Returns the offset of the chunk's length field, so its data begins 8 bytes later. 0 means not
// found, as real chunks start at 8 or later.
std::size_t findChunk(const std::vector<std::uint8_t>& bytes, const char* type) {
  for (std::size_t pos = 8; pos + 8 <= bytes.size();) {
    const std::uint32_t len = (bytes[pos] << 24) | (bytes[pos + 1] << 16) | (bytes[pos + 2] << 8) | bytes[pos + 3];
    if (std::string(bytes.begin() + pos + 4, bytes.begin() + pos + 8) == type) return pos;
    pos += 12 + len;
  }
  return 0;
}

// "no_end" cuts exactly at a chunk boundary, so the remaining chunks stay valid and only the
// missing IEND gives it away.
const DamageCase kDamage[] = {
    {"signature", "UI/Faces/face_3.png", [](auto& b) { b[1] = 'Q'; }},
    {"truncated", "UI/Faces/face_3.png", [](auto& b) { b.resize(b.size() / 2); }},
    {"header_crc", "UI/Faces/face_3.png", [](auto& b) { b[17] ^= 0x01; }},
    {"data_byte", "UI/Faces/face_3.png", [](auto& b) { b[findChunk(b, "IDAT") + 40] ^= 0x10; }},
    {"no_end", "UI/Faces/face_3.png", [](auto& b) { b.resize(findChunk(b, "IEND")); }},
    {"texture_data_byte", "Skins/clothes_2.png", [](auto& b) { b[findChunk(b, "IDAT") + 60] ^= 0x04; }},
    {"texture_truncated", "Skins/clothes_2.png", [](auto& b) { b.resize(b.size() - 30); }},
};

class DamagedPng : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedPng, IsRejectedWhileTheIntactFileDecodes) {
  auto bytes = readFileBytes(kAssets / GetParam().file);
  ASSERT_FALSE(bytes.empty()) << GetParam().file << " is missing";
  PngImage image;
  std::string error;
  // Fatal on purpose: if the intact file failed, the rejection below would prove nothing.
  ASSERT_TRUE(decodePng(bytes, image, error)) << "intact " << GetParam().file << ": " << error;
  GetParam().damage(bytes);
  PngImage broken;
  EXPECT_FALSE(decodePng(bytes, broken, error)) << GetParam().label << " damage went unnoticed";
}

INSTANTIATE_TEST_SUITE_P(Art, DamagedPng, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace mp::arttest
