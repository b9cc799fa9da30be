// Body size from food, eating, obstacle contacts by tag, road progress and the end of the road, on the
// real scene with contacts delivered straight to the runner.
#include "GameWorld.h"

#include "character/MyCharacterControl.h"
#include "character/MyFollowCamera.h"
#include "character/MyFood.h"
#include "character/MyLiftingBox.h"
#include "engine/assets/SceneLoader.h"
#include "engine/audio/AudioSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/tween/TweenManager.h"
#include "game/MyGameLogic.h"
#include "ui/MainUI.h"

#include <gtest/gtest.h>

using namespace mp;

namespace {
// Calls the runner's trigger and collision handlers directly with objects made for each test, then
// reads the result from the runner, the food in the game logic and the object itself. The
// constructor runs one frame before it fetches the instances and then starts the run, since
// contacts count only while m_bStart is set. Most checks follow the call without a frame between;
// time is stepped where a tween or a later update has to finish. Tests that end the run and go on
// with another case must set m_bStart again.
class BodyAndContactsTest : public ::testing::Test {
protected:
    BodyAndContactsTest() {
        g.Frame();
        runner = MyCharacterControl::Instance();
        logic = MyGameLogic::Instance();
        runner->StartRun();
    }
    // A tagged object with a collider, as a road piece would carry.
    SceneObject* Thing(const char* tag, bool trigger) {
        SceneObject* o = g.world->CreateObject(std::string("Thing_") + tag);
        o->SetTag(tag);
        // Set 40 units away along z, so that the contact comes from the handler call and not from
        // the runner walking into it.
        o->GetTransform().SetPosition(runner->GetTransform().Position() + Vec3(0, 0, 40));
        o->AddComponent<BoxCollider>()->SetTrigger(trigger);
        return o;
    }
    void Touch(SceneObject* o) {
        ControllerColliderHit hit;
        hit.gameObject = o;
        hit.collider = o->GetComponent<Collider>();
        hit.controller = runner->m_characterController.Get();
        // Points back along z, as from the near face of something ahead of the runner.
        hit.normal = {0, 0, -1};
        runner->OnControllerColliderHit(hit);
    }
    // Tests call this once before the action and drop the result, so that earlier sounds do not
    // count.
    std::vector<std::string> Sounds() { return g.world->System<AudioSystem>().TakeSounds(); }

    test::GameWorld g;
    MyCharacterControl* runner = nullptr;
    MyGameLogic* logic = nullptr;
};
} // namespace

TEST_F(BodyAndContactsTest, FoodValueSetsBlendShapesScaleRunSpeedAndRadius) {
    struct Case {
        int food;
        bool angry;
        float thin, fat, scale, runSpeed;
    };
    const Case cases[] = {
        {0, false, 80, 0, 0.8f, 1.0f},      {100, false, 40, 0, 0.8f, 1.0f},  {175, false, 10, 0, 0.8f, 1.0f},
        {200, false, 0, 0, 1.0f, 0.965f},   {250, false, 0, 20, 1.4f, 0.895f}, {325, false, 0, 50, 2.0f, 0.79f},
        {450, false, 0, 100, 2.0f, 0.79f},  {100, true, 40, 0, 3.0f, 0.7f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "food " << c.food << (c.angry ? " angry" : ""));
        // Set before the update, which picks the scale by it.
        runner->m_bAngry = c.angry;
        runner->UpdateCurBody(c.food);
        // The body's transform is tweened to its scale, so it is read after the tween has had time
        // to end.
        g.Seconds(0.2);
        EXPECT_FLOAT_EQ(runner->m_curThin, c.thin);
        EXPECT_FLOAT_EQ(runner->m_curFat, c.fat);
        EXPECT_FLOAT_EQ(runner->m_meshRenderer->GetBlendShapeWeight(0), c.thin);
        EXPECT_FLOAT_EQ(runner->m_meshRenderer->GetBlendShapeWeight(1), c.fat);
        EXPECT_FLOAT_EQ(runner->m_curScale, c.scale);
        EXPECT_NEAR(runner->bodyTransform->GetTransform().LocalScale().x, c.scale, 1e-4f);
        EXPECT_NEAR(runner->m_characterController->Radius(), c.scale * 0.3f, 1e-5f);
        EXPECT_NEAR(runner->m_animation->State("run")->speed, c.runSpeed, 1e-4f);
    }
}

// Food 250 already asks for scale 1.4, so asking for 1.4 again must leave the number of tweens as
// it was.
TEST_F(BodyAndContactsTest, TheSameScaleTwiceStartsOneTween) {
    runner->UpdateCurBody(250);
    const int first = Tweens(*g.world).TweenCount(runner->bodyTransform.Get()->GetTransform().Owner());
    runner->SetScale(1.4f);
    EXPECT_EQ(Tweens(*g.world).TweenCount(*runner->bodyTransform), first);
}

TEST_F(BodyAndContactsTest, EatingAt445StopsAt450AndRemovesThePickup) {
    logic->m_curStageFood = 445;
    SceneObject* food = SceneLoader::Instantiate(*g.world, "Elements/Food");
    ASSERT_NE(food, nullptr);
    // A Ref reads as empty once its object is destroyed, where the plain pointer would dangle.
    Ref<SceneObject> foodRef(food);
    Sounds();
    runner->OnTriggerEnter(*food->GetComponent<Collider>());
    g.Frame();
    EXPECT_EQ(logic->m_curStageFood, 450);
    EXPECT_FLOAT_EQ(runner->m_curFat, 100);
    EXPECT_FLOAT_EQ(runner->m_curScale, 2.0f);
    EXPECT_FALSE(foodRef) << "eaten";
    const auto sounds = Sounds();
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "food"), sounds.end());
}

TEST_F(BodyAndContactsTest, APickupWithoutFoodStaysAndChangesNothing) {
    // Has the tag and a trigger but no food component, so the tag alone must not be enough to eat
    // it.
    SceneObject* fake = Thing("MyFood", true);
    Ref<SceneObject> ref(fake);
    runner->OnTriggerEnter(*fake->GetComponent<Collider>());
    g.Frame();
    EXPECT_TRUE(ref);
    EXPECT_EQ(logic->m_curStageFood, 200);
}

TEST_F(BodyAndContactsTest, DeadBoxTwoCostsEightyOrKillsAtEightyAndBelow) {
    struct Case {
        int food;
        bool dies;
        int after;
    };
    // 81 leaves 1 and the run goes on; 80 would leave nothing, so the runner dies and the food
    // stays as it was.
    for (const Case c : {Case{81, false, 1}, Case{80, true, 80}, Case{300, false, 220}}) {
        SCOPED_TRACE(c.food);
        // The case with 80 ends the run, and without this the next contact would be ignored.
        runner->m_bStart = true;
        logic->m_curStageFood = c.food;
        Ref<SceneObject> box(Thing("MyDeadBox_2", false));
        Touch(box.Get());
        EXPECT_FALSE(box) << "destroyed on the first contact";
        EXPECT_EQ(runner->m_bStart, !c.dies);
        EXPECT_EQ(logic->m_curStageFood, c.after);
    }
}

TEST_F(BodyAndContactsTest, AngryRunnerSmashesEverythingWithoutLosingFood) {
    runner->m_bAngry = true;
    // The lifting box is in the list too: an angry runner removes the whole object, while a calm
    // one takes away just its moving part.
    for (const char* tag : {"MyDeadBox_1", "MyDeadBox_2", "MyRotateBox", "MyBoard", "MyLiftingBox"}) {
        SCOPED_TRACE(tag);
        Ref<SceneObject> o(Thing(tag, false));
        Touch(o.Get());
        EXPECT_FALSE(o);
        EXPECT_TRUE(runner->m_bStart);
        EXPECT_EQ(logic->m_curStageFood, 200);
    }
}

TEST_F(BodyAndContactsTest, TwoDeadlyContactsInOneMoveEndTheRunOnce) {
    Sounds();
    Touch(Thing("MyDeadBox_1", false));
    // No frame lies between the two contacts, so the second arrives with the run already over and
    // must not play the fail sound again.
    Touch(Thing("MyLiftingBox", false));
    EXPECT_FALSE(runner->m_bStart);
    const auto sounds = Sounds();
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), "fail"), 1);
}

TEST_F(BodyAndContactsTest, BoardBlocksARunnerThatIsNotAngryAndDoesNothingElse) {
    Ref<SceneObject> board(Thing("MyBoard", false));
    // A runner pressed against a board can report it move after move, so repeated contacts must
    // not add up to anything.
    for (int i = 0; i < 5; ++i) Touch(board.Get());
    EXPECT_TRUE(board);
    EXPECT_TRUE(runner->m_bStart);
    EXPECT_EQ(logic->m_curStageFood, 200);
}

TEST_F(BodyAndContactsTest, LiftingBoxLosesItsMovingPartAndKills) {
    SceneObject* lift = Thing("MyLiftingBox", false);
    SceneObject* part = g.world->CreateObject("Hammer", lift);
    // The handler finds the part to remove through this field, not by the child's name.
    lift->AddComponent<MyLiftingBox>()->lifting = part;
    Ref<SceneObject> partRef(part), liftRef(lift);
    Touch(lift);
    EXPECT_FALSE(partRef);
    EXPECT_TRUE(liftRef) << "only the moving part goes";
    EXPECT_FALSE(runner->m_bStart);
}

TEST_F(BodyAndContactsTest, UntaggedOrUnknownTouchesChangeNothing) {
    SceneObject* plain = Thing("Untagged", false);
    SceneObject* other = Thing("SomethingElse", false);
    Touch(plain);
    Touch(other);
    EXPECT_TRUE(runner->m_bStart);
    EXPECT_EQ(logic->m_curStageFood, 200);
}

TEST_F(BodyAndContactsTest, LeavingTenRoadVolumesCountsTen) {
    SceneObject* volume = Thing("Trigger_Road", true);
    // One volume is left ten times: each exit adds 1, with no check for a volume already counted.
    for (int i = 0; i < 10; ++i) runner->OnTriggerExit(*volume->GetComponent<Collider>());
    EXPECT_FLOAT_EQ(logic->m_curRoadTrigger, 10.0f);
    runner->m_bStart = false;
    runner->OnTriggerExit(*volume->GetComponent<Collider>());
    EXPECT_FLOAT_EQ(logic->m_curRoadTrigger, 10.0f) << "contacts count only during a live run";
}

TEST_F(BodyAndContactsTest, EnteringTheEndPlantHandsOverToTheFinish) {
    g.Seconds(0.1);
    SceneObject* end = Thing("EndPlant", true);
    runner->OnTriggerEnter(*end->GetComponent<Collider>());
    // The run stays live here; reaching the plant sets m_bEndRoad, and the two later finish flags
    // are still clear.
    EXPECT_TRUE(runner->m_bStart);
    EXPECT_TRUE(runner->m_bEndRoad);
    EXPECT_FALSE(runner->m_bAtFinish);
    EXPECT_FALSE(runner->m_bEndFight);
    EXPECT_EQ(runner->m_hitTimes, 0);
    EXPECT_NEAR(runner->bodyTransform->GetTransform().LocalEulerAngles().y, 0.0f, 1e-4f);
    MyFollowCamera* camera = MyFollowCamera::Instance();
    EXPECT_EQ(camera->_target.Get(), &runner->Owner());
    EXPECT_FLOAT_EQ(camera->wantedDistance, 8);
    EXPECT_FLOAT_EQ(camera->wantedHeight, 2);
    const Vec3 fight = runner->fightPoint->GetTransform().Position();
    const Vec3 at = runner->GetTransform().Position();
    // Measured on the ground plane, so a difference in height does not lengthen the move.
    EXPECT_NEAR(runner->m_finishMoveDistance, glm::length(Vec2(fight.x - at.x, fight.z - at.z)), 1e-3f);
    EXPECT_NEAR(runner->m_currentDirection.y, -10.0f, 1e-6f);
    // A dot product of 1 means the runner faces the fight point exactly; y is zeroed so that
    // height does not tilt the direction.
    EXPECT_NEAR(glm::dot(runner->GetTransform().Forward(), glm::normalize(Vec3(fight.x - at.x, 0, fight.z - at.z))), 1.0f, 1e-3f);
    EXPECT_TRUE(g.world->Find("/FinishPlant/Lihua1")->ActiveSelf()) << "fireworks";
}
