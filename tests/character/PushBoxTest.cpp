// Push boxes on the real template, met through the runner's own controller: the exact head-on normal of a
// flat face at any heading, pushes that burst or exhaust the runner, side and edge touches, holding a push
// by the ray, steering away and coming back, the approach volume, the angry runner, and the box numbers
// of a stage with their reset on every build.
#include "RoadElementsFixture.h"

#include "character/MyPushBox.h"
#include "engine/physics/CharacterController.h"
#include "level/MyGameStage.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace mp;

namespace {
// Records every touch of a push box that the runner's controller reports.
class BoxTouches : public Component {
    MP_COMPONENT(BoxTouches)
public:
    std::vector<ControllerColliderHit> hits;
    void OnControllerColliderHit(const ControllerColliderHit& hit) override {
        if (hit.gameObject && hit.gameObject->CompareTag("MyPushBox")) hits.push_back(hit);
    }
};

class PushBoxTest : public test::RoadElementsFixture {
protected:
    // A box `ahead` units in front of a runner standing at `from` and facing `yaw`, `aside` to its right.
    MyPushBox* BoxAhead(Vec3 from, float yaw, float ahead, float aside = 0, int value = 0) {
        const Quat turn = EulerToQuat({0, yaw, 0});
        Stand(from, yaw);
        SceneObject* o = Place("Elements/PushBox", from + turn * Vec3(aside, 0, ahead), yaw);
        g.Frame();  // the box draws its number
        MyPushBox* box = o->GetComponent<MyPushBox>();
        if (value > 0) {
            box->m_boxValue = box->m_curBoxValue = static_cast<float>(value);
            box->m_lastValue = value;
        }
        return box;
    }
    // Runs until the runner pushes a box or `seconds` pass.
    bool RunUntilPushing(double seconds) {
        for (int i = 0, n = static_cast<int>(seconds * 60); i < n; ++i) {
            g.Frame();
            if (runner->m_curPushBox) return true;
        }
        return false;
    }
    BoxTouches* touches = runner->Owner().AddComponent<BoxTouches>();
};
} // namespace

TEST_F(PushBoxTest, AFlatFaceMetHeadOnReportsItsOwnNormalToFloatPrecisionAtAnyHeading) {
    struct Case {
        float yaw, aside;
        int food;  // sets the runner's size
    };
    const Case cases[] = {{0, 0, 200},       {90, 0, 450},        {180, 0.8f, 120},    {-90, -0.8f, 300},
                          {37.5f, 0, 200},   {123.4f, 0.5f, 450}, {-61.7f, -0.6f, 100}, {11.1f, 0.3f, 250}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "yaw " << c.yaw << ", aside " << c.aside << ", food " << c.food);
        logic->m_curStageFood = c.food;
        runner->UpdateCurBody(c.food);
        touches->hits.clear();
        runner->m_curPushBox = nullptr;
        MyPushBox* box = BoxAhead({kPadX, 0, 0}, c.yaw, 3.0f, c.aside, 47);
        ASSERT_TRUE(RunUntilPushing(2.0)) << "pushing never started";
        EXPECT_EQ(runner->m_curPushBox.Get(), box);
        g.Seconds(0.5);  // a touch every frame while it creeps on
        EXPECT_EQ(runner->m_curPushBox.Get(), box);
        ASSERT_GT(touches->hits.size(), 10u);
        const Vec3 forward = runner->GetTransform().Forward();
        const Vec3 face = box->GetTransform().Forward() * -1.0f;
        float worst = 0;
        for (const ControllerColliderHit& hit : touches->hits) {
            const Vec3 off = hit.normal + forward;
            worst = std::max(worst, glm::dot(off, off));
            EXPECT_LT(glm::length(hit.normal - face), 1e-6f);
        }
        EXPECT_LT(worst, 1e-10f);
        g.world->DestroyNow(&box->Owner());
        g.Frame();
    }
}

TEST_F(PushBoxTest, TouchesFromTheSideOrOnTheEdgeStartNothing) {
    // Sideways into the box's flank, heading along it.
    MyPushBox* flank = BoxAhead({kPadX, 0, 0}, 0, 0.0f, 1.6f);
    for (int i = 0; i < 10; ++i) runner->m_characterController->Move({0.1f, -0.1f, 0});
    ASSERT_FALSE(touches->hits.empty()) << "the flank was touched";
    EXPECT_NEAR(touches->hits.back().normal.x, -1.0f, 1e-5f);
    EXPECT_FALSE(runner->m_bPush);
    EXPECT_FALSE(runner->m_curPushBox);
    EXPECT_FALSE(flank->m_bPush);

    // Straight on, but on the vertical edge of the face: the runner slides off it.
    touches->hits.clear();
    const float halfWidth = flank->GetComponent<BoxCollider>()->Size().x / 2;
    g.world->DestroyNow(&flank->Owner());
    MyPushBox* edge = BoxAhead({kPadX, 0, 20}, 0, 3.0f, -(halfWidth + 0.15f));
    EXPECT_FALSE(RunUntilPushing(1.5));
    EXPECT_FALSE(touches->hits.empty()) << "the edge was touched";
    EXPECT_FLOAT_EQ(edge->m_curBoxValue, edge->m_boxValue);
}

// The box bursts on the frame its whole number would show 0: 9 of its 10 units at 15 a second, a
// little over 0.6 s; every unit off, the last one too, costs 5 food; it creeps 1.5 units a box of 10.
TEST_F(PushBoxTest, ABoxOfTenFromTwoHundredBurstsForFiftyFoodCreepingForwardAsItCountsDown) {
    MyPushBox* box = BoxAhead({kPadX, 0, 0}, 0, 2.0f, 0, 10);
    Ref<SceneObject> ref(&box->Owner());
    const float z0 = box->GetTransform().Position().z;
    ASSERT_TRUE(RunUntilPushing(2.0));
    EXPECT_EQ(runner->m_animation->CurrentClip(), "push");
    EXPECT_NEAR(runner->bodyTransform->GetTransform().LocalPosition().z, -0.5f, 1e-6f);
    int frames = 1;  // the frame that started the push pushed already
    float left = box->m_curBoxValue;
    bool numberFollows = true, creeps = true;
    while (ref && frames < 120) {
        left = box->m_curBoxValue;
        const int shown = static_cast<int>(std::trunc(left));
        numberFollows = numberFollows && box->numberTxt->text == std::to_string(shown) && Food() == 200 - 5 * (10 - shown);
        creeps = creeps && std::abs(box->GetTransform().Position().z - z0 - 1.5f * (10 - left) / 10) < 1e-4f;
        g.Frame();
        ++frames;
    }
    EXPECT_FALSE(ref) << "burst";
    EXPECT_TRUE(numberFollows) << "the number shows the whole part left, 5 food for each unit off";
    EXPECT_TRUE(creeps) << "1.5 units over the box's whole number";
    EXPECT_NEAR(frames / 60.0, 9.0 / 15.0, 1.5 / 60);
    EXPECT_EQ(Food(), 150);
    SceneObject* effect = Effect("pushbox_broken");
    ASSERT_NE(effect, nullptr);
    const float burstZ = z0 + 1.5f * (10 - (left - 0.25f)) / 10;
    EXPECT_NEAR(glm::distance(effect->GetTransform().Position(), Vec3(kPadX, 2.5f, burstZ)), 0.0f, 1e-3f);
    g.Seconds(0.1);
    EXPECT_EQ(runner->m_animation->CurrentClip(), "run") << "running again";
    EXPECT_NEAR(runner->bodyTransform->GetTransform().LocalPosition().z, 0.0f, 1e-6f);
    EXPECT_TRUE(runner->m_bStart);
}

TEST_F(PushBoxTest, ABoxOfTwelveFromFiftyExhaustsTheRunnerAfterTenAndGoesWithIt) {
    logic->m_curStageFood = 50;
    MyPushBox* box = BoxAhead({kPadX, 0, 0}, 0, 2.0f, 0, 12);
    Ref<SceneObject> ref(&box->Owner());
    ASSERT_TRUE(RunUntilPushing(2.0));
    std::string lastShown;
    int foodBefore = -1;
    for (int i = 0; i < 120 && runner->m_bStart; ++i) {
        if (ref) lastShown = box->numberTxt->text, foodBefore = Food();
        g.Frame();
    }
    EXPECT_FALSE(runner->m_bStart);
    EXPECT_EQ(lastShown, "3") << "the tenth unit off is the fatal one";
    EXPECT_EQ(foodBefore, 5);
    EXPECT_EQ(Food(), 0);
    EXPECT_FALSE(ref) << "destroyed with the death";
    EXPECT_FALSE(runner->m_curPushBox);
    g.Frame();
    EXPECT_EQ(runner->m_animation->CurrentClip(), "tired");
}

TEST_F(PushBoxTest, LongFramesTakeOffNoMoreThanIsLeft) {
    Stand({kPadX, 0, -50});
    MyPushBox* box = Place("Elements/PushBox", {kPadX + 10, 0, 0})->GetComponent<MyPushBox>();
    g.Frame();
    box->m_boxValue = box->m_curBoxValue = 10;
    box->m_lastValue = 10;
    box->SetPush(true);
    Ref<SceneObject> ref(&box->Owner());
    float z = 0;
    for (int i = 0; i < 10 && ref; ++i) {
        z = box->GetTransform().Position().z;
        g.world->Step(0.3f);
        g.world->EndOfFrame();
    }
    EXPECT_FALSE(ref);
    EXPECT_EQ(Food(), 150) << "exactly 5 food a unit";
    EXPECT_NEAR(z, 1.5f * 9.0f / 10.0f, 1e-4f) << "before the last step";
}

TEST_F(PushBoxTest, ABoxStraightAheadIsStillPushedWithoutATouchAndStopsWhenTheRunnerSteersAway) {
    MyPushBox* box = BoxAhead({kPadX, 0, 0}, 0, 2.0f, 0, 40);
    ASSERT_TRUE(RunUntilPushing(2.0));
    runner->m_runSpeed = 0;  // no more touches: the ray alone holds the push
    g.Seconds(0.5);
    EXPECT_TRUE(box->m_bPush);
    EXPECT_EQ(runner->m_curPushBox.Get(), box);
    EXPECT_LT(box->m_curBoxValue, 40 - 15 * 0.5f + 1);

    // Steered out of line: the box stops where it is with what is left.
    runner->GetTransform().SetPosition(runner->GetTransform().Position() + Vec3(3, 0, 0));
    g.Frame();
    g.Frame();
    EXPECT_FALSE(box->m_bPush);
    EXPECT_FALSE(runner->m_curPushBox);
    EXPECT_EQ(runner->m_animation->CurrentClip(), "run");
    const float left = box->m_curBoxValue;
    const Vec3 at = box->GetTransform().Position();
    g.Seconds(0.5);
    EXPECT_FLOAT_EQ(box->m_curBoxValue, left);
    EXPECT_EQ(box->GetTransform().Position(), at);

    // Back in line and running: the next head-on touch resumes it.
    runner->m_runSpeed = 5;
    Stand({kPadX, 0, at.z - 3});
    ASSERT_TRUE(RunUntilPushing(2.0));
    EXPECT_EQ(runner->m_curPushBox.Get(), box);
    g.Frame();
    EXPECT_LT(box->m_curBoxValue, left);
}

// A big runner pushing a box hides its face from the camera behind it: while the push lasts the number
// stands over the runner's head point (where the food bar is) facing the camera, whatever the runner's
// size, and goes back onto the face once the runner steers away.
TEST_F(PushBoxTest, WhilePushedTheNumberStandsOverThePushersHeadAndGoesBackOntoItsFaceAfter) {
    const float speed = runner->m_runSpeed;
    const int foods[] = {120, 200, 305, 420};
    for (size_t i = 0; i < std::size(foods); ++i) {
        const int food = foods[i];
        SCOPED_TRACE(testing::Message() << "food " << food);
        logic->m_curStageFood = food;
        runner->UpdateCurBody(food);
        runner->m_runSpeed = speed;
        MyPushBox* box = BoxAhead({kPadX, 0, 30.0f * static_cast<float>(i)}, 0, 2.0f, 0, 40);
        ASSERT_GT(box->numberLift, 0.0f);
        Transform& number = box->numberTxt->GetTransform();
        const Vec3 rest = number.LocalPosition();
        EXPECT_FALSE(box->numberTxt->faceCamera) << "on its face while nobody pushes";
        ASSERT_TRUE(RunUntilPushing(2.0));
        runner->m_runSpeed = 0;  // the ray holds the push
        g.Seconds(0.4);
        ASSERT_TRUE(box->m_bPush);
        const float lower = number.Position().y - box->numberTxt->characterSize / 2;
        EXPECT_GE(lower, runner->GetHeadPosition().y + box->numberLift - 0.02f) << "over the head and the food bar";
        EXPECT_TRUE(box->numberTxt->faceCamera);
        EXPECT_FLOAT_EQ(number.LocalPosition().x, rest.x) << "straight up from its place";
        EXPECT_FLOAT_EQ(number.LocalPosition().z, rest.z);
        EXPECT_EQ(box->numberTxt->text, std::to_string(static_cast<int>(std::trunc(box->m_curBoxValue)))) << "still counting down";

        runner->GetTransform().SetPosition(runner->GetTransform().Position() + Vec3(3, 0, 0));
        g.Frame();
        g.Frame();
        ASSERT_FALSE(box->m_bPush);
        g.Seconds(0.5);
        EXPECT_EQ(number.LocalPosition(), rest) << "back on its face";
        EXPECT_FALSE(box->numberTxt->faceCamera);
        g.world->DestroyNow(&box->Owner());
    }
}

TEST_F(PushBoxTest, TheApproachVolumeTurnsTheBoxSeeThroughOnceAndIsIgnoredWhenAngry) {
    MyPushBox* box = BoxAhead({kPadX, 0, 0}, 0, 6.0f);
    ASSERT_NE(box->Owner().Find("Approach"), nullptr);
    EXPECT_TRUE(box->box->ActiveSelf());
    EXPECT_FALSE(box->tbox->ActiveSelf());
    ASSERT_TRUE(RunUntilPushing(2.0)) << "runs through the volume into the box";
    EXPECT_TRUE(box->m_bTransparent);
    EXPECT_FALSE(box->box->ActiveSelf());
    EXPECT_TRUE(box->tbox->ActiveSelf());
    EXPECT_TRUE(g.world->FindObjectsWithTag("MyPushBox_Trigger").empty()) << "the volume acts once";

    MyPushBox* other = BoxAhead({kPadX, 0, 40}, 0, 6.0f);
    runner->m_bAngry = true;
    std::vector<SceneObject*> volumes = g.world->FindObjectsWithTag("MyPushBox_Trigger");
    ASSERT_EQ(volumes.size(), 1u);
    Enter(volumes[0]);
    g.Frame();
    EXPECT_FALSE(other->m_bTransparent);
    EXPECT_EQ(g.world->FindObjectsWithTag("MyPushBox_Trigger").size(), 1u);
}

TEST_F(PushBoxTest, AnAngryRunnerSmashesABoxForNothing) {
    runner->m_bAngry = true;
    MyPushBox* box = BoxAhead({kPadX, 0, 0}, 0, 2.0f, 0, 40);
    Ref<SceneObject> ref(&box->Owner());
    float y = 0;
    for (int i = 0; i < 90 && ref; ++i) {
        y = runner->GetTransform().Position().y;
        g.Frame();
    }
    EXPECT_FALSE(ref);
    EXPECT_EQ(Food(), 200);
    EXPECT_TRUE(runner->m_bStart);
    EXPECT_FALSE(runner->m_curPushBox);
    SceneObject* effect = Effect("pushbox_broken");
    ASSERT_NE(effect, nullptr);
    EXPECT_NEAR(effect->GetTransform().Position().y, y + 3.0f, 0.05f) << "3 above the runner";
    EXPECT_NEAR(effect->GetTransform().Position().x, kPadX, 1e-3f);
}

TEST_F(PushBoxTest, EachBoxOfAStageWidensTheRangeOfTheNextAndEveryBuildStartsAgain) {
    // Bounds seen over many stages: the k-th box of a stage draws from 4 up to 12 + 6k, capped at 48.
    constexpr int kBoxes = 8;
    std::vector<int> low(kBoxes, 1000), high(kBoxes, -1);
    for (int round = 0; round < 120; ++round) {
        logic->ResetStage();
        ASSERT_EQ(MyPushBox::StageOf(*g.world).pushBoxRange, 12);
        for (int k = 0; k < kBoxes; ++k) {
            SceneObject* o = Place("Elements/PushBox", {kPadX + 20, 0, 50.0f + 5 * k});
            g.Frame();
            const int v = static_cast<int>(o->GetComponent<MyPushBox>()->m_boxValue);
            low[k] = std::min(low[k], v);
            high[k] = std::max(high[k], v);
            EXPECT_EQ(MyPushBox::StageOf(*g.world).pushBoxRange, std::min(48, 12 + 6 * (k + 1)));
            g.world->DestroyNow(o);
        }
    }
    for (int k = 0; k < kBoxes; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(low[k], 4);
        EXPECT_EQ(high[k], std::min(47, 11 + 6 * k));
    }

    // A built stage: its boxes in the order they start, and the same again after a rebuild.
    logic->m_curStage = 16;
    for (int build = 0; build < 2; ++build) {
        logic->GenStage();
        g.Frame();
        int k = 0;
        for (const auto& piece : MyGameStage::Instance()->m_listRoads)
            for (MyPushBox* box : piece->GetComponentsInChildren<MyPushBox>()) {
                SCOPED_TRACE(testing::Message() << "build " << build << ", box " << k);
                EXPECT_GE(box->m_boxValue, 4);
                EXPECT_LT(box->m_boxValue, std::min(48, 12 + 6 * k));
                EXPECT_EQ(box->numberTxt->text, std::to_string(static_cast<int>(box->m_boxValue)));
                ++k;
            }
        EXPECT_EQ(k, 4) << "the long stage has four boxes";
    }
}
