// Every sprite of the packaged tree: present, a valid PNG of its stated size, visibly drawn, not clipped.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "art/PngFile.h"

namespace mp::arttest {
namespace {

// Tests the packaged PNG art against two hand-kept tables and the shop catalogue. Each row of the
// sprite table runs through the size and coverage tests, and the rows filtered by their edge and
// tint marks also run through the border and whiteness tests. The second table groups sprites that
// must differ, which are decoded and compared pair by pair. The last test takes its names from
// shop.json, so it follows the catalogue without a table edit. Each test reads its files afresh
// and shares no decoded image, so the order of tests does not matter.
const std::filesystem::path kAssets = MP_ASSET_DIR;

// Bleed only leaves the sprite out of the border test. It does not demand drawn edges, so a Bleed
// sprite with an empty border passes too.
enum class Edge { Clear, Bleed };  // Clear: the outermost pixels are empty, so nothing was cut off
// Any likewise skips the whiteness test rather than asking for colour.
enum class Tint { Any, White };    // White: every visible pixel is white, so a colour tint shows true

// One row of the table. The path is relative to the asset root and has no extension. It also
// becomes the test's name, so it must stay unique after caseName has rewritten it.
struct SpriteCase {
  const char* path;
  std::uint32_t width;
  std::uint32_t height;
  Edge edge;
  Tint tint;
};

// The marks decide how many tests a row gets: UI/Hud/angry_fill (Bleed, Any) runs two,
// UI/Common/white_circle (Bleed, White) three and UI/Hints/tap_ring (Clear, White) all four.
const SpriteCase kSprites[] = {
    // Status faces of the food bar, index 0 (empty) to 6 (angry).
    {"UI/Faces/face_0", 128, 128, Edge::Clear, Tint::Any},
    {"UI/Faces/face_1", 128, 128, Edge::Clear, Tint::Any},
    {"UI/Faces/face_2", 128, 128, Edge::Clear, Tint::Any},
    {"UI/Faces/face_3", 128, 128, Edge::Clear, Tint::Any},
    {"UI/Faces/face_4", 128, 128, Edge::Clear, Tint::Any},
    {"UI/Faces/face_5", 128, 128, Edge::Clear, Tint::Any},
    {"UI/Faces/face_6", 128, 128, Edge::Clear, Tint::Any},
    // Countdown numbers of the revival.
    {"UI/Countdown/num_1", 320, 400, Edge::Clear, Tint::Any},
    {"UI/Countdown/num_2", 320, 400, Edge::Clear, Tint::Any},
    {"UI/Countdown/num_3", 320, 400, Edge::Clear, Tint::Any},
    // Buttons.
    {"UI/Buttons/btn_award", 420, 160, Edge::Clear, Tint::Any},
    {"UI/Buttons/btn_close", 112, 112, Edge::Clear, Tint::Any},
    {"UI/Buttons/btn_next", 420, 160, Edge::Clear, Tint::Any},
    {"UI/Buttons/btn_plain_blue", 420, 160, Edge::Clear, Tint::Any},
    {"UI/Buttons/btn_plain_green", 420, 160, Edge::Clear, Tint::Any},
    {"UI/Buttons/btn_restart", 420, 160, Edge::Clear, Tint::Any},
    {"UI/Buttons/btn_revive", 420, 160, Edge::Clear, Tint::Any},
    {"UI/Buttons/btn_settings", 144, 144, Edge::Clear, Tint::Any},
    {"UI/Buttons/btn_shop", 144, 144, Edge::Clear, Tint::Any},
    {"UI/Buttons/btn_start", 520, 190, Edge::Clear, Tint::Any},
    // Run HUD: coin, bars, slider parts, counter backing.
    {"UI/Hud/angry_fill", 612, 32, Edge::Bleed, Tint::Any},
    {"UI/Hud/angry_frame", 480, 84, Edge::Clear, Tint::Any},
    {"UI/Hud/badge_ring", 128, 128, Edge::Clear, Tint::Any},
    {"UI/Hud/angry_icon", 96, 96, Edge::Clear, Tint::Any},
    {"UI/Hud/coin", 128, 128, Edge::Clear, Tint::Any},
    {"UI/Hud/finish_flag", 96, 96, Edge::Clear, Tint::Any},
    {"UI/Hud/foodbar_fill", 336, 34, Edge::Bleed, Tint::Any},
    {"UI/Hud/foodbar_frame", 368, 66, Edge::Bleed, Tint::Any},
    {"UI/Hud/pill", 320, 96, Edge::Clear, Tint::Any},
    {"UI/Hud/progress_fill", 612, 32, Edge::Bleed, Tint::Any},
    {"UI/Hud/progress_frame", 640, 64, Edge::Bleed, Tint::Any},
    {"UI/Hud/progress_knob", 96, 96, Edge::Clear, Tint::Any},
    // Hints of the start screen and the fight.
    {"UI/Hints/drag_hand", 220, 250, Edge::Clear, Tint::Any},
    {"UI/Hints/drag_track", 600, 120, Edge::Clear, Tint::Any},
    {"UI/Hints/tap_hand", 220, 280, Edge::Clear, Tint::Any},
    {"UI/Hints/tap_ring", 200, 200, Edge::Clear, Tint::White},
    // Panels.
    {"UI/Panels/dim", 64, 64, Edge::Bleed, Tint::Any},
    {"UI/Panels/countdown_ring", 220, 220, Edge::Clear, Tint::Any},
    {"UI/Panels/panel_fail", 880, 1160, Edge::Clear, Tint::Any},
    {"UI/Panels/panel_settings", 800, 820, Edge::Clear, Tint::Any},
    {"UI/Panels/panel_success", 880, 1100, Edge::Clear, Tint::Any},
    // Settings toggles.
    {"UI/Settings/icon_music", 144, 144, Edge::Clear, Tint::Any},
    {"UI/Settings/icon_music_off", 144, 144, Edge::Clear, Tint::Any},
    {"UI/Settings/icon_sound", 144, 144, Edge::Clear, Tint::Any},
    {"UI/Settings/icon_sound_off", 144, 144, Edge::Clear, Tint::Any},
    {"UI/Settings/icon_vibrate", 144, 144, Edge::Clear, Tint::Any},
    {"UI/Settings/icon_vibrate_off", 144, 144, Edge::Clear, Tint::Any},
    {"UI/Settings/switch_off", 180, 96, Edge::Clear, Tint::Any},
    {"UI/Settings/switch_on", 180, 96, Edge::Clear, Tint::Any},
    // Result panel.
    {"UI/Success/chest", 320, 280, Edge::Clear, Tint::Any},
    {"UI/Success/lamp_off", 160, 160, Edge::Clear, Tint::Any},
    {"UI/Success/lamp_on", 160, 160, Edge::Clear, Tint::Any},
    {"UI/Success/rate_arrow", 80, 96, Edge::Clear, Tint::Any},
    {"UI/Success/rate_scale", 500, 120, Edge::Clear, Tint::Any},
    {"UI/Success/rays", 720, 720, Edge::Clear, Tint::White},
    {"UI/Success/success_banner", 800, 240, Edge::Clear, Tint::Any},
    // Generic and waiting-panel sprites.
    {"UI/Common/spinner", 160, 160, Edge::Clear, Tint::Any},
    {"UI/Common/white_circle", 128, 128, Edge::Bleed, Tint::White},
    {"UI/Common/white_rounded", 128, 128, Edge::Bleed, Tint::White},
    // Shop cell sprites named by the shop code.
    {"UI/Shop_Gold", 96, 96, Edge::Clear, Tint::Any},
    {"UI/Shop_NoUseBG", 240, 280, Edge::Clear, Tint::Any},
    {"UI/Shop_UseBG", 240, 280, Edge::Clear, Tint::Any},
    {"UI/Movie_ICON", 96, 96, Edge::Clear, Tint::Any},
    {"UI/Font/Unlock", 200, 72, Edge::Clear, Tint::Any},
    {"UI/Font/Use", 200, 72, Edge::Clear, Tint::Any},
    {"UI/Font/lock", 200, 72, Edge::Clear, Tint::Any},
    // Shop window, tabs and marks.
    {"UI/Shop/lock", 96, 96, Edge::Clear, Tint::Any},
    {"UI/Shop/preview_bg", 600, 540, Edge::Clear, Tint::Any},
    {"UI/Shop/price_tag", 200, 64, Edge::Clear, Tint::Any},
    {"UI/Shop/selected", 80, 80, Edge::Clear, Tint::Any},
    {"UI/Shop/tab_clothes", 96, 96, Edge::Clear, Tint::Any},
    {"UI/Shop/tab_hair", 96, 96, Edge::Clear, Tint::Any},
    {"UI/Shop/tab_off", 220, 116, Edge::Clear, Tint::Any},
    {"UI/Shop/tab_on", 220, 116, Edge::Clear, Tint::Any},
    {"UI/Shop/tab_pants", 96, 96, Edge::Clear, Tint::Any},
    {"UI/Shop/tab_shoes", 96, 96, Edge::Clear, Tint::Any},
    {"UI/Shop/window_bg", 1000, 1640, Edge::Clear, Tint::Any},
    // Skin icons named by the catalogue.
    {"Icons/clothes_1", 256, 256, Edge::Clear, Tint::Any},
    {"Icons/clothes_2", 256, 256, Edge::Clear, Tint::Any},
    {"Icons/clothes_3", 256, 256, Edge::Clear, Tint::Any},
    {"Icons/clothes_4", 256, 256, Edge::Clear, Tint::Any},
    {"Icons/clothes_5", 256, 256, Edge::Clear, Tint::Any},
    {"Icons/clothes_6", 256, 256, Edge::Clear, Tint::Any},
    {"Icons/clothes_7", 256, 256, Edge::Clear, Tint::Any},
    {"Icons/clothes_8", 256, 256, Edge::Clear, Tint::Any},
    {"Icons/hair_1", 256, 256, Edge::Clear, Tint::Any},
    {"Icons/hair_2", 256, 256, Edge::Clear, Tint::Any},
    {"Icons/hair_3", 256, 256, Edge::Clear, Tint::Any},
    {"Icons/hair_4", 256, 256, Edge::Clear, Tint::Any},
    {"Icons/hair_5", 256, 256, Edge::Clear, Tint::Any},
    {"Icons/hair_6", 256, 256, Edge::Clear, Tint::Any},
    {"Icons/hair_7", 256, 256, Edge::Clear, Tint::Any},
    {"Icons/hair_8", 256, 256, Edge::Clear, Tint::Any},
    {"Icons/pants_1", 256, 256, Edge::Clear, Tint::Any},
    {"Icons/pants_2", 256, 256, Edge::Clear, Tint::Any},
    {"Icons/pants_3", 256, 256, Edge::Clear, Tint::Any},
    {"Icons/pants_4", 256, 256, Edge::Clear, Tint::Any},
    {"Icons/pants_5", 256, 256, Edge::Clear, Tint::Any},
    {"Icons/pants_6", 256, 256, Edge::Clear, Tint::Any},
    {"Icons/pants_7", 256, 256, Edge::Clear, Tint::Any},
    {"Icons/pants_8", 256, 256, Edge::Clear, Tint::Any},
    {"Icons/shoes_1", 256, 256, Edge::Clear, Tint::Any},
    {"Icons/shoes_2", 256, 256, Edge::Clear, Tint::Any},
    {"Icons/shoes_3", 256, 256, Edge::Clear, Tint::Any},
    {"Icons/shoes_4", 256, 256, Edge::Clear, Tint::Any},
    {"Icons/shoes_5", 256, 256, Edge::Clear, Tint::Any},
    {"Icons/shoes_6", 256, 256, Edge::Clear, Tint::Any},
    {"Icons/shoes_7", 256, 256, Edge::Clear, Tint::Any},
    {"Icons/shoes_8", 256, 256, Edge::Clear, Tint::Any},
};

// Reads and decodes one sprite for the tests that need pixels. On false the reason is in error,
// and callers put the path in front of it, so the messages here leave the path out.
bool load(const std::string& path, PngImage& image, std::string& error) {
  const auto bytes = readFileBytes(kAssets / (path + ".png"));
  // Caught before decoding, so that the failure speaks of the file and not of bad PNG data.
  if (bytes.empty()) {
    error = "missing or empty file";
    return false;
  }
  return decodePng(bytes, image, error);
}

class Sprite : public ::testing::TestWithParam<SpriteCase> {};

// Reads only the header, so a wrong size is reported even when the pixel data is damaged; such
// damage shows up in IsVisiblyDrawn, which decodes the whole image.
TEST_P(Sprite, IsAPngOfItsStatedSize) {
  const SpriteCase& c = GetParam();
  const auto bytes = readFileBytes(kAssets / (std::string(c.path) + ".png"));
  // An assertion, since without bytes there is no header and the size checks below would only add
  // noise.
  ASSERT_FALSE(bytes.empty()) << c.path << ".png is missing from " << kAssets;
  PngHeader header;
  std::string error;
  ASSERT_TRUE(readPngHeader(bytes, header, error)) << c.path << ": " << error;
  // Expectations, so that a sprite wrong in both directions reports both.
  EXPECT_EQ(header.width, c.width) << c.path;
  EXPECT_EQ(header.height, c.height) << c.path;
}

// Counts the pixels that are at least half opaque and compares them with the area in whole
// numbers. A 128x128 sprite has 16384 pixels and needs 820 solid ones: 820 * 20 = 16400 passes,
// 819 * 20 = 16380 fails.
TEST_P(Sprite, IsVisiblyDrawn) {
  const SpriteCase& c = GetParam();
  PngImage image;
  std::string error;
  ASSERT_TRUE(load(c.path, image, error)) << c.path << ": " << error;
  std::size_t solid = 0;
  // The cast comes before the multiplication, so the product is computed as size_t and not in 32
  // bits.
  const std::size_t total = std::size_t(image.header.width) * image.header.height;
  for (std::uint32_t y = 0; y < image.header.height; ++y)
    for (std::uint32_t x = 0; x < image.header.width; ++x) solid += image.alpha(x, y) >= 128;
  // A twentieth of the area at least: blank and speck-sized art both fail.
  EXPECT_GE(solid * 20, total) << c.path << " covers only " << solid << " of " << total << " pixels";
}

// GoogleTest takes only letters, digits and underscores in a parameter name, so UI/Hud/coin
// becomes UI_Hud_coin. Names must also be unique within a suite: two paths that differ only in
// punctuation would collide.
std::string caseName(const ::testing::TestParamInfo<SpriteCase>& info) {
  std::string name = info.param.path;
  // Works on the copy, not on the table's literal. The cast below is needed because isalnum is
  // undefined for negative values, which a plain char may hold.
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

// Picks the rows for one suite in table order. The filter is a plain function pointer, so the
// lambdas passed in must not capture anything.
std::vector<SpriteCase> spritesWhere(bool (*keep)(const SpriteCase&)) {
  std::vector<SpriteCase> out;
  for (const auto& c : kSprites)
    if (keep(c)) out.push_back(c);
  return out;
}

// The full table, unfiltered. A test is then named like Art/Sprite.IsVisiblyDrawn/UI_Hud_coin,
// which is the form a test filter needs.
INSTANTIATE_TEST_SUITE_P(Art, Sprite, ::testing::ValuesIn(kSprites), caseName);

// A class of its own because a TEST_P runs for every parameter given to its suite; a check meant
// for some rows needs its own suite with its own list.
class FramedSprite : public ::testing::TestWithParam<SpriteCase> {};

// Allows at most one drawn border pixel in 200. A 128x128 sprite has 4 * 128 - 4 = 508 border
// pixels, so 2 drawn ones pass (400 <= 508) and 3 fail (600).
TEST_P(FramedSprite, KeepsItsArtInsideTheFrame) {
  const SpriteCase& c = GetParam();
  PngImage image;
  std::string error;
  ASSERT_TRUE(load(c.path, image, error)) << c.path << ": " << error;
  const std::uint32_t w = image.header.width, h = image.header.height;
  std::size_t border = 0, hit = 0;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      // One test for all four sides, so a corner pixel is counted once. w - 1 and h - 1 cannot
      // wrap below zero here, because the loop body runs only when both sizes are at least 1.
      if (x != 0 && y != 0 && x != w - 1 && y != h - 1) continue;
      ++border;
      hit += image.alpha(x, y) > 64;  // soft shadow fringes stay below this
    }
  EXPECT_LE(hit * 200, border) << c.path << ": " << hit << " of " << border << " edge pixels are drawn, art is clipped";
}

// A new Clear row in kSprites joins this suite by itself; there is no second list to update.
INSTANTIATE_TEST_SUITE_P(Art, FramedSprite,
                         ::testing::ValuesIn(spritesWhere([](const SpriteCase& c) { return c.edge == Edge::Clear; })),
                         caseName);

// Separate from Sprite for the same reason as FramedSprite: only the rows marked White may be held
// to this check.
class TintableSprite : public ::testing::TestWithParam<SpriteCase> {};

// Stops at the first coloured pixel, so a sprite in the wrong colour gives one message and not one
// for each pixel.
TEST_P(TintableSprite, IsWhiteWhereverItIsVisible) {
  const SpriteCase& c = GetParam();
  PngImage image;
  std::string error;
  ASSERT_TRUE(load(c.path, image, error)) << c.path << ": " << error;
  for (std::uint32_t y = 0; y < image.header.height; ++y)
    for (std::uint32_t x = 0; x < image.header.width; ++x) {
      const std::uint8_t* p = image.pixel(x, y);
      // Only fully transparent pixels are exempt, as their colour does not show. A pixel with
      // alpha 1 must already be white, so faint antialiased edges are checked as well.
      if (p[3] == 0) continue;
      // Each channel may fall 5 short of 255, no more.
      ASSERT_TRUE(p[0] >= 250 && p[1] >= 250 && p[2] >= 250)
          << c.path << " has a coloured pixel at " << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Art, TintableSprite,
                         ::testing::ValuesIn(spritesWhere([](const SpriteCase& c) { return c.tint == Tint::White; })),
                         caseName);

// Sprites that stand for different states must not be copies of one another.
struct DistinctCase {
  // Used as the test name without rewriting, so it must consist of letters, digits and underscores
  // and be unique in kDistinct.
  const char* label;
  // Same form as SpriteCase::path. The sprites of one group must have the same pixel count, since
  // they are compared position by position.
  std::vector<const char*> paths;
};

// Sprites are compared only within their group, so two that could be mistaken for each other must
// share a row. A group of eight icons makes 28 comparisons.
const DistinctCase kDistinct[] = {
    {"faces", {"UI/Faces/face_0", "UI/Faces/face_1", "UI/Faces/face_2", "UI/Faces/face_3", "UI/Faces/face_4",
               "UI/Faces/face_5", "UI/Faces/face_6"}},
    {"countdown", {"UI/Countdown/num_3", "UI/Countdown/num_2", "UI/Countdown/num_1"}},
    // The road progress and the angry meter must not read as one bar twice.
    {"hud_bars", {"UI/Hud/progress_fill", "UI/Hud/angry_fill"}},
    {"cell_states", {"UI/Shop_UseBG", "UI/Shop_NoUseBG"}},
    {"cell_labels", {"UI/Font/Use", "UI/Font/Unlock", "UI/Font/lock"}},
    {"toggles", {"UI/Settings/icon_music", "UI/Settings/icon_music_off", "UI/Settings/icon_sound",
                 "UI/Settings/icon_sound_off", "UI/Settings/icon_vibrate", "UI/Settings/icon_vibrate_off"}},
    {"switch", {"UI/Settings/switch_on", "UI/Settings/switch_off"}},
    {"lamps", {"UI/Success/lamp_on", "UI/Success/lamp_off"}},
    {"tabs", {"UI/Shop/tab_on", "UI/Shop/tab_off"}},
    {"hair_icons", {"Icons/hair_1", "Icons/hair_2", "Icons/hair_3", "Icons/hair_4", "Icons/hair_5", "Icons/hair_6",
                    "Icons/hair_7", "Icons/hair_8"}},
    {"clothes_icons", {"Icons/clothes_1", "Icons/clothes_2", "Icons/clothes_3", "Icons/clothes_4", "Icons/clothes_5",
                       "Icons/clothes_6", "Icons/clothes_7", "Icons/clothes_8"}},
    {"pants_icons", {"Icons/pants_1", "Icons/pants_2", "Icons/pants_3", "Icons/pants_4", "Icons/pants_5",
                     "Icons/pants_6", "Icons/pants_7", "Icons/pants_8"}},
    {"shoes_icons", {"Icons/shoes_1", "Icons/shoes_2", "Icons/shoes_3", "Icons/shoes_4", "Icons/shoes_5",
                     "Icons/shoes_6", "Icons/shoes_7", "Icons/shoes_8"}},
};

class DistinctSprites : public ::testing::TestWithParam<DistinctCase> {};

// Counts, for each pair, the pixels that differ clearly and asks for at least one in a hundred.
// For 256x256 icons that is 656 of 65536 pixels.
TEST_P(DistinctSprites, DifferPairwise) {
  const DistinctCase& c = GetParam();
  // Every image is decoded once up front; decoding inside the pair loop would repeat the work for
  // each partner.
  std::vector<PngImage> images(c.paths.size());
  for (std::size_t i = 0; i < c.paths.size(); ++i) {
    std::string error;
    ASSERT_TRUE(load(c.paths[i], images[i], error)) << c.paths[i] << ": " << error;
  }
  // Starting j after i visits each pair once and never sets an image against itself. The seven
  // faces give 21 pairs.
  for (std::size_t i = 0; i < images.size(); ++i)
    for (std::size_t j = i + 1; j < images.size(); ++j) {
      // Must hold before the loop below, which indexes both buffers by the pixel count of the
      // first.
      ASSERT_EQ(images[i].rgba.size(), images[j].rgba.size()) << c.paths[i] << " vs " << c.paths[j];
      std::size_t differing = 0;
      const std::size_t pixels = images[i].rgba.size() / 4;
      for (std::size_t p = 0; p < pixels; ++p)
        for (int ch = 0; ch < 4; ++ch)
          if (std::abs(images[i].rgba[p * 4 + ch] - images[j].rgba[p * 4 + ch]) > 24) {
            // A pixel counts once, however many channels differ, hence the break. One channel,
            // alpha included, must be more than 24 levels apart, so slight noise does not make two
            // copies look distinct.
            ++differing;
            break;
          }
      EXPECT_GE(differing * 100, pixels) << c.paths[i] << " and " << c.paths[j] << " look the same";
    }
}

INSTANTIATE_TEST_SUITE_P(Art, DistinctSprites, ::testing::ValuesIn(kDistinct),
                         [](const auto& info) { return std::string(info.param.label); });

// Whatever the shop catalogue names must be in the tree: its icons, and the textures of tabs 1 to 3.
TEST(ShopCatalogue, EveryIconAndSkinTextureItNamesIsPackaged) {
  const auto path = kAssets / "Configs" / "shop.json";
  // Reported as skipped, so an absent catalogue is neither a failure nor a pass.
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no catalogue packaged yet at " << path;
  std::ifstream file(path);
  const auto shop = nlohmann::json::parse(file);
  // at() throws when a key is missing, and GoogleTest turns the exception into a failure of this
  // test.
  const int tabs = shop.at("tabcount").get<int>();
  // With zero tabs the loop would not run and the test would pass without checking anything; the
  // check for empty tabs below guards the same way.
  ASSERT_GT(tabs, 0);
  for (int t = 0; t < tabs; ++t) {
    const auto& items = shop.at("tab_" + std::to_string(t));
    ASSERT_FALSE(items.empty()) << "tab " << t;
    for (const auto& item : items) {
      PngImage image;
      std::string error;
      const std::string icon = "Icons/" + item.at("icon").get<std::string>();
      // An expectation, so that one run lists every missing picture and does not stop at the
      // first.
      EXPECT_TRUE(load(icon, image, error)) << icon << ": " << error;
      // Tab 0 is left out because its names are hair models, which have no texture under Skins. A
      // tab after 3 would have only its icons checked.
      if (t >= 1 && t <= 3) {
        const std::string skin = "Skins/" + item.at("name").get<std::string>();
        EXPECT_TRUE(load(skin, image, error)) << skin << ": " << error;
      }
    }
  }
}

}  // namespace
}  // namespace mp::arttest
