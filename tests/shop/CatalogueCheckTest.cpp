// A catalogue or a stored skin state gone wrong (a mod, a slip of the hand, a flipped bit): each bad field gets
// one line naming it, the shop still opens, gold is never had from a skin and counts never wrap.
#include "ShopFixture.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>

using namespace mp;
using nlohmann::json;

namespace {

// The packaged catalogue changed by `edit`, in an overlay folder searched first.
class EditedCatalogue {
public:
    // The packaged file is only read; `edit` runs at once on the parsed copy, so it may capture
    // the caller's locals by reference.
    explicit EditedCatalogue(const std::function<void(json&)>& edit) {
        std::ifstream in(std::filesystem::path(MP_ASSET_DIR) / "Configs/shop.json");
        json shop = json::parse(in);
        edit(shop);
        Write(shop.dump());
    }
    // Takes the text as it is, without parsing it here, for a catalogue that is meant to be
    // refused.
    explicit EditedCatalogue(const std::string& text) { Write(text); }
    std::vector<std::string> Dirs() const { return {dir.Path().string()}; }
    // Public so that a test can write a new catalogue into the same folder while the game runs.
    test::TempDir dir;

private:
    void Write(const std::string& text) {
        std::filesystem::create_directories(dir.Path() / "Configs");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a game can read it.
        std::ofstream(dir.Path() / "Configs/shop.json") << text;
    }
};

// Skin 1 of tab 1 is sold for 500 gold in the packaged catalogue.
TEST(CatalogueCheck, ASkinWithABadPriceOrWayIsNotSoldAndTheLineNamesTheField) {
    struct Case {
        const char* what;
        json value;
        const char* field;
        const char* line;
    };
    // The line quotes the value as JSON, which is why the text 500 appears in quotes and the
    // number -500 does not. 1e20 is whole, but far above 2147483647, the largest int.
    const std::vector<Case> cases = {
        {"a price below zero would pay the buyer", -500, "avalue", "Configs/shop: tab_1[1].avalue: -500 is not a whole number"},
        {"a price beyond an int", 1e20, "avalue", "Configs/shop: tab_1[1].avalue: 1e+20 is not a whole number"},
        {"a price with a fraction", 2.5, "avalue", "Configs/shop: tab_1[1].avalue: 2.5 is not a whole number"},
        {"a price as text", "500", "avalue", "Configs/shop: tab_1[1].avalue: \"500\" is not a whole number"},
        {"a way as text", "gold", "atype", "Configs/shop: tab_1[1].atype: \"gold\" is not 1 (gold), 2 (videos) or 3"},
        {"a way there is not", 7, "atype", "Configs/shop: tab_1[1].atype: 7 is not 1 (gold), 2 (videos) or 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EditedCatalogue catalogue([&](json& shop) { shop["tab_1"][1][c.field] = c.value; });
        // The catalogue is checked while the game starts, so the capture has to exist before the
        // game does, and the overlay before both.
        LogCapture log;
        // The purse covers the usual price of 500 many times over, so a tap that buys nothing was
        // not refused for lack of gold.
        test::ShopGame g({.gold = 100000}, catalogue.Dirs());
        EXPECT_TRUE(log.Contains(c.line, LogLevel::Warning));
        EXPECT_EQ(log.Count(LogLevel::Warning), 1);
        ASSERT_NE(g.Shop().Entry(1, 1), nullptr) << "the skin keeps its place, so stored indices keep their meaning";
        // A bad price also changes the way to 3, which neither gold nor videos can satisfy; the
        // whole entry is taken off sale, not just the field repaired.
        EXPECT_EQ(g.Shop().Entry(1, 1)->at("atype"), 3);
        g.Tap(1, 1);
        EXPECT_EQ(MyGameLogic::Instance()->m_curGold, 100000);
        EXPECT_EQ(g.Shop().GetSkinAmount(1, 1), 0);
        // Skin 3 costs 1000, so the purse drops to 99000.
        g.Tap(1, 3);
        EXPECT_EQ(MyGameLogic::Instance()->m_curGold, 100000 - 1000) << "the rest of the tab is sold as before";
    }
}

TEST(CatalogueCheck, BadShapesAreNamedAndTheShopOpensWithWhatIsLeft) {
    struct Case {
        const char* what;
        std::function<void(json&)> edit;
        const char* line;
        int tabs;
        size_t skinsOnTab2;
    };
    // Damage is contained at its own level. A bad skin keeps its place, so the tab still has 8; a
    // bad tab counts as empty while the other tabs keep their numbers, so there are still 4. A tab
    // count out of range is not cut to 16 but becomes 0, and with it the whole shop is empty. Too
    // many skins are cut to the first 64.
    const std::vector<Case> cases = {
        {"a skin that is not an object", [](json& s) { s["tab_2"][1] = 5; }, "Configs/shop: tab_2[1]: expected an object, got number", 4, 8},
        {"a name that is not text", [](json& s) { s["tab_2"][1]["name"] = 5; }, "Configs/shop: tab_2[1].name: expected a string, got number", 4, 8},
        {"a tab that is not an array", [](json& s) { s["tab_2"] = "hair"; }, "Configs/shop: tab_2: expected an array of skins, got string", 4, 0},
        {"a tab missing", [](json& s) { s.erase("tab_2"); }, "Configs/shop: tab_2: expected an array of skins, got nothing", 4, 0},
        {"far too many tabs", [](json& s) { s["tabcount"] = 100000; }, "Configs/shop: tabcount: 100000 is not a whole number from 0 to 16", 0, 0},
        {"tabs below zero", [](json& s) { s["tabcount"] = -1; }, "Configs/shop: tabcount: -1 is not a whole number from 0 to 16", 0, 0},
        {"far too many skins", [](json& s) { s["tab_2"] = json::array(); for (int i = 0; i < 5000; ++i) s["tab_2"].push_back(s["tab_1"][1]); },
         "Configs/shop: tab_2: 5000 skins, more than 64", 4, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EditedCatalogue catalogue(c.edit);
        LogCapture log;
        test::ShopGame g({}, catalogue.Dirs());
        EXPECT_TRUE(log.Contains(c.line, LogLevel::Warning));
        EXPECT_EQ(g.Shop().TabCount(), c.tabs);
        // The default array makes a tab that is absent from the data count as 0 skins, the same as
        // an empty one.
        EXPECT_EQ(g.Shop().shopData().value("tab_2", json::array()).size(), c.skinsOnTab2);
        g.Open();
        EXPECT_TRUE(g.IsOpen());
        g.game->Frame();
    }
}

TEST(CatalogueCheck, ACatalogueNestedTooDeepIsOneErrorAndAnEmptyShop) {
    // The brackets balance, so this is well-formed JSON and its depth is the only reason to refuse
    // it.
    EditedCatalogue catalogue(std::string(100000, '[') + std::string(100000, ']'));
    LogCapture log;
    test::ShopGame g({}, catalogue.Dirs());
    EXPECT_TRUE(log.Contains("the shop catalogue \"Configs/shop\" is nested deeper than 64 levels; the shop is empty", LogLevel::Error));
    EXPECT_EQ(g.Shop().TabCount(), 0);
}

// Counts in the stored state that a flipped bit took out of range are set right once, with a line each,
// and stored: an owned skin stays owned, a count never wraps when one is added.
TEST(CatalogueCheck, StoredCountsOutOfRangeAreSetRightAndStored) {
    struct Case {
        const char* key;
        json stored;
        int fixed;
    };
    // 4294967296 is 2 to the power 32: cut to 32 bits it would be 0 and the owned skin would be
    // lost, so it is lowered to 1000000 instead. 0.5 goes up to 1, because anything above zero
    // still means owned; negative numbers and text become 0. The smallest int is written as a
    // subtraction because 2147483648 alone does not fit an int.
    const std::vector<Case> cases = {
        {"am_1-1", -5, 0},          {"am_1-1", 4294967296LL, 1000000}, {"am_1-1", 1e300, 1000000},
        {"am_1-1", 0.5, 1},         {"am_1-1", "1", 0},                {"ad_1-2", 2147483647, 1000000},
        {"ad_1-2", -2147483647 - 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored.dump());
        LogCapture log;
        test::ShopGame g({.shopSave = json{{c.key, c.stored}}.dump()});
        EXPECT_TRUE(log.Contains("stored skin state: " + std::string(c.key) + " = " + c.stored.dump(), LogLevel::Warning));
        EXPECT_EQ(g.Shop().saveData().at(c.key), c.fixed);
        // SavedState opens the settings file anew. Nothing was bought or worn here, so the
        // repaired value must have been saved by the start-up itself.
        EXPECT_EQ(g.SavedState().at(c.key), c.fixed) << "the repair is on disk";
    }
    // The largest count a video skin may hold still takes one more without wrapping.
    test::ShopGame g({.shopSave = json{{"ad_1-2", 2147483647}}.dump()});
    // The stored 2147483647 was lowered to 1000000 at start-up. Adding one gives 1000001, which
    // shows that the limit applies to what is loaded and not to each addition.
    g.Shop().AddAdValue(1, 2);
    EXPECT_EQ(g.Shop().GetAdValue(1, 2), 1000001);
}

TEST(CatalogueCheck, AStoredStateNestedTooDeepIsKeptAside) {
    // An object around an array 5000 levels deep: well-formed, so again only the nesting is at
    // fault.
    const std::string deep = "{\"a\":" + std::string(5000, '[') + std::string(5000, ']') + "}";
    LogCapture log;
    test::ShopGame g({.shopSave = deep});
    EXPECT_TRUE(log.Contains("kept under \"ShopSave.broken\"", LogLevel::Warning));
    // The text is kept to the last character, so the player's old state is not lost when the game
    // goes on with skin 0 in use on every tab.
    EXPECT_EQ(g.OnDisk("ShopSave.broken"), deep);
    for (int t = 0; t < 4; ++t) EXPECT_EQ(g.Shop().UsedIndex(t), 0);
}

// A catalogue read again (as a mod changes it) fills the cells there are, in order, makes the ones missing and
// drops the rest; every cell then stands for the skin its name gives.
TEST(CatalogueCheck, AReloadedCatalogueKeepsOneCellPerSkinNamedByPlace) {
    struct Case {
        const char* what;
        std::function<void(json&)> edit;
        std::vector<size_t> skins;  // per tab
    };
    // The cases share one running game and their order matters. Each starts from the packaged
    // file, so the edits do not add up, but the cells carry over: 32, then 10, 37, none and 32
    // again. That covers dropping cells, making new ones and filling an empty list.
    const std::vector<Case> cases = {
        {"as packaged", [](json&) {}, {8, 8, 8, 8}},
        {"fewer skins", [](json& s) { s["tab_0"].erase(s["tab_0"].begin() + 2, s["tab_0"].end()); s["tabcount"] = 2; }, {2, 8}},
        {"more skins", [](json& s) { for (int i = 0; i < 5; ++i) s["tab_3"].push_back(s["tab_3"][1]); }, {8, 8, 8, 13}},
        {"no tabs", [](json& s) { s["tabcount"] = 0; }, {}},
        {"as packaged again", [](json&) {}, {8, 8, 8, 8}},
    };
    EditedCatalogue catalogue([](json&) {});
    test::ShopGame g({}, catalogue.Dirs());
    Ref<MyShopItem> first(&g.Cell(0, 0));  // a handle: it goes null if its cell is destroyed
    // Tells whether the case before left any cells. After "no tabs" the first cell is gone, so the
    // next case has nothing to compare with and takes a new handle.
    bool hadCells = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ifstream in(std::filesystem::path(MP_ASSET_DIR) / "Configs/shop.json");
        json shop = json::parse(in);
        c.edit(shop);
        std::ofstream(catalogue.dir.Path() / "Configs/shop.json") << shop.dump();
        // Drops the catalogue text already loaded, so that Reload reads the file just written
        // instead of the earlier one.
        AssetDatabase::Get().Forget<TextAsset>(MyShopPanel::CATALOGUE);
        g.Shop().Reload();
        g.game->Frame();
        std::set<std::string> want, have;
        for (size_t t = 0; t < c.skins.size(); ++t)
            for (size_t i = 0; i < c.skins[t]; ++i) want.insert(test::ShopGame::CellName(static_cast<int>(t), static_cast<int>(i)));
        for (const MyShopItem* cell : g.Shop().shopItemList->GetComponentsInChildren<MyShopItem>(true)) {
            EXPECT_EQ(cell->Owner().Name(), test::ShopGame::CellName(cell->Tab(), cell->Idx()));
            // insert reports false for a name already in the set, which catches two cells standing
            // for the same skin; comparing the sets alone would not.
            EXPECT_TRUE(have.insert(cell->Owner().Name()).second) << "two cells for " << cell->Owner().Name();
        }
        EXPECT_EQ(have, want);
        // The panel's own list has to agree with the cells found in the scene, with no entry left
        // over for a dropped one.
        EXPECT_EQ(g.Shop().m_shopItemList.size(), want.size());
        if (!want.empty() && hadCells) EXPECT_EQ(first.Get(), &g.Cell(0, 0)) << "the first cell made is used again";
        hadCells = !want.empty();
        if (hadCells) first = Ref<MyShopItem>(&g.Cell(0, 0));
        g.Open();
        // Open presses the button only while the shop is closed, so from the second case on it may
        // do nothing; SetActive is called directly to run on the reloaded cells in each case, even
        // when there are none.
        g.Shop().SetActive();
    }
}

} // namespace
