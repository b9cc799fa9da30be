// Gold coins and slow floors on the real templates: collecting, the coin's flight, the drain once a second,
// overlapping floors met through the runner's own controller, the angry runner smashing floors, the death
// of an empty runner and the count after a revival on a floor.
#include "RoadElementsFixture.h"

#include "character/MyGold.h"
#include "character/MySlowFloor.h"
#include "engine/render/MeshRenderer.h"
#include "ui/MainUI.h"

#include <gtest/gtest.h>

using namespace mp;

namespace {
class GoldAndSlowFloorTest : public test::RoadElementsFixture {
protected:
    // m_currentDirection carries the speed in its length. Only x and z count, so that vertical
    // movement doesn't alter the result.
    float Speed() const { return glm::length(Vec2(runner->m_currentDirection.x, runner->m_currentDirection.z)); }
};
} // namespace

TEST_F(GoldAndSlowFloorTest, ACoinOfOneAddsOneAndRisesThreeAndAHalfInHalfASecondThenGoes) {
    SceneObject* coin = Place("Elements/Gold", {2, 0, 4});  // in the camera's reach, where coins spin
    ASSERT_NE(coin, nullptr);
    ASSERT_EQ(coin->GetComponent<MyGold>()->goldValue, 1);
    // Becomes false once the object is destroyed, whereas the plain pointer would dangle, so the
    // end of the flight is checked through it.
    Ref<SceneObject> ref(coin);
    const Quat spin0 = coin->GetTransform().LocalRotation();
    Sounds();
    Enter(coin);
    EXPECT_EQ(logic->m_curStageGold, 1);
    EXPECT_EQ(MainUI::Instance()->stageGoldText->text, "1");
    EXPECT_TRUE(Has(Sounds(), "gold"));
    g.world->Step(0.49f);  // one long frame, just short of the end of the flight
    g.world->EndOfFrame();
    ASSERT_TRUE(ref) << "still flying";
    // A steady rise would only be at 3.5 * 0.49 / 0.5 = 3.43 here, outside the tolerance, so the
    // coin has to slow down toward the top.
    EXPECT_NEAR(coin->GetTransform().LocalPosition().y, 3.5f, 1e-3f);
    EXPECT_GT(coin->GetTransform().LocalPosition().y, 3.49f);
    EXPECT_NE(coin->GetTransform().LocalRotation(), spin0) << "spinning while it rises";
    g.Frame();
    EXPECT_FALSE(ref) << "gone once it is up";
    EXPECT_EQ(logic->m_curStageGold, 1);
}

TEST_F(GoldAndSlowFloorTest, AGoldVolumeWithoutACoinIsIgnored) {
    SceneObject* fake = g.world->CreateObject("FakeGold");
    fake->SetTag("MyGold");
    fake->AddComponent<BoxCollider>()->SetTrigger(true);
    Ref<SceneObject> ref(fake);
    runner->OnTriggerEnter(*fake->GetComponent<Collider>());
    g.Frame();
    EXPECT_TRUE(ref);
    EXPECT_EQ(logic->m_curStageGold, 0);
}

TEST_F(GoldAndSlowFloorTest, AFloorDrainsTenAtOnceAndTenForEachFurtherSecondUntilLeft) {
    Stand({kPadX, 0, 0});
    SceneObject* floor = Place("Elements/SlowFloor", {kPadX + 10, 0, 100});
    runner->m_runSpeed = 0;  // stays where it is; the floor's volume is handed over directly
    Enter(floor);
    EXPECT_EQ(Food(), 190);
    EXPECT_EQ(runner->m_nSlowFloor, 1);
    struct Step {
        double seconds;
        int food;
    };
    // The waits add up: 0.98 s, 1.03 s, 1.98 s and 2.03 s after entering. Food falls from 190 to
    // 180 between the first two and to 170 between the last two, so the drain comes in whole steps
    // of ten and not a little each frame.
    for (const Step s : {Step{0.98, 190}, Step{0.05, 180}, Step{0.95, 180}, Step{0.05, 170}}) {
        g.Seconds(s.seconds);
        EXPECT_EQ(Food(), s.food) << "at " << g.world->Time().unscaledTime;
    }
    Exit(floor);
    EXPECT_EQ(runner->m_nSlowFloor, 0);
    g.Seconds(3);
    EXPECT_EQ(Food(), 170) << "leaving stops the drain";
}

TEST_F(GoldAndSlowFloorTest, TwoOverlappingFloorsMetOnTheRunCountTwoAndSlowUntilBothAreLeft) {
    Stand({kPadX, 0, 0});
    Place("Elements/SlowFloor", {kPadX, 0, 10});  // z 7..13
    Place("Elements/SlowFloor", {kPadX, 0, 12});  // z 9..15
    int most = 0;
    // The slow flags start true and one wrong frame turns them false for good. They would also
    // stay true if the floors were never met, which is why the test needs most to reach 2.
    bool slowAtTwo = true, slowAtOne = true, fastAfter = false;
    for (int i = 0; i < 60 * 6 && !fastAfter; ++i) {
        g.Frame();
        const int n = runner->m_nSlowFloor;
        most = std::max(most, n);
        if (n == 2) slowAtTwo = slowAtTwo && std::abs(Speed() - 3.0f) < 1e-4f;
        // The runner is also on just one floor after entering the first. Waiting for most == 2
        // limits this check to the stretch after one of the two has been left.
        if (n == 1 && most == 2) slowAtOne = slowAtOne && std::abs(Speed() - 3.0f) < 1e-4f;
        if (n == 0 && most == 2) fastAfter = std::abs(Speed() - runner->m_runSpeed) < 1e-4f;
    }
    EXPECT_EQ(most, 2);
    EXPECT_TRUE(slowAtTwo);
    EXPECT_TRUE(slowAtOne) << "still slow with one floor left";
    EXPECT_TRUE(fastAfter) << "full speed once both are left";
    EXPECT_GT(runner->GetTransform().Position().z, 15.0f);
    // 200 less 10 for each of the two entries is 180; the drain for each further second on a floor
    // may take more.
    EXPECT_LE(Food(), 180) << "each floor drains on entering";
}

TEST_F(GoldAndSlowFloorTest, EnteringAtTenEndsTheRunTiredAndRemovesTheFloor) {
    // Exactly what entering costs, so the first drain brings food to 0 and ends the run within the
    // contact itself, before a frame has run.
    logic->m_curStageFood = 10;
    Ref<SceneObject> floor(Place("Elements/SlowFloor", {kPadX + 10, 0, 100}));
    Enter(floor.Get());
    EXPECT_EQ(Food(), 0);
    EXPECT_FALSE(runner->m_bStart);
    g.Frame();
    EXPECT_FALSE(floor);
    g.Frame();
    EXPECT_EQ(runner->m_animation->CurrentClip(), "tired");
}

TEST_F(GoldAndSlowFloorTest, AnAngryRunnerSmashesFloorsOnEnteringAndLeaving) {
    runner->m_bAngry = true;
    for (bool entering : {true, false}) {
        SCOPED_TRACE(entering ? "entering" : "leaving");
        Ref<SceneObject> floor(Place("Elements/SlowFloor", {kPadX + 10, 0, 100}));
        // Taken before the frame, since the effect belongs where the runner was at the smash and
        // the runner may move on during the frame.
        const Vec3 at = runner->GetTransform().Position();
        if (entering) Enter(floor.Get());
        else Exit(floor.Get());
        g.Frame();
        EXPECT_FALSE(floor);
        SceneObject* effect = Effect("broken_black");
        ASSERT_NE(effect, nullptr);
        EXPECT_NEAR(glm::distance(effect->GetTransform().Position(), at + Vec3(0, 2, 0)), 0.0f, 1e-4f);
        EXPECT_EQ(runner->m_nSlowFloor, 0);
        EXPECT_EQ(Food(), 200);
    }
}

TEST_F(GoldAndSlowFloorTest, ARevivalOnAFloorLeavesTheNextFloorSlowing) {
    SceneObject* first = Place("Elements/SlowFloor", {kPadX + 10, 0, 100});
    Enter(first);
    runner->Dead("die");
    runner->ResetRun(true);  // the revival resets the count while the runner still stands on the floor
    runner->m_bStart = true;
    // The count is already 0 when this exit arrives. If it went to -1, entering the next floor
    // would only bring it back to 0 and the runner wouldn't be slowed there.
    Exit(first);
    EXPECT_EQ(runner->m_nSlowFloor, 0) << "never below zero";
    Enter(Place("Elements/SlowFloor", {kPadX + 20, 0, 100}));
    EXPECT_EQ(runner->m_nSlowFloor, 1);
    g.Frame();
    EXPECT_NEAR(Speed(), 3.0f, 1e-4f);
}

TEST_F(GoldAndSlowFloorTest, TheFloorScrollsTheMaterialItsSurfaceDraws) {
    SceneObject* floor = Place("Elements/SlowFloor", {kPadX + 10, 0, 100});
    MySlowFloor* slow = floor->GetComponent<MySlowFloor>();
    ASSERT_TRUE(slow->floor_mat);
    MeshRenderer* surface = floor->GetComponentInChildren<MeshRenderer>();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->DrawMaterials().at(0), slow->floor_mat) << "the scrolled material is the one drawn";
    g.Frame();
    const float v0 = slow->floor_mat->GetTextureOffset(Material::kMainTex).y;
    g.Seconds(0.5);
    // Measured from the reading taken after the first frame: half a second lowers the v offset by
    // half of scroll_speed.
    EXPECT_NEAR(slow->floor_mat->GetTextureOffset(Material::kMainTex).y - v0, -slow->scroll_speed * 0.5f, 1e-4f);
}
