// The content of gold, slow floors, push boxes and angry mode: what the runner's handlers and the
// components find in the templates, the effects, clips and sound they name, and the stage table that
// puts coins on every stage and brings in each new element on a stage of its own.
#include "ContentHelpers.h"
#include "GameWorld.h"

#include "character/MyCharacterControl.h"
#include "character/MyGold.h"
#include "character/MyPushBox.h"
#include "character/MySlowFloor.h"
#include "character/RoadElementChecks.h"
#include "engine/audio/AudioClip.h"
#include "engine/fx/ParticleEmitter.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/MeshRenderer.h"
#include "game/MyGameLogic.h"
#include "level/MyGameStage.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace mp {
namespace {

// Loads packaged templates into a bare test world and checks that the components on them are wired
// to what they need: tags, colliders, materials and child objects. The two tests at the end use a
// full GameWorld instead, because they read the running game's singletons for the runner, the game
// logic and the stage. The last one builds the stages in order and walks the objects of their road
// pieces, so it judges what is really placed and not a table.
class GoldFloorBoxContent : public ::testing::Test {
protected:
    SceneObject* Make(const std::string& path) { return SceneLoader::Instantiate(tw.world, path); }
    test::TestWorld tw;
};

TEST_F(GoldFloorBoxContent, EachElementCarriesItsTagItsVolumeAndItsComponent) {
    struct Case {
        const char* path;
        const char* tag;
        bool trigger;
        // Plain function pointers are enough because the lambdas capture nothing; each looks on
        // the object itself and not on its children.
        bool (*hasComponent)(SceneObject&);
    };
    const Case cases[] = {
        {"Elements/Gold", "MyGold", true, [](SceneObject& o) { return o.GetComponent<MyGold>() != nullptr; }},
        {"Elements/SlowFloor", "MySlowFloor", true, [](SceneObject& o) { return o.GetComponent<MySlowFloor>() != nullptr; }},
        {"Elements/SlowFloorWide", "MySlowFloor", true, [](SceneObject& o) { return o.GetComponent<MySlowFloor>() != nullptr; }},
        {"Elements/PushBox", "MyPushBox", false, [](SceneObject& o) { return o.GetComponent<MyPushBox>() != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        SceneObject* o = Make(c.path);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->Tag(), c.tag);
        // GetComponent looks at the tagged root only, so a collider moved to a child fails here
        // even though the template would still look right.
        Collider* volume = o->GetComponent<Collider>();
        ASSERT_NE(volume, nullptr) << "the tagged object is the one touched";
        EXPECT_EQ(volume->IsTrigger(), c.trigger);
        EXPECT_TRUE(c.hasComponent(*o)) << "the handler finds it on the touched object itself";
    }
}

TEST_F(GoldFloorBoxContent, EveryPackagedPieceAndElementPassesTheElementChecks) {
    std::vector<std::string> paths = contenttest::PackagedAssets("Elements", ".json");
    // Guards the loop below: PackagedAssets returns an empty list for a folder that does not
    // exist, and the loop would then pass without checking anything.
    ASSERT_GT(paths.size(), 10u);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        SceneObject* o = Make(path);
        if (!o) continue;  // not a template (an animation clip)
        for (const std::string& finding : CheckRoadElements(*o)) ADD_FAILURE() << finding;
        // Destroyed at once, so that one template is not left standing in the world while the next
        // is checked.
        tw.world.DestroyNow(o);
    }
}

TEST_F(GoldFloorBoxContent, ASlowFloorScrollsTheMaterialItsSurfaceDraws) {
    for (const char* path : {"Elements/SlowFloor", "Elements/SlowFloorWide"}) {
        SCOPED_TRACE(path);
        SceneObject* o = Make(path);
        ASSERT_NE(o, nullptr);
        MySlowFloor* floor = o->GetComponent<MySlowFloor>();
        ASSERT_TRUE(floor->floor_mat);
        EXPECT_TRUE(floor->floor_mat->GetTexture(Material::kMainTex)) << "a texture to scroll";
        // Compares material pointers, not names or contents. Scrolling a different material that
        // merely looks the same would leave the visible surface still, so the floor's material
        // must be the very one in some renderer's shared slots.
        bool drawn = false;
        for (MeshRenderer* r : o->GetComponentsInChildren<MeshRenderer>())
            for (const auto& m : r->SharedMaterials()) drawn = drawn || m == floor->floor_mat;
        EXPECT_TRUE(drawn);
    }
}

TEST_F(GoldFloorBoxContent, ABoxIsTallerThanThePushRayShowsItsNumberToTheRunnerAndHasItsApproachInFront) {
    SceneObject* o = Make("Elements/PushBox");
    ASSERT_NE(o, nullptr);
    MyPushBox* box = o->GetComponent<MyPushBox>();
    // These references are followed right below, so the test stops here if one is unset.
    ASSERT_TRUE(box->box && box->tbox && box->numberTxt);
    EXPECT_TRUE(box->box->ActiveSelf());
    EXPECT_FALSE(box->tbox->ActiveSelf()) << "opaque until approached";
    auto* solid = o->GetComponent<BoxCollider>();
    ASSERT_NE(solid, nullptr);
    // Corners of the solid collider in the box's own space, from centre and half size: a centre
    // height of 1 and a size of 2 give 0 to 2. The number and the approach volume are direct
    // positions in the same space, so they can be compared with these corners.
    const Vec3 lo = solid->Center() - solid->Size() * 0.5f, hi = solid->Center() + solid->Size() * 0.5f;
    EXPECT_NEAR(lo.y, 0.0f, 1e-4f) << "stands on the road";
    EXPECT_GT(hi.y, 1.8f) << "the runner's push ray at height 1.8 sees it";
    const Vec3 number = box->numberTxt->GetTransform().LocalPosition();
    // The runner comes from the low z side, so the face it meets is at lo.z and the number has to
    // lie on that plane or in front of it.
    EXPECT_LE(number.z, lo.z) << "on the face the runner meets";
    EXPECT_GT(number.y, 1.0f);
    EXPECT_LT(number.y, hi.y);

    std::vector<SceneObject*> approaches;
    // Looks at direct children only; the approach volume must hang right under the box, and there
    // must be exactly one.
    for (const auto& child : o->Children())
        if (child->CompareTag("MyPushBox_Trigger")) approaches.push_back(child.get());
    ASSERT_EQ(approaches.size(), 1u);
    auto* volume = approaches[0]->GetComponent<BoxCollider>();
    ASSERT_NE(volume, nullptr);
    EXPECT_TRUE(volume->IsTrigger());
    const Vec3 at = approaches[0]->GetTransform().LocalPosition() + volume->Center();
    // Compares the far edge of the approach volume with the near face of the box. With that face
    // at z = -0.5 the volume has to end before -1.5, which leaves more than one unit between
    // touching it and touching the box.
    EXPECT_LT(at.z + volume->Size().z / 2, lo.z - 1.0f) << "met well before the box";
    EXPECT_GE(volume->Size().x, solid->Size().x) << "across the box's whole lane";
}

TEST_F(GoldFloorBoxContent, TheEffectsPlayOnceAndRemoveThemselves) {
    for (const char* name : {"Effects/pushbox_broken", "Effects/broken_black"}) {
        SCOPED_TRACE(name);
        SceneObject* o = Make(name);
        ASSERT_NE(o, nullptr);
        auto* emitter = o->GetComponentInChildren<ParticleEmitter>();
        ASSERT_NE(emitter, nullptr);
        EXPECT_FALSE(emitter->loop);
        EXPECT_TRUE(emitter->destroyWhenDone);
        // Holds the object weakly: the reference turns false once the effect has removed itself,
        // where the raw pointer would dangle.
        Ref<SceneObject> ref(o);
        tw.Seconds(3);
        EXPECT_FALSE(ref) << "gone once played";
    }
}

TEST(RunnerContent, HasItsPushAndRollClipsTheFlamesAndTheGoldSound) {
    test::GameWorld g;
    // One frame runs before the singletons are read, here and in the stage test below.
    g.Frame();
    MyCharacterControl* runner = MyCharacterControl::Instance();
    for (const char* clip : {"push", "roll"}) EXPECT_NE(runner->m_animation->State(clip), nullptr) << clip;
    ASSERT_TRUE(runner->crazyEffect);
    EXPECT_FALSE(runner->crazyEffect->ActiveSelf()) << "hidden until angry";
    // The true argument includes inactive objects. The effect is hidden at this point, so a search
    // of active objects alone would not find the flames.
    auto* flames = runner->crazyEffect->GetComponentInChildren<ParticleEmitter>(true);
    ASSERT_NE(flames, nullptr);
    EXPECT_TRUE(flames->loop);
    EXPECT_FALSE(flames->destroyWhenDone) << "shown again at every angry mode";
    EXPECT_TRUE(LoadAsset<AudioClip>("Audios/Sounds/gold"));
}

// Every packaged stage: its coins, and which new elements (and hazards) it carries.
TEST(StageTableContent, CoinsOnEveryStageAndEachNewElementFirstOnAStageOfItsOwn) {
    test::GameWorld g;
    g.Frame();
    MyGameLogic* logic = MyGameLogic::Instance();
    MyGameStage* stage = MyGameStage::Instance();
    const std::set<std::string> hazards = {"MyDeadBox_1", "MyDeadBox_2", "MyRotateBox", "MyLiftingBox", "MyBoard",
                                           "MySlowFloor", "MyPushBox"};
    // Stage number on which each new element was first met; an entry also marks that element as
    // already judged.
    std::map<std::string, int> firstStage;
    for (int n = 1; n <= stage->stageCount(); ++n) {
        SCOPED_TRACE(testing::Message() << "stage " << n);
        // GenStage takes no argument here, so the stage number has to be set before the call.
        logic->m_curStage = n;
        logic->GenStage();
        int coins = 0;
        std::set<std::string> kinds;
        for (const auto& piece : stage->m_listRoads) {
            coins += static_cast<int>(piece->GetComponentsInChildren<MyGold>(true).size());
            // Walks the piece with its own stack, root included and whether objects are active or
            // not, since a tag may sit at any depth.
            std::vector<SceneObject*> stack{piece.Get()};
            while (!stack.empty()) {
                SceneObject* o = stack.back();
                stack.pop_back();
                // The set keeps each hazard tag once, so its size counts different kinds and not
                // how many are placed.
                if (hazards.count(o->Tag())) kinds.insert(o->Tag());
                for (const auto& child : o->Children()) stack.push_back(child.get());
            }
        }
        EXPECT_GE(coins, 10) << "a purse that grows on every stage";
        for (const char* fresh : {"MySlowFloor", "MyPushBox"}) {
            // Only the first stage carrying the element is judged; later stages may mix it freely.
            // A first stage with both MySlowFloor and MyBoard has two kinds and fails, as would
            // one that introduces both new elements together.
            if (!kinds.count(fresh) || firstStage.count(fresh)) continue;
            firstStage[fresh] = n;
            EXPECT_EQ(kinds.size(), 1u) << fresh << " comes in alone";
        }
    }
    // The loop skips an element it never meets, so without these two checks a missing element
    // would pass unnoticed.
    EXPECT_TRUE(firstStage.count("MySlowFloor"));
    EXPECT_TRUE(firstStage.count("MyPushBox"));
}

} // namespace
} // namespace mp
