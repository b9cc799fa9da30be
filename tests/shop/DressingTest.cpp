// Dressing the runner and the preview on the real scene: first-run loads, new hair for old, missing skins.
#include "ShopFixture.h"

#include "character/MyCharacterControl.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/core/Log.h"
#include "engine/render/Texture.h"
#include "engine/scene/Layers.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace mp;
using nlohmann::json;

namespace {

// The packaged catalogue with some skins renamed, in an overlay folder searched first.
class CatalogueOverlay {
public:
    // Each rename is tab, index and new name: {1, 0, "clothes"} sets the name of tab_1[0]. Price,
    // way and place stay as packaged.
    explicit CatalogueOverlay(const std::vector<std::tuple<int, int, std::string>>& renames) {
        std::ifstream in(std::filesystem::path(MP_ASSET_DIR) / "Configs/shop.json");
        json shop = json::parse(in);
        for (const auto& [tab, idx, name] : renames) shop["tab_" + std::to_string(tab)][idx]["name"] = name;
        std::filesystem::create_directories(dir.Path() / "Configs");
        std::ofstream(dir.Path() / "Configs/shop.json") << shop.dump();
    }
    std::vector<std::string> Dirs() const { return {dir.Path().string()}; }
    test::TempDir dir;
};

// Before the first frame the runner's dressed materials show a marker, so a load can be told from none.
struct MarkedRunner {
    // Must be built before anyone runs a frame on this game: it puts the marker on the three
    // materials and then runs the first frame itself. Whatever no longer shows the marker
    // afterwards was loaded in that frame.
    explicit MarkedRunner(test::GameWorld& game) {
        runner = MyCharacterControl::Instance();
        marker = LoadAsset<Texture>("Textures/slow_floor");
        for (Material* m : {runner->m_clothes.get(), runner->m_pants.get(), runner->m_shoes.get()}) m->SetTexture("_MainTex", marker);
        game.Frame();
    }
    // Compares the texture object, not its picture, so a load counts even if the two would look
    // alike.
    bool Untouched(const std::shared_ptr<Material>& m) const { return m->Main().texture == marker; }
    MyCharacterControl* runner;
    std::shared_ptr<Texture> marker;
};

TEST(Dressing, RunnerLoadsOnlyTexturesWhoseNamesDifferFromWhatItsModelWears) {
    struct Case {
        const char* what;
        std::vector<std::tuple<int, int, std::string>> renames;
        bool clothes, pants, shoes;  // expected to be loaded
    };
    // On a first run skin 0 of each tab is in use, and a texture is loaded only if its name
    // differs from the model's "clothes", "pants" or "shoes". The last case leaves tab 2 with its
    // packaged name, so only the trousers are loaded.
    const Case cases[] = {
        {"packaged catalogue", {}, true, true, true},
        {"first skins named as the model's", {{1, 0, "clothes"}, {2, 0, "pants"}, {3, 0, "shoes"}}, false, false, false},
        {"only the trousers differ", {{1, 0, "clothes"}, {3, 0, "shoes"}}, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CatalogueOverlay overlay(c.renames);
        // A ShopGame would not do here: its constructor already runs a frame, before the marker
        // could be set.
        test::GameWorld game({}, {}, overlay.Dirs());
        MarkedRunner marked(game);
        EXPECT_EQ(!marked.Untouched(marked.runner->m_clothes), c.clothes);
        EXPECT_EQ(!marked.Untouched(marked.runner->m_pants), c.pants);
        EXPECT_EQ(!marked.Untouched(marked.runner->m_shoes), c.shoes);
        const MyShopPanel& shop = *MyShopPanel::Instance();
        EXPECT_EQ(marked.runner->m_curClothes, shop.Entry(1, 0)->at("name").get<std::string>());
        ASSERT_NE(marked.runner->m_curHair.Get(), nullptr) << "the hair model is always made once";
        EXPECT_EQ(marked.runner->m_curHairName, shop.Entry(0, 0)->at("name").get<std::string>());
        // A single child shows that dressing at start-up did not leave a second hair model on the
        // head.
        EXPECT_EQ(marked.runner->hairTransform->Children().size(), 1u);
    }
}

TEST(Dressing, NewHairReplacesTheOldModelAndTheSameHairDoesNothing) {
    test::ShopGame g;
    MyCharacterControl* runner = MyCharacterControl::Instance();
    SceneObject* head = runner->hairTransform.Get();
    // A handle and not a plain pointer, so that it can be asked later whether the old model still
    // exists.
    Ref<SceneObject> first = runner->m_curHair;
    ASSERT_TRUE(first);
    // The skin is added to the owned ones first, then put on.
    g.Shop().AddSkinAmount(0, 3);
    g.Shop().UseSkin(0, 3);
    EXPECT_FALSE(first) << "the old model is gone at once";
    ASSERT_EQ(head->Children().size(), 1u);
    SceneObject* made = head->Children().front().get();
    EXPECT_EQ(made, runner->m_curHair.Get());
    EXPECT_EQ(runner->m_curHairName, g.SkinName(0, 3));
    // Position and scale are relative to the head, so zero and one mean the new model sits exactly
    // where its parent is.
    EXPECT_EQ(made->GetTransform().LocalPosition(), Vec3(0));
    EXPECT_EQ(made->GetTransform().LocalScale(), Vec3(1));
    EXPECT_NE(made->Layer(), Layers::NameToLayer("UI")) << "the runner's hair stays on the road's layer";
    // Asks for the hair already worn. The same object afterwards shows that it was not destroyed
    // and made again.
    runner->UpdateSkin(0, 3);
    EXPECT_EQ(runner->m_curHair.Get(), made);
    EXPECT_EQ(head->Children().size(), 1u);
}

TEST(Dressing, SkinMissingFromTheTreeIsReportedAndTheFigureKeepsWhatItWore) {
    // Only the names point nowhere; the entries themselves are valid, so both skins can still be
    // owned and chosen and the trouble shows only when the model or texture is loaded.
    CatalogueOverlay overlay({{0, 1, "no_such_hair"}, {1, 1, "no_such_cloth"}});
    test::TempDir data;
    test::GameWorld game({}, data.Path(), overlay.Dirs());
    game.Frame();
    game.Press("shopBtn");  // the preview wears the skins in use
    MyShopPanel& shop = *MyShopPanel::Instance();
    MyCharacterControl* runner = MyCharacterControl::Instance();
    SceneObject* hair = runner->m_curHair.Get();
    const auto clothes = runner->m_clothes->Main().texture;
    for (int tab : {0, 1}) {
        SCOPED_TRACE(tab);
        // A new capture for each tab, so the warning for hair cannot pass for the one for clothes.
        // Hair is looked up under Hairs, clothes under Skins.
        LogCapture log;
        shop.AddSkinAmount(tab, 1);
        shop.UseSkin(tab, 1);
        EXPECT_TRUE(log.Contains(tab == 0 ? "\"Hairs/no_such_hair\" is missing" : "\"Skins/no_such_cloth\" is missing", LogLevel::Warning));
    }
    // Model and name have to stay together: if the name moved on without the model, it would speak
    // of hair that the runner does not wear.
    EXPECT_EQ(runner->m_curHair.Get(), hair);
    EXPECT_EQ(runner->m_curHairName, shop.Entry(0, 0)->at("name").get<std::string>());
    EXPECT_EQ(runner->m_clothes->Main().texture, clothes);
    EXPECT_EQ(runner->m_curClothes, shop.Entry(1, 0)->at("name").get<std::string>());
    // The preview likewise, and the runner can still take a skin that is there.
    shop.UpdateSkin(0, 1);
    EXPECT_EQ(shop.uiCharactor->m_curHairName, shop.Entry(0, 0)->at("name").get<std::string>());
    // Skin 2 is not renamed by the overlay, so this shows that a failed change does not block the
    // next one.
    shop.AddSkinAmount(0, 2);
    shop.UseSkin(0, 2);
    EXPECT_EQ(runner->m_curHairName, shop.Entry(0, 2)->at("name").get<std::string>());
}

} // namespace

namespace {

TEST(Dressing, CatalogueThatDoesNotParseLeavesAnEmptyShopAndTheRunnerAsModelled) {
    test::TempDir overlay;
    std::filesystem::create_directories(overlay.Path() / "Configs");
    // The text stops inside the first tab's array, so parsing itself fails and not even the tab
    // count of 4 is used.
    std::ofstream(overlay.Path() / "Configs/shop.json") << "{\"tabcount\": 4, \"tab_0\": [";
    LogCapture log;
    test::GameWorld game({}, {}, {overlay.Path().string()});
    game.Frame();
    EXPECT_TRUE(log.Contains("shop catalogue", LogLevel::Error));
    EXPECT_EQ(MyShopPanel::Instance()->TabCount(), 0);
    EXPECT_TRUE(MyShopPanel::Instance()->m_shopItemList.empty());
    MyCharacterControl* runner = MyCharacterControl::Instance();
    // With no catalogue there is no skin name to take, so the runner keeps the name and texture
    // its model came with.
    EXPECT_EQ(runner->m_curClothes, "clothes");
    EXPECT_EQ(runner->m_clothes->Main().texture->path, "Skins/clothes") << "the model's own dress";
    game.Press("shopBtn");
    EXPECT_TRUE(MyShopPanel::Instance()->shopPanel->ActiveSelf()) << "an empty shop still opens and closes";
}

} // namespace
