// The catalogue and the saved skin state on the real scene: first run, changes, purchases, damaged states.
#include "ShopFixture.h"

#include "character/MyCharacterControl.h"
#include "engine/core/Log.h"
#include "ui/MainUI.h"

#include <gtest/gtest.h>

using namespace mp;
using nlohmann::json;

namespace {

TEST(SkinState, FirstRunOwnsAndWearsEveryFirstSkinAndStoresNothing) {
    test::ShopGame g;
    const MyShopPanel& shop = g.Shop();
    ASSERT_EQ(shop.TabCount(), 4);
    // tab_T is the index in use and am_T-I the number of copies owned. The whole object is
    // compared, so an extra key fails as well as a missing one.
    EXPECT_EQ(shop.saveData(), json::parse(R"({"tab_0":0,"am_0-0":1,"tab_1":0,"am_1-0":1,"tab_2":0,"am_2-0":1,"tab_3":0,"am_3-0":1})"));
    g.Open();
    for (int t = 0; t < 4; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(shop.GetSkinAmount(t, 0), 1);
        EXPECT_TRUE(g.Cell(t, 0).Used());
        EXPECT_EQ(shop.GetSkinAmount(t, 1), 0);
    }
    g.Tab(2);
    // The defaults seen above live in memory alone until something changes them.
    EXPECT_EQ(g.OnDisk("ShopSave"), "<absent>") << "opening the shop and switching tabs change nothing";
}

TEST(SkinState, CatalogueHasFourTabsOfAtLeastSixSkinsMixingEveryWayOfGettingThem) {
    test::ShopGame g;
    const json& data = g.Shop().shopData();
    for (int t = 0; t < 4; ++t) {
        SCOPED_TRACE(t);
        const json& skins = data.at("tab_" + std::to_string(t));
        EXPECT_GE(skins.size(), 6u);
        // Sets drop duplicates, so a set as large as the tab proves that no name or icon repeats.
        std::set<int> kinds;
        std::set<std::string> names, icons;
        for (const json& s : skins) {
            kinds.insert(s.at("atype").get<int>());
            names.insert(s.at("name").get<std::string>());
            icons.insert(s.at("icon").get<std::string>());
            // A price or a number of videos of 0 would give the skin away; kind 3 is not held to
            // this.
            if (s.at("atype") == 1 || s.at("atype") == 2) {
                EXPECT_GT(s.at("avalue").get<int>(), 0) << s.at("name");
            }
        }
        EXPECT_EQ(kinds, (std::set<int>{1, 2, 3}));
        EXPECT_EQ(names.size(), skins.size()) << "every skin is its own";
        EXPECT_EQ(icons.size(), skins.size());
    }
}

TEST(SkinState, UsingTheSkinInUseStoresNothingAndLeavesTheRunnerDressed) {
    test::ShopGame g;
    MyCharacterControl* runner = MyCharacterControl::Instance();
    const std::string hair = runner->m_curHairName;
    // The address is kept because the name would stay the same even if the model were built again.
    SceneObject* hairModel = runner->m_curHair.Get();
    g.Shop().UseSkin(0, 0);
    EXPECT_EQ(g.OnDisk("ShopSave"), "<absent>");
    EXPECT_EQ(runner->m_curHairName, hair);
    EXPECT_EQ(runner->m_curHair.Get(), hairModel) << "the same model, not a new one";
}

TEST(SkinState, VideoSkinNeedingThreeVideosIsOwnedAtTheThird) {
    test::ShopGame g;
    MyShopPanel& shop = g.Shop();
    // Gives -1 when no skin fits, and the check below then stops the test before a key is built
    // from it.
    const int idx = [&] {
        const json& skins = shop.shopData().at("tab_1");
        for (int i = 0; i < static_cast<int>(skins.size()); ++i)
            if (skins[i].at("atype") == 2 && skins[i].at("avalue") == 3) return i;
        return -1;
    }();
    ASSERT_GE(idx, 0) << "the catalogue has a clothes skin for three videos";
    const std::string ad = "ad_1-" + std::to_string(idx), am = "am_1-" + std::to_string(idx);
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        shop.AddAdValue(1, idx);
        // Read from disk in each round: every video is stored at once, not when the third
        // completes the skin.
        const json stored = g.SavedState();
        EXPECT_EQ(stored.at(ad), n);
        // Before the third video the key may be missing, which counts as 0.
        EXPECT_EQ(stored.value(am, 0), n == 3 ? 1 : 0);
    }
    EXPECT_EQ(shop.UsedIndex(1), 0) << "owning does not put it on";
}

// Buying at a purse one short of the price and at the price exactly.
TEST(SkinState, BuyingNeedsTheWholePriceAndStoresPurseAndSkinTogether) {
    struct Case {
        int offset;  // purse minus price
        bool bought;
    };
    // For a price of 100 the purses are 99, 100 and 350, and they should end at 99, 0 and 250.
    for (const Case c : {Case{-1, false}, Case{0, true}, Case{250, true}}) {
        SCOPED_TRACE(c.offset);
        int price = 0, idx = 0;
        {
            // The price comes from the catalogue, so a first game is needed to learn it before the
            // one with the right purse is built.
            test::ShopGame probe;
            idx = probe.FirstOfKind(3, 1, 0);
            price = probe.Price(3, idx);
        }
        const int purse = price + c.offset;
        test::ShopGame g({.gold = purse});
        g.Tap(3, idx);
        MyShopItem& cell = g.Cell(3, idx);
        EXPECT_EQ(g.Shop().uiCharactor->m_curShoes, g.SkinName(3, idx)) << "the tap always tries it on";
        EXPECT_EQ(MyGameLogic::Instance()->m_curGold, c.bought ? purse - price : purse);
        EXPECT_EQ(MainUI::Instance()->goldText->text, std::to_string(c.bought ? purse - price : purse));
        EXPECT_EQ(g.Shop().GetSkinAmount(3, idx), c.bought ? 1 : 0);
        EXPECT_EQ(g.Shop().UsedIndex(3), 0) << "a purchase does not put the skin on";
        // What a kill of the process right now would leave: both changes or neither.
        EXPECT_EQ(g.OnDiskInt("curgold"), c.bought ? purse - price : purse);
        if (c.bought) EXPECT_EQ(g.SavedState().value("am_3-" + std::to_string(idx), 0), 1);
        else EXPECT_EQ(g.OnDisk("ShopSave"), "<absent>");
        // The price disappears exactly when the skin was bought; otherwise it stays for the next
        // try.
        EXPECT_EQ(cell.activeImage->Owner().ActiveSelf(), !c.bought);
    }
}

TEST(SkinState, StoredStateThatIsNotAJsonObjectIsKeptAsideAndTheDefaultUsed) {
    // The first two do not parse. The last two do, but an array or a number has no keys to look
    // up.
    for (const char* broken : {"{\"tab_0\":1,", "not json", "[1,2]", "7"}) {
        SCOPED_TRACE(broken);
        // Has to exist before the game, since the stored state is read while the game is built.
        LogCapture log;
        test::ShopGame g({.shopSave = broken});
        EXPECT_TRUE(log.Contains("kept under \"ShopSave.broken\"", LogLevel::Warning));
        for (int t = 0; t < 4; ++t) EXPECT_EQ(g.Shop().UsedIndex(t), 0);
        EXPECT_EQ(g.Shop().GetSkinAmount(2, 0), 1);
        EXPECT_EQ(g.OnDisk("ShopSave.broken"), broken);
        EXPECT_EQ(g.OnDisk("ShopSave"), "<absent>");
        EXPECT_EQ(MyCharacterControl::Instance()->m_curHairName, g.SkinName(0, 0)) << "the runner is dressed all the same";
    }
}

// Tabs the state lacks, or whose index the catalogue no longer has, get their default; the rest stays.
TEST(SkinState, PartialStateGetsTheDefaultOnlyForTheTabsItGetsWrong) {
    // Tab 0 is valid, tab 1 points past the catalogue, tab 2 holds a string and tab 3 has no index
    // at all, so the last three fall back to skin 0. Owned copies and videos counted so far are
    // kept.
    const json stored = json::parse(R"({"tab_0":2,"am_0-2":1,"tab_1":99,"am_1-5":1,"tab_2":"x","ad_3-2":1,"am_3-0":3})");
    test::ShopGame g({.shopSave = stored.dump()});
    const json& state = g.Shop().saveData();
    EXPECT_EQ(state.at("tab_0"), 2) << "a valid choice stays";
    EXPECT_EQ(state.at("tab_1"), 0);
    EXPECT_EQ(state.at("am_1-0"), 1);
    EXPECT_EQ(state.at("am_1-5"), 1) << "what was owned stays owned";
    EXPECT_EQ(state.at("tab_2"), 0);
    EXPECT_EQ(state.at("am_2-0"), 1);
    EXPECT_EQ(state.at("tab_3"), 0);
    EXPECT_EQ(state.at("am_3-0"), 3) << "a count above the default is not lowered";
    EXPECT_EQ(state.at("ad_3-2"), 1);
    // Skin 2 is in use and owned, so the default copy of skin 0 is not added.
    EXPECT_FALSE(state.contains("am_0-0")) << "a tab that was right is left alone";
    EXPECT_EQ(g.OnDisk("ShopSave"), stored.dump()) << "the repair is stored with the next change only";
    EXPECT_EQ(MyCharacterControl::Instance()->m_curHairName, g.SkinName(0, 2));
}

} // namespace
