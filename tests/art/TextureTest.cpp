// The procedural textures: opaque power-of-two squares that tile without a visible seam.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "art/PngFile.h"

namespace mp::arttest {
namespace {

const std::filesystem::path kAssets = MP_ASSET_DIR;

struct TextureCase {
  const char* path;
  std::uint32_t size;
};

const TextureCase kTextures[] = {
    // What the runner model wears before any skin is loaded.
    {"Skins/clothes", 256}, {"Skins/pants", 256}, {"Skins/shoes", 256},
    // Shop skins of the clothes, trousers and shoes tabs.
    {"Skins/clothes_1", 256}, {"Skins/clothes_2", 256}, {"Skins/clothes_3", 256}, {"Skins/clothes_4", 256},
    {"Skins/clothes_5", 256}, {"Skins/clothes_6", 256}, {"Skins/clothes_7", 256}, {"Skins/clothes_8", 256},
    {"Skins/pants_1", 256},   {"Skins/pants_2", 256},   {"Skins/pants_3", 256},   {"Skins/pants_4", 256},
    {"Skins/pants_5", 256},   {"Skins/pants_6", 256},   {"Skins/pants_7", 256},   {"Skins/pants_8", 256},
    {"Skins/shoes_1", 256},   {"Skins/shoes_2", 256},   {"Skins/shoes_3", 256},   {"Skins/shoes_4", 256},
    {"Skins/shoes_5", 256},   {"Skins/shoes_6", 256},   {"Skins/shoes_7", 256},   {"Skins/shoes_8", 256},
    // The scrolling floor of the slow strips.
    {"Textures/slow_floor", 256},
};

// Mean absolute RGB difference between two columns (vertical = false) or two rows (vertical = true).
double lineDifference(const PngImage& image, std::uint32_t a, std::uint32_t b, bool vertical) {
  const std::uint32_t n = vertical ? image.header.width : image.header.height;
  double sum = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint8_t* p = vertical ? image.pixel(i, a) : image.pixel(a, i);
    const std::uint8_t* q = vertical ? image.pixel(i, b) : image.pixel(b, i);
    for (int c = 0; c < 3; ++c) sum += std::abs(int(p[c]) - int(q[c]));
  }
  return sum / (3.0 * n);
}

class Texture : public ::testing::TestWithParam<TextureCase> {
protected:
  void SetUp() override {
    const auto bytes = readFileBytes(kAssets / (std::string(GetParam().path) + ".png"));
    ASSERT_FALSE(bytes.empty()) << GetParam().path << ".png is missing from " << kAssets;
    std::string error;
    ASSERT_TRUE(decodePng(bytes, m_image, error)) << GetParam().path << ": " << error;
  }
  PngImage m_image;
};

TEST_P(Texture, IsAnOpaquePowerOfTwoSquare) {
  const auto& h = m_image.header;
  EXPECT_EQ(h.width, GetParam().size);
  EXPECT_EQ(h.height, GetParam().size);
  EXPECT_EQ(h.width & (h.width - 1), 0U) << "width is not a power of two";
  EXPECT_EQ(h.height & (h.height - 1), 0U) << "height is not a power of two";
  for (std::uint32_t y = 0; y < h.height; ++y)
    for (std::uint32_t x = 0; x < h.width; ++x) ASSERT_EQ(m_image.alpha(x, y), 255) << "see-through at " << x << "," << y;
}

// Where the texture wraps, the last column meets the first and the last row the first; that step must look
// like any step between neighbours inside the image, or a seam shows on the model and the scrolling floor.
TEST_P(Texture, TilesWithoutASeam) {
  const auto& h = m_image.header;
  for (bool vertical : {false, true}) {
    const std::uint32_t n = vertical ? h.height : h.width;
    double inside = 0;
    for (std::uint32_t i = 0; i + 1 < n; ++i) inside += lineDifference(m_image, i, i + 1, vertical);
    inside /= (n - 1);
    const double seam = lineDifference(m_image, n - 1, 0, vertical);
    EXPECT_LE(seam, 1.5 * inside + 2.0) << GetParam().path << (vertical ? " top/bottom" : " left/right")
                                        << " seam " << seam << " against " << inside << " inside";
  }
}

TEST_P(Texture, IsNotAFlatFill) {
  // Even the plain skins carry a knitted grain; a single flat colour means the generator lost its pattern.
  std::uint8_t lo = 255, hi = 0;
  for (std::size_t i = 0; i < m_image.rgba.size(); i += 4) {
    const std::uint8_t luma = static_cast<std::uint8_t>((m_image.rgba[i] * 3 + m_image.rgba[i + 1] * 6 + m_image.rgba[i + 2]) / 10);
    lo = std::min(lo, luma);
    hi = std::max(hi, luma);
  }
  EXPECT_GE(hi - lo, 6) << GetParam().path << " is one flat colour";
}

INSTANTIATE_TEST_SUITE_P(Art, Texture, ::testing::ValuesIn(kTextures), [](const auto& info) {
  std::string name = info.param.path;
  for (char& ch : name)
    if (ch == '/') ch = '_';
  return name;
});

}  // namespace
}  // namespace mp::arttest
