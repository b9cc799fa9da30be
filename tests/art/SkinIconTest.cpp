// The shop icons show their own skins: an icon's colours are those of its skin (the texture's, in the
// texture's shares, or the hair model's materials), more than those of any other skin of its tab.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "art/PngFile.h"

namespace mp::arttest {
namespace {

const std::filesystem::path kAssets = MP_ASSET_DIR;
using Rgb = std::array<float, 3>;
struct Swatch {
  Rgb color;
  double share;  // of the skin; 1 where the skin gives no shares (a hair model's materials)
};

nlohmann::json ReadJson(const std::filesystem::path& path) {
  std::ifstream in(path);
  return nlohmann::json::parse(in);
}

PngImage ReadPng(const std::string& path) {
  PngImage image;
  std::string error;
  EXPECT_TRUE(decodePng(readFileBytes(kAssets / (path + ".png")), image, error)) << path << ": " << error;
  return image;
}

// The colours that cover at least 3% of a texture, to 1/16 per channel, with their shares.
std::vector<Swatch> TexturePalette(const std::string& path) {
  const PngImage image = ReadPng(path);
  std::map<int, int> counts;
  const std::size_t pixels = image.rgba.size() / 4;
  for (std::size_t p = 0; p < pixels; ++p) {
    const std::uint8_t* c = &image.rgba[p * 4];
    ++counts[(c[0] >> 4) << 8 | (c[1] >> 4) << 4 | (c[2] >> 4)];
  }
  std::vector<Swatch> palette;
  int kept = 0;
  for (const auto& [key, n] : counts)
    if (n * 100 >= static_cast<int>(pixels) * 3) {
      palette.push_back({{((key >> 8 & 15) + 0.5f) / 16, ((key >> 4 & 15) + 0.5f) / 16, ((key & 15) + 0.5f) / 16}, double(n)});
      kept += n;
    }
  for (Swatch& s : palette) s.share /= kept;
  return palette;
}

Rgb Hex(const std::string& s) {
  const unsigned v = std::stoul(s.substr(1, 6), nullptr, 16);
  return {(v >> 16 & 255) / 255.0f, (v >> 8 & 255) / 255.0f, (v & 255) / 255.0f};
}

// The colours of a hair model: its materials'.
std::vector<Swatch> HairPalette(const std::string& name) {
  std::vector<Swatch> palette;
  const auto hair = ReadJson(kAssets / "Hairs" / (name + ".json"));
  for (const auto& c : hair.at("components"))
    for (const auto& m : c.at("materials"))
      palette.push_back({Hex(ReadJson(kAssets / (m.get<std::string>() + ".mat.json")).at("color").get<std::string>()), 1.0});
  return palette;
}

// How much of the icon's solid pixels are the palette's colours under some light (darker or a little
// brighter), each colour counted up to its share of the skin.
double Match(const PngImage& icon, const std::vector<Swatch>& palette) {
  std::vector<int> hits(palette.size(), 0);
  int solid = 0;
  const std::size_t pixels = icon.rgba.size() / 4;
  for (std::size_t p = 0; p < pixels; ++p) {
    const std::uint8_t* px = &icon.rgba[p * 4];
    if (px[3] < 255) continue;
    ++solid;
    const Rgb c{px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f};
    int best = -1;
    float bestDistance = 0.09f;
    for (std::size_t i = 0; i < palette.size(); ++i) {
      const Rgb& q = palette[i].color;
      const float qq = q[0] * q[0] + q[1] * q[1] + q[2] * q[2];
      const float k = std::clamp((c[0] * q[0] + c[1] * q[1] + c[2] * q[2]) / std::max(qq, 1e-4f), 0.45f, 1.15f);
      const float d = std::hypot(c[0] - k * q[0], c[1] - k * q[1], c[2] - k * q[2]);
      if (d < bestDistance) {
        bestDistance = d;
        best = static_cast<int>(i);
      }
    }
    if (best >= 0) ++hits[static_cast<std::size_t>(best)];
  }
  double score = 0;
  for (std::size_t i = 0; i < palette.size(); ++i) score += std::min(palette[i].share, solid ? double(hits[i]) / solid : 0.0);
  return score;
}

TEST(SkinIcons, EachIconShowsItsOwnSkinMoreThanAnyOtherOfItsTab) {
  const auto shop = ReadJson(kAssets / "Configs" / "shop.json");
  for (int t = 0; t < shop.at("tabcount").get<int>(); ++t) {
    const auto& skins = shop.at("tab_" + std::to_string(t));
    std::vector<std::vector<Swatch>> palettes;
    for (const auto& s : skins) {
      const std::string name = s.at("name").get<std::string>();
      palettes.push_back(t == 0 ? HairPalette(name) : TexturePalette("Skins/" + name));
    }
    for (std::size_t i = 0; i < skins.size(); ++i) {
      const std::string icon = "Icons/" + skins[i].at("icon").get<std::string>();
      SCOPED_TRACE(icon);
      const PngImage image = ReadPng(icon);
      const double own = Match(image, palettes[i]);
      EXPECT_GT(own, 0.1) << "too little of its own skin";
      for (std::size_t j = 0; j < skins.size(); ++j) {
        if (j == i) continue;
        EXPECT_GT(own, Match(image, palettes[j])) << "looks more like " << skins[j].at("name");
      }
    }
  }
}

}  // namespace
}  // namespace mp::arttest
