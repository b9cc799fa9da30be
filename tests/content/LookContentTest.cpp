// The look of the road and its effects: smashes that land on the road, warm bites, scenery that stays out of
// the way, the textured road with its curbs and the moving sea.
#include "ContentHelpers.h"

#include "engine/fx/Debris.h"
#include "engine/fx/ParticleEmitter.h"
#include "engine/physics/Collider.h"
#include "engine/render/TextureScroller.h"
#include "engine/scene/VariantPicker.h"
#include "level/MyGameStage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <nlohmann/json.hpp>

namespace mp {
namespace {

using contenttest::DrawnExtent;
using contenttest::Extent;
using contenttest::PackagedAssets;

// Instantiates packaged effects, road pieces and parts of the main scene in a bare world and
// measures what they draw, mostly as world-space boxes from DrawnExtent. Effects are run for a
// while and judged by where their pieces are; road pieces are checked for position, missing
// colliders and a single shown scenery look. Scene areas are built straight from the scene's JSON,
// one root object at a time, so no running game is needed. Limits such as 1.4 for the wall tops
// and 8.6 for the outer wall's radius tie these checks to the road's dimensions.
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
        // Moved before the first frame, so that the effect begins from its in-game height and the
        // pieces have a real fall to the road.
        e->GetTransform().SetPosition({0, 2.5f, 0});
        Ref<SceneObject> effect(e);
        Debris* debris = e->GetComponent<Debris>();
        ASSERT_NE(debris, nullptr) << "the pieces live on the root, longest of all its parts";
        tw.Frame();
        ASSERT_GE(debris->Pieces().size(), 8u);
        // Tells by asset path whether one of the debris materials is the obstacle's own; empty
        // slots are skipped.
        bool own = false;
        for (const auto& m : debris->materials) own = own || (m && m->path == c.material);
        EXPECT_TRUE(own) << "pieces of the obstacle's own colour";
        EXPECT_FALSE(e->GetComponentsInChildren<ParticleEmitter>().empty()) << "a flash, sparks and dust with them";
        // Long enough for pieces to come down, yet before the effect ends: the pieces are read
        // here, and after 0.8 s more the whole effect must be gone.
        tw.Seconds(0.75);
        float lowest = 1e9f;
        int down = 0;
        for (const auto& p : debris->Pieces()) {
            // Underside of the piece at its present, shrunken size. A piece at height 0.1 with
            // radius 0.2 and a shrink of 0.5 reaches down to 0, just touching the road; without
            // the shrink it would seem to be 0.1 below it.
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
        // The factor leaves room for pure yellow: red 1 against green 1 passes, since 1 > 0.98,
        // while red 0.9 against green 1 fails.
        EXPECT_GT(p->startColor.r, p->startColor.g * 0.98f) << "warm: more red than green";
        EXPECT_GT(p->startColor.r, p->startColor.b);
        sparkles = sparkles || p->texture != nullptr;
    }
    EXPECT_TRUE(sparkles) << "shaped sparkles, not only soft discs";
    EXPECT_NE(e->GetComponentInChildren<Debris>(), nullptr) << "crumbs";
}

// Road pieces and the scene's road parts, as their files say: what is only seen carries no collider and
// stays off the road, so the gameplay geometry is what it was.
namespace {
// Unlike DrawnExtent on an object, this includes inactive renderers. Scenery looks that are hidden
// until picked have to be measured too, or a badly placed one would pass.
Extent AllDrawn(SceneObject& root) {
    Extent e;
    for (Renderer* r : root.GetComponentsInChildren<Renderer>(true)) e.Add(DrawnExtent(*r));
    return e;
}

// Distance on the ground from a point to a box, height ignored and 0 when the point is inside. For
// each axis at most one of the two differences is positive. A box from x 2 to 5 and z 1 to 4 seen
// from (0, 0) gives dx = 2 and dz = 1, so about 2.24.
float DistanceFrom(const Extent& e, float x, float z) {
    const float dx = std::max({e.min.x - x, 0.0f, x - e.max.x}), dz = std::max({e.min.z - z, 0.0f, z - e.max.z});
    return std::hypot(dx, dz);
}
} // namespace

TEST_F(LookContent, CurbsCapsPillarsAndSceneryAreOnlySeenAndStayOffTheRoad) {
    for (const std::string& path : PackagedAssets("Elements/Roads", ".json")) {
        SCOPED_TRACE(path);
        SceneObject* piece = SceneLoader::Instantiate(tw.world, path);
        ASSERT_NE(piece, nullptr);
        // Turns are told from straight pieces by their path alone, so a new turn needs Group_Z in
        // its name to get the turn checks below.
        const bool straight = path.find("Group_Z") == std::string::npos;
        // A turn shows its paving apart from the floor's collider.
        const Extent floor = AllDrawn(*piece->Find(straight ? "Floor" : "FloorTop"));
        ASSERT_FALSE(floor.Empty());
        for (const char* name : {"CurbLeft", "CurbRight", "WallCapLeft", "WallCapRight"}) {
            SceneObject* o = piece->Find(name);
            ASSERT_NE(o, nullptr) << name;
            EXPECT_EQ(o->GetComponent<Collider>(), nullptr) << name;
            const Extent e = AllDrawn(*o);
            ASSERT_FALSE(e.Empty()) << name;
            if (std::string(name).starts_with("Curb")) {
                EXPECT_GE(e.min.y, -0.001f) << name << " lies on the road";
                EXPECT_LT(e.max.y, 0.05f) << name << " too low to trip over";
                EXPECT_GE(e.min.x, floor.min.x - 0.01f) << name << " on the floor";
                EXPECT_LE(e.max.x, floor.max.x + 0.01f) << name << " on the floor";
                EXPECT_GE(e.min.z, floor.min.z - 0.01f) << name << " on the floor";
                EXPECT_LE(e.max.z, floor.max.z + 0.01f) << name << " on the floor";
            } else {
                // The wall's top is at 1.4, so a cap has to begin below that height and end above
                // it; one that floats over the wall or is buried in it fails.
                EXPECT_LT(e.min.y, 1.4f) << name << " sits on the wall's top";
                EXPECT_GT(e.max.y, 1.4f) << name << " sits on the wall's top";
            }
        }
        EXPECT_EQ(piece->Find("Pillar")->GetComponent<Collider>(), nullptr);
        if (!straight) {
            // The curbs of a turn follow its walls: the outer one inside the outer wall, the inner one round the
            // post, and the outer cap lies along the outer wall's top.
            SceneObject* post = piece->Find("InnerWall");
            ASSERT_NE(post, nullptr);
            // The inner post's position is the centre of the turn, and the radii below are
            // measured from it on the ground.
            const Vec3 pivot = post->GetTransform().Position();
            for (const char* name : {"CurbLeft", "CurbRight"}) {
                auto* r = piece->Find(name)->GetComponent<Renderer>();
                const Mat4& m = r->GetTransform().LocalToWorld();
                float lo = 1e9f, hi = 0;
                // Measures the vertices themselves, because a box around a curved curb says
                // nothing about its radius.
                for (const Vec3& p : r->mesh->positions) {
                    const Vec3 w(m * Vec4(p, 1));
                    lo = std::min(lo, std::hypot(w.x - pivot.x, w.z - pivot.z));
                    hi = std::max(hi, std::hypot(w.x - pivot.x, w.z - pivot.z));
                }
                // A curb must lie wholly in one of two rings, close round the post or just inside
                // the outer wall. Radii of 2.1 to 2.5 pass and so do 7.7 to 8.1, but 2.1 to 8.1
                // fails. Either ring is accepted for either name, as left and right change places
                // with the turn's direction.
                EXPECT_TRUE((lo > 2.09f && hi < 2.51f) || (lo > 7.69f && hi < 8.11f)) << name << " radii " << lo << ".." << hi;
            }
            SceneObject* paving = piece->Find("FloorTop");
            EXPECT_EQ(paving->GetComponent<Collider>(), nullptr) << "the floor's own collider carries the runner";
            const Mat4& pm = paving->GetTransform().LocalToWorld();
            float reach = 0;
            // The farthest vertex is taken and not a box corner: a quarter disc of radius 8.6 has
            // a box corner about 12.2 from its centre, though no paving lies there.
            for (const Vec3& p : paving->GetComponent<Renderer>()->mesh->positions) {
                const Vec3 w(pm * Vec4(p, 1));
                reach = std::max(reach, std::hypot(w.x - pivot.x, w.z - pivot.z));
            }
            EXPECT_LT(reach, 8.61f) << "no paving sticks out past the outer wall";
            const Extent wall = AllDrawn(*piece->Find("OuterWall"));
            const bool rightTurn = path.find("Road_R") != std::string::npos;
            // In a right turn the outer side is the runner's left, and in a left turn its right.
            const Extent cap = AllDrawn(*piece->Find(rightTurn ? "WallCapLeft" : "WallCapRight"));
            // Steps through axes 0 and 2, x and z; height is left out because the cap sits on top
            // of the wall.
            for (int k = 0; k < 3; k += 2) {
                EXPECT_NEAR(cap.min[k], wall.min[k], 0.4f) << "the outer cap along the outer wall, axis " << k;
                EXPECT_NEAR(cap.max[k], wall.max[k], 0.4f) << "the outer cap along the outer wall, axis " << k;
            }
        }
        SceneObject* scenery = piece->Find("Scenery");
        ASSERT_NE(scenery, nullptr);
        EXPECT_EQ(scenery->GetComponentInChildren<Collider>(true), nullptr);
        ASSERT_NE(scenery->GetComponent<VariantPicker>(), nullptr) << "each placed piece picks its own look";
        ASSERT_GE(scenery->Children().size(), 3u) << "looks to pick from";
        int shown = 0;
        // ActiveSelf reads each look's own switch, so the count does not depend on whether its
        // parents are active.
        for (const auto& look : scenery->Children()) shown += look->ActiveSelf() ? 1 : 0;
        EXPECT_EQ(shown, 1) << "one look shown before the builder picks";
        // The turn's outside: the quarter its floor lies in, seen from the pivot.
        const Vec3 pivot = straight ? Vec3(0) : piece->Find("InnerWall")->GetTransform().Position();
        // Only the signs of x and z are used below. A floor centred at (-4, 0, 4) from the pivot
        // puts the outside of the turn at negative x and positive z.
        const Vec3 quarter = (floor.min + floor.max) * 0.5f - pivot;
        // Collects distinct meshes over all looks of the piece, so the same model placed several
        // times counts once.
        std::set<const Mesh*> kinds;
        for (const auto& look : scenery->Children()) {
            SCOPED_TRACE(look->Name());
            EXPECT_FALSE(look->Children().empty());
            for (const auto& item : look->Children()) {
                const Extent e = AllDrawn(*item);
                ASSERT_FALSE(e.Empty()) << item->Name();
                const bool cloud = item->Name() == "Cloud";
                if (cloud) {
                    EXPECT_GT(e.min.y, 8.0f) << "clouds up in the sky";
                } else {
                    EXPECT_LT(e.max.y, -0.6f) << item->Name() << " below the road";
                }
                kinds.insert(item->GetComponent<Renderer>()->mesh.get());
                if (straight) {
                    // Tests the edge nearest the road's middle line, whichever side the item is
                    // on. This alone would accept an item from -5 to 6, which spans the road.
                    EXPECT_GT(std::min(std::abs(e.min.x), std::abs(e.max.x)), 4.0f) << item->Name() << " beside the road, not on it";
                    // Closes that gap: both edges must have the same sign. From -5 to 6 the
                    // product is -30 and fails, from 5 to 9 it is 45 and passes.
                    EXPECT_GT(e.min.x * e.max.x, 0.0f) << item->Name() << " all on one side";
                    // The remaining checks are about a turn's pivot and quarter, which a straight
                    // piece does not have.
                    continue;
                }
                // The box is at least as near as the mesh inside it, so passing here proves the
                // drawn item clear of the wall's radius.
                EXPECT_GT(DistanceFrom(e, pivot.x, pivot.z), 8.6f) << item->Name() << " beyond the outer wall";
                // Both edges must lie on the floor's side of the pivot, so a product of zero or
                // more is wanted for each; with quarter.x at -4, an edge one unit to the positive
                // side gives -4 and fails.
                for (const float x : {e.min.x, e.max.x})
                    EXPECT_GE((x - pivot.x) * quarter.x, 0.0f) << item->Name() << " outside the turn, off the roads beside it";
                for (const float z : {e.min.z, e.max.z})
                    EXPECT_GE((z - pivot.z) * quarter.z, 0.0f) << item->Name() << " outside the turn, off the roads beside it";
            }
        }
        EXPECT_GE(kinds.size(), 3u) << "islands, rocks, buoys, boats mixed";
        tw.world.DestroyNow(piece);
    }
}

// Which scenery look each placed piece shows (-1: none or several).
std::vector<int> ShownLooks(const MyGameStage& stage) {
    std::vector<int> out;
    for (const auto& piece : stage.m_listRoads) {
        SceneObject* scenery = piece->Find("Scenery");
        int shown = -1, count = 0;
        // A piece without scenery skips the loop and ends as -1. The comma keeps both assignments
        // under the if, so count rises only for a look that is shown.
        for (size_t k = 0; scenery && k < scenery->Children().size(); ++k)
            if (scenery->Children()[k]->ActiveSelf()) shown = static_cast<int>(k), ++count;
        out.push_back(count == 1 ? shown : -1);
    }
    return out;
}

TEST_F(LookContent, EachPlacedPieceShowsASceneryLookOfItsOwnTheSameOnEveryBuild) {
    MyGameStage* stage = tw.world.CreateObject("GameStage")->AddComponent<MyGameStage>();
    ASSERT_GT(stage->stageCount(), 0);
    // Gathered over all stages: the different looks each kind of piece has shown, and how often
    // that kind was placed. Only the first of the two builds of a stage is counted.
    std::map<std::string, std::set<int>> looks;
    std::map<std::string, int> placed;
    for (int n = 1; n <= stage->stageCount(); ++n) {
        SCOPED_TRACE(testing::Message() << "stage " << n);
        stage->GenStage(n);
        const std::vector<int> first = ShownLooks(*stage);
        const std::vector<std::string> tokens = stage->StageTokens(n);
        // The loop below indexes both lists together, so they must be equally long.
        ASSERT_EQ(first.size(), tokens.size());
        for (size_t i = 0; i < first.size(); ++i) {
            EXPECT_GE(first[i], 0) << tokens[i] << " shows exactly one look";
            looks[tokens[i]].insert(first[i]);
            ++placed[tokens[i]];
        }
        // Builds the same stage a second time over the first; a pick that depended on earlier
        // builds would show a different list here.
        stage->GenStage(n);
        EXPECT_EQ(ShownLooks(*stage), first) << "the same looks every time the stage is built";
    }
    for (const auto& [token, count] : placed) {
        // One or two placements say too little about variety, so only kinds placed at least three
        // times must show two looks or more.
        if (count < 3) continue;
        EXPECT_GE(looks[token].size(), 2u) << token << " placed " << count << " times";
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
    // Builds just the Environment object from the scene file. The empty default lets objects
    // without a name be passed over.
    for (const auto& object : scene["objects"])
        if (object.value("name", "") == "Environment") root = SceneLoader::BuildTree(tw.world, object, "main.json", nullptr);
    ASSERT_NE(root, nullptr);
    // The scroller has to work in the frames below, so the tree is awakened; the paving test
    // further down only measures what was built and does without.
    tw.world.Awaken(root);
    SceneObject* sea = root->Find("Sea");
    ASSERT_NE(sea, nullptr);
    auto* scroller = sea->GetComponent<TextureScroller>();
    ASSERT_NE(scroller, nullptr);
    Renderer* r = sea->GetComponent<Renderer>();
    ASSERT_NE(r, nullptr);
    tw.Frame();
    // Read after one frame, so the difference below is drift over the next second and not a
    // first-frame setup step.
    const Vec2 before = r->GetMaterial(0)->GetTextureOffset(Material::kMainTex);
    tw.Seconds(1);
    const Vec2 after = r->GetMaterial(0)->GetTextureOffset(Material::kMainTex);
    EXPECT_GT(glm::length(after - before), 0.005f) << "the waves drift";
    // The offset must change on this renderer's own instance; moving the shared asset would carry
    // over to whatever else uses it.
    EXPECT_EQ(r->SharedMaterials()[0]->GetTextureOffset(Material::kMainTex), Vec2(0)) << "the shared material stays still";
}

// The start road, the last stretch under the arch and the fight's platform are paved as the road is, with
// its curbs lying along their edges and light caps on their walls.
TEST_F(LookContent, TheStartAndFinishAreasArePavedLikeTheRoadWithCurbsAndCappedWalls) {
    auto road = LoadAsset<Material>("Materials/Level/Floor");
    ASSERT_NE(road, nullptr);
    std::ifstream file(std::filesystem::path(MP_ASSET_DIR) / "Scenes" / "main.json");
    const auto scene = nlohmann::json::parse(file);
    const struct {
        const char* area;
        const char* floor;
        // Lists of varying length, because the fight's platform also has a back edge while the two
        // roads have only their sides.
        std::vector<const char*> curbs, caps;
    } areas[] = {{"Environment", "StartPad", {"CurbLeft", "CurbRight"}, {"WallCapLeft", "WallCapRight"}},
                 {"EndPlant", "Floor", {"CurbLeft", "CurbRight"}, {"WallCapLeft", "WallCapRight"}},
                 {"FinishPlant", "Floor", {"CurbLeft", "CurbRight", "CurbBack"}, {"WallCapLeft", "WallCapRight", "WallCapBack"}}};
    for (const auto& a : areas) {
        SCOPED_TRACE(a.area);
        SceneObject* root = nullptr;
        for (const auto& object : scene["objects"])
            if (object.value("name", "") == a.area) root = SceneLoader::BuildTree(tw.world, object, "main.json", nullptr);
        ASSERT_NE(root, nullptr);
        SceneObject* floorObject = root->Find(a.floor);
        ASSERT_NE(floorObject, nullptr);
        Renderer* paving = floorObject->GetComponent<Renderer>();
        ASSERT_NE(paving, nullptr);
        // Compares textures and not materials, so an area may use a material of its own as long as
        // it shows the road's paving.
        EXPECT_EQ(paving->SharedMaterials()[0]->GetTexture(Material::kMainTex), road->GetTexture(Material::kMainTex)) << "paved as the road";
        const Extent floor = AllDrawn(*floorObject);
        for (const char* name : a.curbs) {
            SceneObject* o = root->Find(name);
            ASSERT_NE(o, nullptr) << name;
            EXPECT_EQ(o->GetComponent<Collider>(), nullptr) << name;
            const Extent e = AllDrawn(*o);
            EXPECT_GE(e.min.y, -0.001f) << name << " lies on the floor";
            EXPECT_LT(e.max.y, 0.05f) << name << " too low to trip over";
            // Checks x and z with a hundredth of tolerance; the height was judged just above.
            for (int k = 0; k < 3; k += 2) {
                EXPECT_GE(e.min[k], floor.min[k] - 0.01f) << name << " on the floor, axis " << k;
                EXPECT_LE(e.max[k], floor.max[k] + 0.01f) << name << " on the floor, axis " << k;
            }
        }
        for (const char* name : a.caps) {
            SceneObject* o = root->Find(name);
            ASSERT_NE(o, nullptr) << name;
            EXPECT_EQ(o->GetComponent<Collider>(), nullptr) << name;
            const Extent e = AllDrawn(*o);
            EXPECT_LT(e.min.y, 1.4f) << name << " sits on the wall's top";
            EXPECT_GT(e.max.y, 1.4f) << name << " sits on the wall's top";
        }
        // Removed before the next area is built, so the areas do not stand in the world together.
        tw.world.DestroyNow(root);
    }
}

} // namespace
} // namespace mp
