// The shop window on the real scene: opening, tabs, the drawing of each cell state, taps that try on and put on.
#include "NamingContract.h"
#include "ShopFixture.h"

#include "character/MyCharacterControl.h"
#include "engine/audio/AudioSystem.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Layers.h"
#include "engine/ui/RectTransform.h"
#include "ui/MainUI.h"

#include <gtest/gtest.h>

using namespace mp;

namespace {

// The hidden check comes first, so a sprite left on a switched-off image is not reported as shown.
// "(none)" tells an active image without a sprite from a hidden one.
std::string Sprite(const Ref<Image>& image) {
    if (!image->Owner().ActiveSelf()) return "(hidden)";
    return image->ActiveSprite() ? image->ActiveSprite()->path : "(none)";
}

TEST(ShopWindow, ShopButtonClicksAndOpensOnTabZeroAndTheCloseButtonShutsIt) {
    test::ShopGame g;
    // Takes out what sounded during setup, so that the list read after the press does not owe its
    // click to anything earlier.
    g.game->world->System<AudioSystem>().TakeSounds();
    EXPECT_FALSE(g.IsOpen());
    g.game->Press("shopBtn");
    EXPECT_TRUE(g.IsOpen());
    EXPECT_EQ(g.Shop().m_curTab, 0);
    const auto sounds = g.game->world->System<AudioSystem>().TakeSounds();
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "btnclick"), sounds.end());
    for (const auto& cell : g.Shop().m_shopItemList) EXPECT_EQ(cell->Owner().ActiveSelf(), cell->Tab() == 0);
    g.game->Press("shopCloseBtn");
    EXPECT_FALSE(g.IsOpen());
}

TEST(ShopWindow, SwitchingTabsShowsTheirCellsWithoutMakingNewOnes) {
    test::ShopGame g;
    g.Open();
    // Addresses, kept to tell a reused cell from one made anew with the same content.
    std::vector<MyShopItem*> before;
    for (const auto& cell : g.Shop().m_shopItemList) before.push_back(cell.Get());
    const Vec2 firstSlot = g.Cell(0, 0).GetComponent<RectTransform>()->AnchoredPosition();
    // Tab 0 is open already, so it comes last and every round is a real change.
    for (int t : {2, 1, 3, 0}) {
        SCOPED_TRACE(t);
        g.Tab(t);
        EXPECT_EQ(g.Shop().m_curTab, t);
        ASSERT_EQ(g.Shop().m_shopItemList.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i) {
            MyShopItem* cell = g.Shop().m_shopItemList[i].Get();
            ASSERT_EQ(cell, before[i]) << "cells are made once";
            EXPECT_EQ(cell->Owner().ActiveSelf(), cell->Tab() == t);
        }
        EXPECT_EQ(g.Cell(t, 0).GetComponent<RectTransform>()->AnchoredPosition(), firstSlot) << "each tab fills the grid from the top";
    }
}

// Every state a cell can show, on the real cell template.
TEST(ShopWindow, CellDrawsEachStateWithItsSprites) {
    // A row holds the owned count, the arguments of UpdateItemInfo and what the cell must then
    // draw. A null activeText goes with a hidden price, whose text and colour are not checked.
    struct Case {
        const char* what;
        int amount;  // copies owned
        bool used;
        int atype, avalue, curvalue;
        const char* active;
        const char* activeText;
        bool red;
        const char* state;
        const char* amountText;
        const char* base;
    };
    // Kind 3 has no price and shows a lock or its count, kind 2 the videos seen out of those
    // needed, kind 1 a price that is red while the purse is below it: 99 against 100 is red, 100
    // against 100 is not. Owning a skin hides the price and shows the state sprite instead.
    const Case cases[] = {
        {"not sold, not owned", 0, false, 3, 0, 0, "(hidden)", nullptr, false, "UI/Font/lock", "", "UI/Shop_NoUseBG"},
        {"not sold, owned, in use", 1, true, 3, 0, 0, "(hidden)", nullptr, false, "UI/Font/Use", "x1", "UI/Shop_UseBG"},
        {"not sold, two owned", 2, false, 3, 0, 0, "(hidden)", nullptr, false, "UI/Font/Unlock", "x2", "UI/Shop_NoUseBG"},
        {"videos, none yet", 0, false, 2, 3, 0, "UI/Movie_ICON", "0 / 3", false, "(hidden)", "", "UI/Shop_NoUseBG"},
        {"videos, two of three", 0, false, 2, 3, 2, "UI/Movie_ICON", "2 / 3", false, "(hidden)", "", "UI/Shop_NoUseBG"},
        {"gold, purse short", 0, false, 1, 100, 99, "UI/Shop_Gold", "100", true, "(hidden)", "", "UI/Shop_NoUseBG"},
        {"gold, purse enough", 0, false, 1, 100, 100, "UI/Shop_Gold", "100", false, "(hidden)", "", "UI/Shop_NoUseBG"},
        {"gold, owned", 1, false, 1, 100, 0, "(hidden)", nullptr, false, "UI/Font/Unlock", "", "UI/Shop_NoUseBG"},
        {"gold, owned, in use", 1, true, 1, 100, 0, "(hidden)", nullptr, false, "UI/Font/Use", "", "UI/Shop_UseBG"},
    };
    test::ShopGame g;
    g.Open();
    g.Tab(1);
    // Skins 5, 6 and 7 of tab 1 stand for the owned counts 0, 1 and 2.
    g.Shop().AddSkinAmount(1, 6);
    g.Shop().AddSkinAmount(1, 7);
    g.Shop().AddSkinAmount(1, 7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // UpdateItemInfo takes no owned count, so the row picks a cell whose skin already has it:
        // amount 2 gives skin 7, which got two copies above.
        MyShopItem& cell = g.Cell(1, 5 + c.amount);
        cell.UpdateItemInfo(c.used, c.atype, c.avalue, c.curvalue);
        EXPECT_EQ(Sprite(cell.activeImage), c.active);
        if (c.activeText) {
            EXPECT_EQ(cell.activeText->text, c.activeText);
            EXPECT_EQ(cell.activeText->color == Color(1, 0, 0, 1), c.red);
        }
        EXPECT_EQ(Sprite(cell.stateImage), c.state);
        EXPECT_EQ(cell.amountText->text, c.amountText);
        EXPECT_EQ(Sprite(cell.baseImage), c.base);
        EXPECT_EQ(Sprite(cell.iconImage), "Icons/" + g.Shop().shopData().at("tab_1").at(cell.Idx()).at("icon").get<std::string>());
    }
}

TEST(ShopWindow, BuyingWithTheExactPurseRedrawsEveryCellSoOtherPricesTurnRed) {
    int idx = 0, price = 0;
    {
        // The purse is set when the game is built, so a first game serves to look up the price and
        // ends with this block.
        test::ShopGame probe;
        idx = probe.FirstOfKind(0, 1);
        price = probe.Price(0, idx);
    }
    test::ShopGame g({.gold = price});
    g.Tap(0, idx);
    EXPECT_EQ(MyGameLogic::Instance()->m_curGold, 0);
    EXPECT_EQ(Sprite(g.Cell(0, idx).stateImage), "UI/Font/Unlock");
    const int other = g.FirstOfKind(0, 1, idx);
    EXPECT_EQ(g.Cell(0, other).activeText->color, Color(1, 0, 0, 1)) << "the purse is empty now";
    EXPECT_EQ(g.Cell(2, g.FirstOfKind(2, 1)).m_curvalue, 0) << "cells of hidden tabs are redrawn too";
}

// Names and textures are both checked: with a shared material the texture tried on the preview
// would show on the runner too, while his recorded skin name stayed right.
TEST(ShopWindow, TapOnASkinNotOwnedTriesItOnTheRunnerKeepsHisOwn) {
    test::ShopGame g;
    MyCharacterControl* runner = MyCharacterControl::Instance();
    const int idx = g.FirstOfKind(1, 1);
    g.Tap(1, idx);
    EXPECT_EQ(g.Preview().m_curClothes, g.SkinName(1, idx));
    EXPECT_EQ(runner->m_curClothes, g.SkinName(1, 0));
    EXPECT_EQ(g.Preview().m_clothes->Main().texture->path, "Skins/" + g.SkinName(1, idx));
    EXPECT_NE(runner->m_clothes->Main().texture->path, "Skins/" + g.SkinName(1, idx)) << "each figure has its own materials";
}

TEST(ShopWindow, TapOnAnOwnedSkinPutsItOnBothAndMovesTheInUseBackground) {
    test::ShopGame g;
    MyCharacterControl* runner = MyCharacterControl::Instance();
    const int idx = 3;
    // Owning a copy beforehand turns the tap from trying on into putting on.
    g.Shop().AddSkinAmount(2, idx);
    g.Tap(2, idx);
    EXPECT_EQ(g.Shop().UsedIndex(2), idx);
    EXPECT_EQ(g.SavedState().at("tab_2"), idx);
    EXPECT_EQ(runner->m_curPants, g.SkinName(2, idx));
    EXPECT_EQ(runner->m_pants->Main().texture->path, "Skins/" + g.SkinName(2, idx));
    EXPECT_EQ(g.Preview().m_curPants, g.SkinName(2, idx));
    EXPECT_EQ(Sprite(g.Cell(2, idx).baseImage), "UI/Shop_UseBG");
    EXPECT_EQ(Sprite(g.Cell(2, idx).stateImage), "UI/Font/Use");
    // Skin 0 was in use until now and has to be redrawn as merely owned, or two cells would carry
    // the in-use background.
    EXPECT_EQ(Sprite(g.Cell(2, 0).baseImage), "UI/Shop_NoUseBG");
    EXPECT_EQ(Sprite(g.Cell(2, 0).stateImage), "UI/Font/Unlock");
}

TEST(ShopWindow, ReopeningTheShopShowsThePreviewInTheSkinsInUse) {
    test::ShopGame g;
    // Hair is a model and shoes are a texture, so both ways of dressing have to be undone.
    g.Tap(0, 4);
    g.Tap(3, 6);
    // Without this stop a tap that did nothing would leave the preview as it was and let the
    // checks below pass.
    ASSERT_EQ(g.Preview().m_curHairName, g.SkinName(0, 4));
    // Held across the reopening to see the model go: it tests false once the object is destroyed.
    Ref<SceneObject> tried = g.Preview().m_curHair;
    g.game->Press("shopCloseBtn");
    g.Open();
    EXPECT_EQ(g.Preview().m_curHairName, g.SkinName(0, 0));
    EXPECT_EQ(g.Preview().m_curShoes, g.SkinName(3, 0));
    EXPECT_EQ(g.Preview().m_shoes->Main().texture->path, "Skins/" + g.SkinName(3, 0));
    EXPECT_FALSE(tried) << "the hair tried on is gone";
    EXPECT_EQ(MyCharacterControl::Instance()->m_curHairName, g.SkinName(0, 0)) << "trying on never dresses the runner";
}

TEST(ShopWindow, PreviewHairIsOnTheInterfaceLayerUnderThePreviewHead) {
    test::ShopGame g;
    g.Tap(0, 2);
    SceneObject* hair = g.Preview().m_curHair.Get();
    ASSERT_NE(hair, nullptr);
    EXPECT_EQ(hair->Layer(), Layers::NameToLayer("UI"));
    EXPECT_EQ(hair->Parent(), g.Preview().hairTransform.Get());
    EXPECT_EQ(hair->GetTransform().LocalPosition(), Vec3(0));
    EXPECT_EQ(g.Preview().hairTransform->Layer(), Layers::NameToLayer("UI"));
}

} // namespace

namespace {

TEST(ShopWindow, ShopObjectsAndCellPartsAreNamedAfterTheirFields) {
    test::ShopGame g;
    test::FieldNameCheck shop;
    g.Shop().Fields(shop);
    // The counts catch a Fields that hands nothing to the check, which would otherwise pass.
    EXPECT_EQ(shop.checked, 4);
    test::FieldNameCheck cell({"baseImage"});  // the cell's own backing, on the cell named by its place
    g.Cell(1, 2).Fields(cell);
    EXPECT_EQ(cell.checked, 5);
    // baseImage sits on the cell object itself, which is named by tab and index, so the name check
    // above leaves it out.
    EXPECT_EQ(g.Cell(1, 2).baseImage->Owner().Name(), "ShopItem_1_2");
}

} // namespace

namespace {

// The interface camera draws the canvas after the 3D figure and tests depth: a panel must be nearer the
// camera than the whole figure to cover it.
TEST(ShopWindow, PanelsThatOpenOverTheShopStandBetweenThePreviewAndTheCamera) {
    test::ShopGame g;
    g.Open();
    g.game->Frame();
    MainUI* ui = MainUI::Instance();
    const float figure = g.Preview().GetTransform().Position().z;
    float nearest = figure;
    // Parts of the figure reach out from its pivot, so the smallest z over all its meshes counts;
    // the pivot is the starting value.
    for (const auto* r : g.Preview().Owner().GetComponentsInChildren<MeshRenderer>(true)) nearest = std::min(nearest, r->GetTransform().Position().z);
    const float camera = g.game->world->Find("/UICamera")->GetTransform().Position().z;
    // Settles the direction the checks rely on: the camera has the smaller z, so smaller means
    // nearer to it.
    ASSERT_LT(camera, nearest);
    for (SceneObject* panel : {ui->setPanel.Get(), ui->waitAdPanel.Get()}) {
        SCOPED_TRACE(panel->Name());
        const float z = panel->GetTransform().Position().z;
        // With the camera at -10 and the nearest mesh at -1, a panel would have to stand between
        // -9.7 and -1.6.
        EXPECT_GT(z, camera + 0.3f) << "in front of the near plane";
        EXPECT_LT(z, nearest - 0.6f) << "in front of the figure";
    }
}

} // namespace
