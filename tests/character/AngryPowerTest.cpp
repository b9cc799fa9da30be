// Angry power on the real scene: two seconds at full food, five seconds angry, ten of cool-down, all on
// real time; the slider through each phase; a loss of food cancelling the countdown; what angry mode
// changes on the runner, the HUD and the camera; the end of the road ending it.
#include "RoadElementsFixture.h"

#include "character/MyFollowCamera.h"
#include "engine/physics/CharacterController.h"
#include "ui/MainUI.h"

#include <gtest/gtest.h>

using namespace mp;

namespace {
// Lets the game run frame by frame on an empty stretch and checks the runner's angry mode against
// the world's unscaled clock. Filling the food starts a countdown; from there the tests step to
// just before and just after each expected change. Two fields carry the timing: m_angryTime holds
// the start of the countdown and then of angry mode itself, with 0 while neither runs, and
// m_lastAngryTime holds the last end, from which the cool-down is measured. Expected times are
// built from these recorded values, so the rounding to whole frames does not add up from phase to
// phase.
class AngryPowerTest : public test::RoadElementsFixture {
protected:
    AngryPowerTest() { Stand({kPadX, 0, -190}); }  // a long empty pad: nothing in the way for half a minute

    // Unscaled, so that a changed timeScale does not stretch the waits of the tests themselves.
    double Now() const { return g.world->Time().unscaledTime; }
    // Frames until real time `t`.
    void Until(double t) {
        while (Now() < t - 1e-9) g.Frame();
    }
    // Angry mode turns on (or off) at real time `t`: not yet just before, done just after.
    void ExpectAngryFrom(double t, bool angry) {
        // The flag must still have its old value 0.05 s before `t` and its new one 0.02 s after
        // it, so a change that comes early fails as surely as a late one.
        Until(t - 0.05);
        EXPECT_NE(runner->m_bAngry, angry) << "too early, at " << Now();
        Until(t + 0.02);
        EXPECT_EQ(runner->m_bAngry, angry) << "too late, at " << Now();
    }
    // The argument is a change and not a new total: adding the whole maximum fills up from
    // whatever food is left.
    void Fill() { logic->ChangeStageFood(MyGameLogic::MAX_FOODVALUE); }
    Slider& Crazy() const { return *MainUI::Instance()->crazySlider; }
    void ExpectSlider(float maxValue, float value, float tolerance = 1e-4f) {
        EXPECT_FLOAT_EQ(Crazy().MaxValue(), maxValue);
        EXPECT_NEAR(Crazy().Value(), value, tolerance);
    }
    // The y part is left out because the direction also carries the downward pull.
    float Speed() const { return glm::length(Vec2(runner->m_currentDirection.x, runner->m_currentDirection.z)); }
    // Expects full food: scale MAX_SCALE and status 5 belong to a full runner who is not angry.
    void ExpectCalm() {
        EXPECT_FALSE(runner->m_bAngry);
        EXPECT_FLOAT_EQ(runner->m_curScale, MyCharacterControl::MAX_SCALE);
        EXPECT_FALSE(runner->crazyEffect->ActiveSelf());
        EXPECT_EQ(runner->m_animation->CurrentClip(), "run");
        EXPECT_EQ(MainUI::Instance()->lastStatusIdx, 5);
        EXPECT_FLOAT_EQ(MyFollowCamera::Instance()->wantedDistance, 12);
    }
};
} // namespace

TEST_F(AngryPowerTest, FullFoodTurnsAngryAfterTwoSecondsForFiveThenCoolsDownForTen) {
    Fill();
    g.Frame();
    ExpectSlider(2, 2);
    Until(9.9);
    EXPECT_EQ(runner->m_angryTime, 0) << "the game's start counts as the end of the last angry mode";
    Until(10.05);
    const double countdown = runner->m_angryTime;
    EXPECT_NEAR(countdown, 10.0, 0.02);
    Until(countdown + 0.5);
    ExpectSlider(2, 1.5f, 0.02f);
    ExpectAngryFrom(countdown + 2.0, true);
    ASSERT_TRUE(runner->m_bAngry);
    // The same field has moved on from the start of the countdown to the start of angry mode,
    // about 12 s into the game.
    const double start = runner->m_angryTime;
    EXPECT_NEAR(start, countdown + 2.0, 0.02);
    // Time for the scale tween to finish; the radius is 0.3 of the scale, so 3.0 gives 0.9.
    g.Seconds(0.2);
    EXPECT_NEAR(runner->bodyTransform->GetTransform().LocalScale().x, 3.0f, 1e-4f);
    EXPECT_NEAR(runner->m_characterController->Radius(), 0.9f, 1e-5f);
    EXPECT_EQ(runner->m_animation->CurrentClip(), "roll");
    EXPECT_TRUE(runner->crazyEffect->ActiveSelf());
    EXPECT_EQ(MainUI::Instance()->lastStatusIdx, 6);
    EXPECT_TRUE(MainUI::Instance()->statusImages[6]->Enabled());
    EXPECT_FLOAT_EQ(MyFollowCamera::Instance()->wantedDistance, 6);
    EXPECT_NEAR(Speed(), 1.5f * runner->m_runSpeed, 1e-4f);
    Until(start + 3.0);
    // In angry mode the slider counts up, 3 of 5 after three seconds, while in the countdown it
    // runs down, 1.5 of 2 after half a second.
    ExpectSlider(5, 3.0f, 0.02f);
    EXPECT_EQ(runner->m_animation->CurrentClip(), "roll") << "the push step leaves the roll alone";

    ExpectAngryFrom(start + 5.0, false);
    const double end = runner->m_lastAngryTime;
    EXPECT_NEAR(end, start + 5.0, 0.02);
    g.Seconds(0.2);
    ExpectCalm();
    ExpectSlider(2, 2);
    EXPECT_NEAR(Speed(), runner->m_runSpeed, 1e-4f);

    // Still full: the next countdown waits for the cool-down.
    Until(end + 9.95);
    EXPECT_EQ(runner->m_angryTime, 0);
    ExpectSlider(2, 2);
    Until(end + 10.05);
    EXPECT_NEAR(runner->m_angryTime, end + 10.0, 0.02);
    ExpectAngryFrom(end + 12.0, true);
}

TEST_F(AngryPowerTest, FullFourSecondsAfterTheLastEndWaitsUntilTenThenCountsTwo) {
    Until(20);
    // Set by hand to about 16, so at 25.9 the cool-down has 0.1 s left, the countdown starts at 26
    // and anger comes at 28.
    runner->m_lastAngryTime = static_cast<float>(Now() - 4.0);  // angry mode ended four seconds ago
    Fill();
    Until(Now() + 5.9);
    EXPECT_EQ(runner->m_angryTime, 0);
    EXPECT_FALSE(runner->m_bAngry);
    Until(runner->m_lastAngryTime + 10.05);
    EXPECT_GT(runner->m_angryTime, 0);
    ExpectAngryFrom(runner->m_lastAngryTime + 12.0, true);
}

TEST_F(AngryPowerTest, LosingFoodDuringTheCountdownCancelsItAndTheNextFullStartsOver) {
    // Past the first ten seconds, so the countdown can start on the frame after the filling.
    Until(12);
    Fill();
    g.Frame();
    const double first = runner->m_angryTime;
    ASSERT_GT(first, 0);
    Until(first + 1.0);
    logic->ChangeStageFood(-10);
    g.Frame();
    EXPECT_EQ(runner->m_angryTime, 0);
    ExpectSlider(2, 2);
    // With the first count at 12 and the second at 13.5, anger is due at 15.5; a countdown that
    // had merely paused or gone on would bring it sooner.
    Until(first + 1.5);
    Fill();
    g.Frame();
    const double second = runner->m_angryTime;
    EXPECT_NEAR(second, first + 1.5, 0.03);
    ExpectAngryFrom(second + 2.0, true);  // the full two seconds again
}

TEST_F(AngryPowerTest, TheAngryTimesRunOnRealTimeWhateverTheTimeScale) {
    Until(11);
    // On scaled time the two seconds would take eight real ones and the check would fail.
    g.world->Time().timeScale = 0.25f;
    Fill();
    g.Frame();
    const double countdown = runner->m_angryTime;
    ExpectAngryFrom(countdown + 2.0, true);
    ExpectAngryFrom(countdown + 7.0, false);
}

TEST_F(AngryPowerTest, TheEndOfTheRoadEndsAngryModeAtOnce) {
    runner->StartAngryPower();
    g.Seconds(0.2);
    ASSERT_TRUE(runner->m_bAngry);
    Enter(g.world->Find("/EndPlant"));
    EXPECT_FALSE(runner->m_bAngry);
    EXPECT_FLOAT_EQ(runner->m_curScale, MyCharacterControl::MAX_SCALE);
    EXPECT_NEAR(runner->bodyTransform->GetTransform().LocalScale().x, 2.0f, 1e-4f) << "its tweens completed";
    EXPECT_FALSE(runner->crazyEffect->ActiveSelf());
    // Leaving angry mode asks for 12 and the finish for 8, so the other order would leave the
    // camera at 12.
    EXPECT_FLOAT_EQ(MyFollowCamera::Instance()->wantedDistance, 8) << "ended first, then the finish camera";
    EXPECT_TRUE(runner->m_bEndRoad);
}

TEST_F(AngryPowerTest, AReturnToTheStartClearsAngerAndTheCoolDown) {
    runner->StartAngryPower();
    runner->StopAngryPower();
    ASSERT_GT(runner->m_lastAngryTime, 0);
    // Angry a second time, so that the reset meets a running angry mode and a recorded last end
    // together.
    runner->StartAngryPower();
    runner->ResetRun(false);
    EXPECT_FALSE(runner->m_bAngry);
    EXPECT_EQ(runner->m_angryTime, 0);
    EXPECT_EQ(runner->m_lastAngryTime, 0);
}
