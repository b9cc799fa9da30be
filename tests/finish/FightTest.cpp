// The runner at the finish on the real scene: the walk, the punch count, the punches and the finishing punch.
#include "FinishFixture.h"

#include "engine/fx/ParticleEmitter.h"
#include "engine/scene/World.h"

#include <map>

using namespace mp;

namespace {
class FightTest : public test::FinishFixture {};
} // namespace

TEST_F(FightTest, PunchesAllowedFollowTheFoodCarriedAtArrival) {
    struct Case {
        int food, punches;
    };
    // The rows fit one punch for each full 50 food and never fewer than one: 49 gives 0 and is
    // raised to 1, 99 gives 1, 449 gives 8 and 450 gives 9.
    for (const Case c : {Case{0, 1}, Case{49, 1}, Case{99, 1}, Case{100, 2}, Case{200, 4}, Case{449, 8}, Case{450, 9}})
        EXPECT_EQ(MyCharacterControl::HitTimesFor(c.food), c.punches) << c.food;

    // The same rule again through a real arrival, just below a step, so that rounding up would
    // show as 9.
    ASSERT_TRUE(WalkToTheFight(449));
    EXPECT_EQ(logic->m_curStageFood, 449);
    EXPECT_EQ(runner->m_hitTimes, 8);
}

TEST_F(FightTest, ArrivalShowsTheTapPromptFramesTheFightAndFacesTheBag) {
    ASSERT_TRUE(WalkToTheFight(200));
    EXPECT_TRUE(ui->clickPanel->ActiveSelf());
    EXPECT_FALSE(ui->foodPanel->ActiveSelf());
    EXPECT_EQ(camera->wantedHeight, 2);
    EXPECT_EQ(camera->wantedDistance, 12);
    EXPECT_EQ(camera->wantedFocusAngle, 22);
    EXPECT_EQ(camera->wantedRotationAngleY, -72);
    // Leaves time for the turn and for the change to the idle clip before they are checked.
    g.Seconds(0.4);
    EXPECT_EQ(runner->m_animation->CurrentClip(), "punch-idle");
    Vec3 toBag = bag->GetTransform().Position() - runner->GetTransform().Position();
    toBag.y = 0;
    // Both vectors have length 1, so the dot product is the cosine of the angle between them;
    // 0.999 allows about 2.6 degrees.
    EXPECT_GT(glm::dot(glm::normalize(toBag), runner->GetTransform().Forward()), 0.999f) << "turned to the bag";
    EXPECT_NEAR(runner->GetTransform().Forward().y, 0, 1e-4) << "about the vertical only";
}

TEST_F(FightTest, TheWalkLastsTwoAndAHalfSecondsWhateverTheDistance) {
    bool first = true;
    // The two distances differ by a factor of four, so a walk at a fixed speed could not take the
    // same time for both.
    for (float distance : {5.0f, 20.0f}) {
        SCOPED_TRACE(distance);
        if (!first) {  // the same stage again, from the start screen
            logic->GenStage();
            runner->ResetRun(false);
            ui->ShowStartPanel(true);
        }
        first = false;
        // The plate is entered about 7.3 before its centre (its trigger's near face and the runner's radius).
        runner->fightPoint->GetTransform().SetPosition(EndPlant() + RoadDirection() * (distance - 7.3f));
        StartNearTheEnd(200);
        ASSERT_TRUE(RunUntil([&] { return runner->m_bEndRoad; }, 3));
        EXPECT_NEAR(runner->m_finishMoveDistance, distance, 0.25f);
        int frames = 0;
        // A walk of 2.5 s is 150 frames; the limit of 600 only keeps a runner that never arrives
        // from hanging the test.
        while (!runner->m_bAtFinish && frames < 600) {
            g.Frame();
            ++frames;
        }
        EXPECT_NEAR(frames / 60.0, 2.5, 2.0 / 60);
        Vec3 left = runner->fightPoint->GetTransform().Position() - runner->GetTransform().Position();
        left.y = 0;
        // The speed is distance / 2.5, or 0.4 of the distance per second, and one frame is a
        // sixtieth of that. For 20 this is about 0.13, plus 0.02 of slack.
        EXPECT_LT(glm::length(left), distance * 0.4f / 60 + 0.02f) << "short of the point by at most the last step";
    }
}

TEST_F(FightTest, PunchesGoRightLeftAndEachPaysFiveAThirdOfASecondAfterItsTouch) {
    ASSERT_TRUE(WalkToTheFight(200));
    ASSERT_EQ(runner->m_hitTimes, 4);
    // Called only to discard what was heard so far, so that the count after the loop covers these
    // four punches alone.
    Sounds();
    int gold = logic->m_curStageGold;
    for (const char* clip : {"punch_R", "punch_L", "punch_R", "punch_L"}) {
        SCOPED_TRACE(clip);
        g.PointerDown({0.5f, 0.45f});
        g.Frame();  // the touch
        EXPECT_EQ(runner->m_animation->CurrentClip(), clip);
        EXPECT_TRUE(runner->m_bPunch);
        g.PointerUp();
        // The pay comes about 0.33 s after the touch, so it is checked on both sides: nothing at
        // 0.25 s, paid once another 0.1 s has passed.
        g.Seconds(0.25);
        EXPECT_EQ(logic->m_curStageGold, gold) << "no gold before the hit";
        g.Seconds(0.1);
        EXPECT_EQ(logic->m_curStageGold, gold + 5);
        EXPECT_FALSE(runner->m_bPunch);
        EXPECT_EQ(ui->stageGoldText->text, std::to_string(gold + 5));
        gold += 5;
        g.Seconds(0.3);
    }
    EXPECT_EQ(Count(Sounds(), "punch"), 4);
    EXPECT_EQ(runner->m_hitTimes, 0);
    // With the count at 0 the next touch is no ordinary punch but starts the finisher, which also
    // takes the tap prompt away.
    Tap();
    EXPECT_TRUE(runner->m_bEndFight);
    EXPECT_EQ(runner->m_animation->CurrentClip(), "punch_SL");
    EXPECT_FALSE(ui->clickPanel->ActiveSelf());
}

TEST_F(FightTest, TouchesDuringAPunchAreLostAndAHeldFingerPunchesOnce) {
    ASSERT_TRUE(WalkToTheFight(450));
    ASSERT_EQ(runner->m_hitTimes, 9);
    Tap();
    Tap();  // 2 frames in: the first punch is still under way
    g.Seconds(0.1);
    Tap();
    // Three taps took only one punch, 9 to 8. Queued touches would lower the count further, and
    // the gold below would be more than 5.
    EXPECT_EQ(runner->m_hitTimes, 8) << "touches during the punch were dropped, not queued";
    g.Seconds(0.4);
    EXPECT_EQ(logic->m_curStageGold, 5);
    EXPECT_FALSE(runner->m_bPunch);

    g.PointerDown({0.5f, 0.45f});
    // Much longer than one punch, so a finger read as held rather than as newly down would punch
    // several times; the count drops by one only.
    g.Seconds(1.5);  // the finger stays down
    g.PointerUp();
    g.Frame();
    EXPECT_EQ(runner->m_hitTimes, 7);
    EXPECT_EQ(logic->m_curStageGold, 10);
}

TEST_F(FightTest, TheFinishingPunchRunsItsSlowMotionOnRealTimeAndEndsAtTimeScaleOne) {
    // No food still allows one ordinary punch, which the first tap uses up; the second tap is then
    // the finisher.
    ASSERT_TRUE(WalkToTheFight(0));
    ASSERT_EQ(runner->m_hitTimes, 1);
    Tap();
    g.Seconds(0.5);
    Sounds();
    Tap();  // the finisher; the frame of its touch is the first of the two
    ASSERT_TRUE(runner->m_bEndFight);
    // The camera takes the bag at once.
    EXPECT_EQ(camera->_target.Get(), &bag->Owner());
    // Tap has run two frames by now, so the clock is taken back by one frame to the moment of the
    // touch.
    const double start = g.world->Time().unscaledTime - 1.0 / 60;
    // Waits on unscaled time, because the finisher changes the time scale: at 0.15, game time
    // would run far behind the moments checked here. Times count from the touch, not from the
    // previous wait.
    auto at = [&](double t) { RunUntil([&] { return g.world->Time().unscaledTime >= start + t; }, 10); };
    // Most moments are checked 0.05 s before and after: the first sound at 0.6 s, the slow motion
    // from 2.4 to 3.2 s, the last camera step at 4 s.
    at(0.55);
    EXPECT_EQ(Count(Sounds(), "punch_xl"), 0);
    at(0.65);
    EXPECT_EQ(Count(Sounds(), "punch_xl"), 1);
    EXPECT_EQ(ChildrenNamed(*runner->rightHandTransform, "punch_ready"), 1);
    at(2.35);
    EXPECT_EQ(g.world->Time().timeScale, 1);
    at(2.45);
    EXPECT_FLOAT_EQ(g.world->Time().timeScale, 0.15f);
    EXPECT_EQ(ChildrenNamed(*runner->rightHandTransform, "shenglong_bj"), 1);
    EXPECT_EQ(bag->sandbagAni->CurrentClip(), "punch");
    EXPECT_FALSE(bag->bFly());
    at(2.85);
    // Without food the flight may already be over at this moment, so a finished stage counts as
    // launched too.
    EXPECT_TRUE(bag->bFly() || runner->success()) << "launched in the slow motion";
    EXPECT_EQ(camera->wantedDistance, 4);
    at(3.15);
    EXPECT_FLOAT_EQ(g.world->Time().timeScale, 0.15f);
    at(3.25);
    EXPECT_EQ(g.world->Time().timeScale, 1) << "slow motion lasts 0.8 s of real time";
    EXPECT_EQ(Count(Sounds(), "punch_SL"), 5);
    at(3.95);
    EXPECT_EQ(camera->wantedHeight, 2) << "the fight's framing until the last step";
    at(4.05);
    EXPECT_EQ(camera->wantedHeight, -3);
    EXPECT_EQ(camera->wantedDistance, 20);
    EXPECT_EQ(camera->wantedFocusAngle, -15);
    EXPECT_EQ(camera->wantedRotationAngleY, -22);
    // Food 0 launches at speed 0: the flight is over at once and the stage is won.
    EXPECT_TRUE(runner->success());
    EXPECT_FALSE(runner->m_bStart);
    Tap();
    // The ordinary punch took the count from 1 to 0 and the finisher to -1; a further touch that
    // counted would lower it again.
    EXPECT_EQ(runner->m_hitTimes, -1) << "touches after the finisher do nothing";
}

TEST_F(FightTest, AFinisherCutShortStillGivesTheTimeScaleBack) {
    ASSERT_TRUE(WalkToTheFight(200));
    // Skips the four ordinary punches, so the very next touch is the finisher.
    runner->m_hitTimes = 0;
    Tap();
    ASSERT_TRUE(runner->m_bEndFight);
    // Lands inside the slow motion, which the assertion below confirms; stopping earlier would
    // leave no changed time scale to give back.
    g.Seconds(2.6);
    ASSERT_FLOAT_EQ(g.world->Time().timeScale, 0.15f);
    runner->Owner().SetActive(false);  // its sequences stop here
    g.Frame();
    EXPECT_EQ(g.world->Time().timeScale, 1);
}

TEST_F(FightTest, TheFinishersFistEffectsStayAtTheFistAsItRises) {
    ASSERT_TRUE(WalkToTheFight(0));
    Tap();
    g.Seconds(0.5);
    Tap();  // the finisher
    ASSERT_TRUE(runner->m_bEndFight);
    const double start = g.world->Time().unscaledTime - 1.0 / 60;
    SceneObject* hand = runner->rightHandTransform.Get();
    // Taken once, before the uppercut, so the fist's height is measured from where the runner
    // stood at the start.
    const float feet = runner->GetTransform().Position().y;
    // Charging low in the crouch, then the uppercut: the fist goes from the hip to above the head.
    struct Moment {
        double t;
        const char* effect;
        float fistAboveFeet;  // at least
    } moments[] = {{1.0, "punch_ready", 0.4f}, {2.2, "punch_ready", 0.4f}, {2.7, "shenglong_bj", 1.8f},
                   {3.0, "shenglong_bj", 1.8f}, {3.2, "shenglong_bj", 1.8f}};
    // Instantiated copies carry "(Clone)" after the template's name. A destroyed child may still
    // be in the list, so it is passed over.
    auto find = [&](const std::string& name) -> SceneObject* {
        for (const auto& c : hand->Children())
            if (c->Name() == name + "(Clone)" && !c->IsDestroyed()) return c.get();
        return nullptr;
    };
    // Where the fist was when each effect came.
    std::map<std::string, Vec3> shownAt;
    // Notes the fist's position the first time each effect is seen and leaves it alone after that.
    // It returns false so that it can sit in the wait condition below without ending the wait.
    auto frame = [&] {
        for (const char* name : {"punch_ready", "shenglong_bj"})
            if (!shownAt.count(name) && find(name)) shownAt[name] = hand->GetTransform().Position();
        return false;
    };
    // The moments must be in ascending order, since the waits only run forward.
    for (const Moment& m : moments) {
        SCOPED_TRACE(std::string(m.effect) + " at " + std::to_string(m.t) + " s");
        // `frame()` stands first so that it runs at every check; behind the time test it would be
        // skipped on the last one, and an effect that had just appeared could be missed.
        RunUntil([&] { return frame() || g.world->Time().unscaledTime >= start + m.t; }, 10);
        const Vec3 fist = hand->GetTransform().Position();
        EXPECT_GT(fist.y - feet, m.fistAboveFeet);
        SceneObject* effect = find(m.effect);
        ASSERT_NE(effect, nullptr);
        ASSERT_TRUE(shownAt.count(m.effect));
        EXPECT_LT(glm::length(effect->GetTransform().Position() - fist), 1e-4f) << "the effect is placed on the fist";
        // Its live particles, the blast's ring among them, are around the fist, not left behind where it was shown.
        std::vector<ParticleEmitter*> emitters{effect->GetComponent<ParticleEmitter>()};
        // Every direct child of the effect is expected to have an emitter too; a child without one
        // gives a null entry and fails the check below.
        for (const auto& c : effect->Children()) emitters.push_back(c->GetComponent<ParticleEmitter>());
        for (ParticleEmitter* e : emitters) {
            ASSERT_NE(e, nullptr);
            // Also guards the mean, which would otherwise divide by zero.
            ASSERT_FALSE(e->Particles().empty());
            Vec3 mean{0};
            for (const Particle& p : e->Particles()) mean += p.position;
            mean /= static_cast<float>(e->Particles().size());
            EXPECT_LT(glm::length(mean - fist), 0.9f) << e->Owner().Name();
            const float moved = glm::length(fist - shownAt[m.effect]);
            // Tells following from staying behind, which is only possible once the fist has left
            // the place where the effect appeared. Within 0.5 the two distances are too alike to
            // compare.
            if (moved > 0.5f) EXPECT_LT(glm::length(mean - fist), glm::length(mean - shownAt[m.effect])) << e->Owner().Name();
        }
    }
}
