// The look of the road and its effects: smashes that land on the road, warm bites, scenery that stays out of
// the way, the textured road with its curbs and the moving sea.
#include "ContentHelpers.h"

#include "engine/fx/Debris.h"
#include "engine/fx/ParticleEmitter.h"
#include "engine/physics/Collider.h"
#include "engine/render/TextureScroller.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

namespace mp {
namespace {

using contenttest::DrawnExtent;
using contenttest::Extent;
using contenttest::PackagedAssets;

class LookContent : public ::testing::Test {
protected:
    test::TestWorld tw;
};

// Obstacle effects are shown 2.5 above the runner's feet, which stand on the road at height 0.
TEST_F(LookContent, EverySmashThrowsPiecesInTheObstaclesColoursThatLandOnTheRoad) {
    const struct {
        const char* effect;
        const char* material;  // one of the smashed obstacle's own materials
    } cases[] = {{"broken_red", "Materials/Level/DeadBox1"},
                 {"broken_blue", "Materials/Level/RotateBar"},
                 {"broken_green", "Materials/Level/Board"},
                 {"broken_black", "Materials/Level/Lifting"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.effect);
        SceneObject* e = SceneLoader::Instantiate(tw.world, std::string("Effects/") + c.effect);
        ASSERT_NE(e, nullptr);
        e->GetTransform().SetPosition({0, 2.5f, 0});
        Ref<SceneObject> effect(e);
        Debris* debris = e->GetComponent<Debris>();
        ASSERT_NE(debris, nullptr) << "the pieces live on the root, longest of all its parts";
        tw.Frame();
        ASSERT_GE(debris->Pieces().size(), 8u);
        bool own = false;
        for (const auto& m : debris->materials) own = own || (m && m->path == c.material);
        EXPECT_TRUE(own) << "pieces of the obstacle's own colour";
        EXPECT_FALSE(e->GetComponentsInChildren<ParticleEmitter>().empty()) << "a flash, sparks and dust with them";
        tw.Seconds(0.75);
        float lowest = 1e9f;
        int down = 0;
        for (const auto& p : debris->Pieces()) {
            lowest = std::min(lowest, p.position.y - p.radius * debris->Shrink());
            if (p.position.y < 0.6f) ++down;
        }
        EXPECT_GT(lowest, -0.01f) << "nothing sinks into the road";
        EXPECT_GT(down, 0) << "pieces have come down on the road";
        tw.Seconds(0.8);
        EXPECT_FALSE(effect) << "gone once played";
    }
}

TEST_F(LookContent, EatingShowsWarmSparklesNotAGreenPuff) {
    SceneObject* e = SceneLoader::Instantiate(tw.world, "Effects/chishiwu");
    ASSERT_NE(e, nullptr);
    const auto emitters = e->GetComponentsInChildren<ParticleEmitter>();
    ASSERT_FALSE(emitters.empty());
    bool sparkles = false;
    for (ParticleEmitter* p : emitters) {
        SCOPED_TRACE(p->Owner().Path());
        EXPECT_GT(p->startColor.r, p->startColor.g * 0.98f) << "warm: more red than green";
        EXPECT_GT(p->startColor.r, p->startColor.b);
        sparkles = sparkles || p->texture != nullptr;
    }
    EXPECT_TRUE(sparkles) << "shaped sparkles, not only soft discs";
    EXPECT_NE(e->GetComponentInChildren<Debris>(), nullptr) << "crumbs";
}

// Road pieces and the scene's road parts, as their files say: what is only seen carries no collider and
// stays off the road, so the gameplay geometry is what it was.
TEST_F(LookContent, CurbsCapsPillarsAndSceneryAreOnlySeenAndStayOffTheRoad) {
    for (const std::string& path : PackagedAssets("Elements/Roads", ".json")) {
        SCOPED_TRACE(path);
        SceneObject* piece = SceneLoader::Instantiate(tw.world, path);
        ASSERT_NE(piece, nullptr);
        const bool straight = path.find("Group_Z") == std::string::npos;
        for (const char* name : {"CurbLeft", "CurbRight", "WallCapLeft", "WallCapRight"}) {
            if (!straight) break;
            SceneObject* o = piece->Find(name);
            ASSERT_NE(o, nullptr) << name;
            EXPECT_EQ(o->GetComponent<Collider>(), nullptr) << name;
        }
        EXPECT_EQ(piece->Find("Pillar")->GetComponent<Collider>(), nullptr);
        if (!straight) continue;
        SceneObject* scenery = piece->Find("Scenery");
        ASSERT_NE(scenery, nullptr);
        EXPECT_EQ(scenery->GetComponentInChildren<Collider>(), nullptr);
        for (const auto& item : scenery->Children()) {
            const Extent e = DrawnExtent(*item);
            ASSERT_FALSE(e.Empty()) << item->Name();
            const bool cloud = item->Name() == "Cloud";
            EXPECT_GT(std::min(std::abs(e.min.x), std::abs(e.max.x)), 4.0f) << item->Name() << " beside the road, not on it";
            EXPECT_GT(e.min.x * e.max.x, 0.0f) << item->Name() << " all on one side";
            if (cloud) EXPECT_GT(e.min.y, 8.0f) << "clouds up in the sky";
            else EXPECT_LT(e.max.y, -0.6f) << item->Name() << " below the road";
        }
        tw.world.DestroyNow(piece);
    }
}

TEST_F(LookContent, TheRoadIsTexturedAndTheSeaMoves) {
    for (const char* path : {"Materials/Level/Floor", "Materials/Level/FloorTurn", "Materials/Level/Curb", "Materials/Level/Sea"}) {
        auto m = LoadAsset<Material>(path);
        ASSERT_NE(m, nullptr) << path;
        EXPECT_NE(m->GetTexture(Material::kMainTex), nullptr) << path;
    }
    std::ifstream file(std::filesystem::path(MP_ASSET_DIR) / "Scenes" / "main.json");
    const auto scene = nlohmann::json::parse(file);
    SceneObject* root = nullptr;
    for (const auto& object : scene["objects"])
        if (object.value("name", "") == "Environment") root = SceneLoader::BuildTree(tw.world, object, "main.json", nullptr);
    ASSERT_NE(root, nullptr);
    tw.world.Awaken(root);
    SceneObject* sea = root->Find("Sea");
    ASSERT_NE(sea, nullptr);
    auto* scroller = sea->GetComponent<TextureScroller>();
    ASSERT_NE(scroller, nullptr);
    Renderer* r = sea->GetComponent<Renderer>();
    ASSERT_NE(r, nullptr);
    tw.Frame();
    const Vec2 before = r->GetMaterial(0)->GetTextureOffset(Material::kMainTex);
    tw.Seconds(1);
    const Vec2 after = r->GetMaterial(0)->GetTextureOffset(Material::kMainTex);
    EXPECT_GT(glm::length(after - before), 0.005f) << "the waves drift";
    EXPECT_EQ(r->SharedMaterials()[0]->GetTextureOffset(Material::kMainTex), Vec2(0)) << "the shared material stays still";
}

} // namespace
} // namespace mp
