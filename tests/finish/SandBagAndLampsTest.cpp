// The sandbag's wobble, flight and release, and the lamp column with its chest, on the real scene.
#include "FinishFixture.h"

#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/World.h"
#include "engine/tween/TweenManager.h"

#include <cmath>

using namespace mp;

namespace {
// Flies the sandbag up the lamp column on the real stage and checks what the rise sets off: lamps,
// multiplier, sounds, camera framing, the chest and, after a delay, the result panel. Food sets
// the launch speed, the speed sets the height, and the height decides how many lamps light. A
// flight's end also hands the bag's body over to physics, so tests that fly more than once first
// stand the bag up again through SetPosition or a stage build.
class SandBagTest : public test::FinishFixture {};
class LampsTest : public test::FinishFixture {
protected:
    MyLamp& Lamp(int k) { return *lamps->m_listLamps.at(static_cast<size_t>(k)).Get(); }
    // Look 0 is the unlit material and a lit lamp k wears look k + 1, which is why 39 lamps need
    // 40 materials. The lamp must show that one material and no other.
    bool ShowsLook(MyLamp& lamp, int look) {
        const auto& shown = lamp.meshRenderer->SharedMaterials();
        return shown.size() == 1 && shown[0] == lamp.materials.at(static_cast<size_t>(look));
    }
    // Indices come out in ascending order, so the result can be compared directly with an expected
    // list.
    std::vector<int> LitLamps() {
        std::vector<int> lit;
        for (int k = 0; k < MyLamps::LAMP_COUNT; ++k)
            if (Lamp(k).m_bLighted) lit.push_back(k);
        return lit;
    }
};
} // namespace

TEST_F(SandBagTest, TheRiseDependsOnTheFoodAndStopsAtTheTop) {
    // For 200 food the speed is 30 x 200 / 450 = 13.333, and 13.333 squared over 10 gives 17.8.
    // For 450 food the formula gives 90, so the cap decides and the height must be 88 with no
    // tolerance.
    struct Case {
        int food;
        float speed, height, tolerance;
    };
    // v = 30 x food / 450; the bag rises about v^2 / 10, never past 88.
    for (const Case c : {Case{450, 30, 88, 0.0f}, Case{200, 13.333f, 17.8f, 0.3f}, Case{100, 6.667f, 4.4f, 0.15f},
                         Case{0, 0, 0, 0.0f}}) {
        SCOPED_TRACE(c.food);
        // The previous case left the bag high up with its body released; this puts it back at the
        // bottom, so each height is measured from the same start.
        bag->SetPosition(MyGameStage::Instance()->sandBgPoint->GetTransform().Position());
        logic->m_curStageFood = c.food;
        bag->FlySandBag();
        EXPECT_NEAR(bag->m_curSpeed, c.speed, 1e-3);
        EXPECT_TRUE(bag->bFly());
        g.Frame();
        if (c.food == 0) EXPECT_FALSE(bag->bFly()) << "speed 0 ends the flight on its first frame";
        RunUntil([&] { return !bag->bFly(); }, 30);
        EXPECT_FALSE(bag->bFly());
        EXPECT_NEAR(BagHeight(), c.height, c.tolerance);
        EXPECT_LE(BagHeight(), bag->maxFlyHight);
        runner->ResetRun(false);
        // The panel comes two seconds after a flight's end. Waiting 2.5 lets it open here, where
        // it can be closed, instead of in the middle of the next case.
        g.Seconds(2.5);  // the result panel of that flight opens and is closed again
        ui->ShowSuccessPanel(false);
    }
}

TEST_F(SandBagTest, APunchDuringAWobbleIsIgnoredWithoutAHitEffect) {
    bag->Punch(0.1f, 0.3f, 10);
    g.Frame();
    bag->Punch(0.1f, 0.3f, 10);
    // An accepted punch adds a hit effect under the bag, so a count of one shows that the second
    // punch did nothing at all.
    EXPECT_EQ(ChildrenNamed(bag->Owner(), "punch_normal"), 1);
    EXPECT_TRUE(bag->m_bPunchScale);
    g.Seconds(0.35);
    EXPECT_FALSE(bag->m_bPunchScale);
    // Compared exactly: a wobble that left a small remainder in the scale would let the bag drift
    // in size over many punches.
    EXPECT_EQ(bag->GetTransform().LocalScale(), Vec3(1, 1, 1));
    bag->Punch(0.1f, 0.3f, 10);
    EXPECT_TRUE(bag->m_bPunchScale) << "a new wobble once the last has ended";
}

TEST_F(SandBagTest, TheFlightsEndReleasesTheBodyAndOpensTheResultPanelTwoSecondsLater) {
    // Discards the sounds made so far, so the count below covers this flight alone.
    Sounds();
    Fly(200);
    Rigidbody* body = bag->sandbagRigidBody.Get();
    EXPECT_FALSE(body->IsKinematic());
    const Transform& root = bag->GetTransform();
    // The push is one unit along the root's forward axis plus one along its right axis, taken from
    // the root and not from the body.
    EXPECT_LT(glm::length(body->Velocity() - (root.Forward() + root.Right())), 0.05f);
    EXPECT_EQ(Count(Sounds(), "success"), 1);
    EXPECT_TRUE(runner->success());
    EXPECT_FALSE(runner->m_bStart);
    // 1.9 seconds and then 0.15 more bracket the two-second delay from both sides.
    g.Seconds(1.9);
    EXPECT_FALSE(panel->Owner().ActiveSelf());
    g.Seconds(0.15);
    EXPECT_TRUE(panel->Owner().ActiveSelf());
    EXPECT_TRUE(ui->goldPanel->ActiveSelf());
    EXPECT_TRUE(ui->setBtn->ActiveSelf());
    EXPECT_LT(body->GetTransform().Position().y, root.Position().y - 5) << "physics drops the body";
}

TEST_F(SandBagTest, SetPositionDuringAFlightStandsTheBagUprightAtTheNewPoint) {
    logic->m_curStageFood = 450;
    bag->FlySandBag();
    g.Seconds(0.5);
    ASSERT_TRUE(bag->bFly());
    // Tilts the body by hand, so that standing upright afterwards can only be the work of
    // SetPosition.
    bag->sandbagRigidBody->GetTransform().SetLocalEulerAngles({20, 0, 5});
    const Vec3 point(3, 0, 40);
    bag->SetPosition(point);
    EXPECT_FALSE(bag->bFly());
    // A flight still running would move the bag in this frame.
    g.Frame();
    EXPECT_LT(glm::length(bag->GetTransform().Position() - point), 1e-4f) << "the flight does not go on";
    Transform& body = bag->sandbagRigidBody->GetTransform();
    EXPECT_TRUE(bag->sandbagRigidBody->IsKinematic());
    EXPECT_LT(glm::length(body.LocalPosition()), 1e-5f);
    EXPECT_LT(glm::length(body.LocalEulerAngles()), 1e-3f);
}

TEST_F(SandBagTest, EveryStageBuildStandsTheBagAtItsSandbagPointAndDropsAPendingResultPanel) {
    Fly(100);
    // One of the two seconds before the result panel has passed, so the panel is still pending
    // when the stages are built.
    g.Seconds(1);
    for (int stage : {2, 3, 1}) {
        SCOPED_TRACE(stage);
        logic->m_curStage = stage;
        logic->GenStage();
        // Read after the build, because the point belongs to the stage just built.
        const Vec3 point = MyGameStage::Instance()->sandBgPoint->GetTransform().Position();
        EXPECT_LT(glm::length(bag->GetTransform().Position() - point), 1e-4f);
        EXPECT_TRUE(bag->sandbagRigidBody->IsKinematic());
    }
    // No frames ran during the builds, so this brings the time since the flight to 2.5 seconds,
    // past the moment the panel was due.
    g.Seconds(1.5);
    EXPECT_FALSE(panel->Owner().ActiveSelf()) << "the old stage's result panel never opens on the new stage";
}

TEST_F(LampsTest, TheColumnHoldsThirtyNineLampsFromX1ToX20) {
    ASSERT_EQ(lamps->m_listLamps.size(), 39u);
    const float base = lamps->GetTransform().Position().y;
    struct Case {
        int k;
        const char* text;
    };
    // Steps of 0.5 from x1 make lamp 38 worth 1 + 0.5 x 38 = 20. At 2.2 apart it hangs 83.6 above
    // the base, below the bag's limit of 88. Whole values are written without a decimal part.
    for (const Case c : {Case{0, "x1"}, Case{1, "x1.5"}, Case{2, "x2"}, Case{20, "x11"}, Case{37, "x19.5"}, Case{38, "x20"}}) {
        MyLamp& lamp = Lamp(c.k);
        EXPECT_EQ(lamp.numberTxt->text, c.text);
        EXPECT_FLOAT_EQ(lamp.m_value, 1 + 0.5f * c.k);
        EXPECT_NEAR(lamp.GetTransform().Position().y - base, 2.2f * c.k, 1e-3);
    }
    for (int k = 0; k < 39; ++k) {
        ASSERT_EQ(Lamp(k).materials.size(), 40u);
        EXPECT_TRUE(ShowsLook(Lamp(k), 0)) << k;
        EXPECT_NE(Lamp(k).materials[static_cast<size_t>(k) + 1], Lamp(k).materials[0]);
    }
}

TEST_F(LampsTest, ARiseOfFiftyLightsLampsZeroToTwentyFourAndLeavesThirteenAndLampTwentyPullsTheCameraBack) {
    struct Case {
        float speedSquared, rise;
        int top;
    };
    // A launch speed v rises about v^2 / 10 (a little more in frames of 1/60 s); a lamp lights within 4.
    for (const Case c : {Case{513, 51.5f, 25}, Case{500, 50.2f, 24}}) {
        SCOPED_TRACE(c.rise);
        logic->GenStage();
        Sounds();
        // With 450 food the food factor is 1, so the launch speed is flyspeed itself and the case
        // can choose the rise.
        bag->flyspeed = std::sqrt(c.speedSquared);
        Fly(450);
        ASSERT_NEAR(BagHeight(), c.rise, 0.1);
        // With a reach of 4, a rise of 50.2 gets to 54.2: past lamp 24 at 52.8, short of lamp 25
        // at 55. A rise of 51.5 gets to 55.5, which takes in lamp 25 but not lamp 26 at 57.2.
        std::vector<int> expected;
        for (int k = 0; k <= c.top; ++k) expected.push_back(k);
        EXPECT_EQ(LitLamps(), expected);
        EXPECT_TRUE(ShowsLook(Lamp(c.top), c.top + 1));
        EXPECT_TRUE(ShowsLook(Lamp(c.top + 1), 0));
        EXPECT_FLOAT_EQ(logic->m_curStageMultiple, 1 + 0.5f * c.top);
        // One sound for each lamp lit, and lamps count from 0, hence the + 1.
        EXPECT_EQ(Count(Sounds(), "gold"), c.top + 1);
        // Lamp 20 pulled the camera back; the chest stayed shut.
        EXPECT_EQ(camera->wantedHeight, 4);
        EXPECT_EQ(camera->wantedDistance, 20);
        EXPECT_EQ(camera->wantedFocusAngle, 25);
        EXPECT_EQ(camera->wantedRotationAngleY, -25);
        EXPECT_FALSE(lamps->bInitPos);
        runner->ResetRun(false);
    }
}

TEST_F(LampsTest, ALampNeverLightsWhileTheBagStands) {
    // Moves the bag next to a lamp without launching it, so nearness alone is put to the test.
    bag->GetTransform().SetPosition(Lamp(5).GetTransform().Position());
    g.Seconds(0.5);
    EXPECT_TRUE(LitLamps().empty());
    EXPECT_EQ(logic->m_curStageMultiple, 0);
}

TEST_F(LampsTest, TheTopLampOpensTheChestWithItsTreasureAndResetPutsItBack) {
    SceneObject& chest = *lamps->chestGZ;
    const Vec3 before = chest.GetTransform().LocalPosition();
    const Vec3 chestWorld = chest.GetTransform().Position();
    logic->m_curStageFood = 450;
    bag->FlySandBag();
    // RunUntil checks after every frame and so stops on the frame lamp 19 lights. The bag rises at
    // most 30 / 60 = 0.5 a frame against 2.2 between lamps, which leaves frames in which 19 is lit
    // and 20 is not.
    ASSERT_TRUE(RunUntil([&] { return Lamp(19).m_bLighted; }, 10));
    EXPECT_NE(camera->wantedDistance, 20) << "lamp 19 leaves the framing alone";
    ASSERT_TRUE(RunUntil([&] { return Lamp(20).m_bLighted; }, 10));
    EXPECT_FALSE(Lamp(21).m_bLighted);
    EXPECT_EQ(camera->wantedDistance, 20) << "lamp 20 pulls the camera back";
    EXPECT_FALSE(lamps->bInitPos);
    RunUntil([&] { return Lamp(38).m_bLighted; }, 10);
    ASSERT_TRUE(Lamp(38).m_bLighted);
    EXPECT_FLOAT_EQ(logic->m_curStageMultiple, 20);
    ASSERT_TRUE(lamps->bInitPos);
    // The chest's local place is remembered when it opens, and bInitPos marks that memory as valid
    // for the reset.
    EXPECT_EQ(lamps->chestGZPos, before);
    SceneObject* treasure = nullptr;
    for (const auto& c : lamps->Owner().Children())
        if (c->Name() == "Max_gold(Clone)") treasure = c.get();
    ASSERT_NE(treasure, nullptr);
    // Measured from the chest's place before it opened, since the chest itself moves away.
    EXPECT_LT(glm::length(treasure->GetTransform().Position() - (chestWorld + Vec3(0, 2.5f, 0))), 0.05f);
    g.Seconds(2.1);
    EXPECT_LT(glm::length(chest.GetTransform().LocalPosition() - (before + Vec3(0, 30, 15))), 1e-3f);

    logic->GenStage();  // a stage build resets the lamps
    EXPECT_EQ(chest.GetTransform().LocalPosition(), before);
    EXPECT_TRUE(LitLamps().empty());
    for (int k = 0; k < 39; ++k) EXPECT_TRUE(ShowsLook(Lamp(k), 0)) << k;
    EXPECT_EQ(logic->m_curStageMultiple, 0) << "a new stage starts without a multiplier";
    EXPECT_EQ(Lamp(38).numberTxt->text, "x20") << "the value and the text stay";
}

TEST_F(LampsTest, AResetLeavesAChestThatNeverOpenedWhereItIs) {
    SceneObject& chest = *lamps->chestGZ;
    // A place the chest never has by itself. With bInitPos false nothing has been remembered, so a
    // reset that restored chestGZPos anyway would show up as a move.
    chest.GetTransform().SetLocalPosition({1, 50, 2});
    lamps->ResetLamps();
    EXPECT_EQ(chest.GetTransform().LocalPosition(), Vec3(1, 50, 2));
}
