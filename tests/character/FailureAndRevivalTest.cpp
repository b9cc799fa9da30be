// Death, the fail panel's timed sequence, revival on the spot with its countdown, and the restart.
#include "GameWorld.h"

#include "character/MyCharacterControl.h"
#include "character/MyFollowCamera.h"
#include "engine/audio/AudioSystem.h"
#include "engine/services/Services.h"
#include "engine/tween/TweenManager.h"
#include "game/MyGameLogic.h"
#include "ui/MainUI.h"

#include <gtest/gtest.h>

using namespace mp;

namespace {
class FailureAndRevivalTest : public ::testing::Test {
protected:
    FailureAndRevivalTest() {
        // Installed before the first frame; the services own the recorder, and the plain pointer
        // kept here is for reading its counts.
        haptics = Services::Of(*g.world).Install(std::make_unique<RecordingHaptics>());
        g.Frame();
        runner = MyCharacterControl::Instance();
        logic = MyGameLogic::Instance();
        ui = MainUI::Instance();
        g.Press("startBtn");
        g.Seconds(0.5);
    }
    // Asks for the whole hierarchy, so a button that is active itself under a hidden panel counts
    // as not shown.
    bool Shown(const Ref<SceneObject>& o) const { return o && o->ActiveInHierarchy(); }
    // The digit is shown and hidden through its component, so its text can still be read while it
    // is off.
    bool DigitShown() const { return ui->restartNumber->Enabled(); }
    std::vector<std::string> Sounds() { return g.world->System<AudioSystem>().TakeSounds(); }

    RecordingHaptics* haptics = nullptr;
    test::GameWorld g;
    MyCharacterControl* runner = nullptr;
    MyGameLogic* logic = nullptr;
    MainUI* ui = nullptr;
};
} // namespace

// Counted from the death: no panel at 1.4 s, the panel with the revive button at 1.6, the digits
// 3, 2 and 1 at 2.6, 3.6 and 4.6, and the restart button in place of the digit at 5.6.
TEST_F(FailureAndRevivalTest, DeathShakesVibratesAndShowsTheReviveOfferThenTheCountdown) {
    Sounds();
    runner->Dead("die");
    EXPECT_FALSE(runner->m_bStart);
    EXPECT_EQ(haptics->heavyImpacts, 1);
    EXPECT_TRUE(Tweens(*g.world).IsTweening(*runner->myFollow)) << "the follow point shakes";
    const auto sounds = Sounds();
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "fail"), sounds.end());
    g.Seconds(0.5);
    EXPECT_EQ(runner->m_animation->CurrentClip(), "die");
    g.Seconds(0.9);
    EXPECT_FALSE(Shown(ui->failPanel));
    g.Seconds(0.2);
    ASSERT_TRUE(Shown(ui->failPanel));
    EXPECT_TRUE(Shown(ui->rebornBtn));
    EXPECT_FALSE(Shown(ui->restartBtn));
    EXPECT_FALSE(DigitShown());
    g.Seconds(1.0);
    EXPECT_TRUE(DigitShown());
    EXPECT_EQ(ui->restartNumber->text, "3");
    g.Seconds(1.0);
    EXPECT_EQ(ui->restartNumber->text, "2");
    g.Seconds(1.0);
    EXPECT_EQ(ui->restartNumber->text, "1");
    g.Seconds(1.0);
    EXPECT_FALSE(DigitShown());
    EXPECT_TRUE(Shown(ui->restartBtn));
}

TEST_F(FailureAndRevivalTest, WithoutRevivalsTheRestartButtonComesAtOnce) {
    // Set before the death, because the choice of buttons depends on it.
    logic->rebornTime = 0;
    runner->Dead("die");
    g.Seconds(1.6);
    EXPECT_TRUE(Shown(ui->failPanel));
    EXPECT_FALSE(Shown(ui->rebornBtn));
    EXPECT_TRUE(Shown(ui->restartBtn));
    g.Seconds(2.0);
    EXPECT_FALSE(DigitShown()) << "no countdown";
}

TEST_F(FailureAndRevivalTest, ClosingThePanelEndsTheSequenceEarly) {
    runner->Dead("die");
    g.Seconds(1.6);
    ASSERT_TRUE(Shown(ui->failPanel));
    ui->ShowFailPanel(false);
    // Reaches 6.6 s after the death, past the 5.6 at which an open panel would have offered the
    // restart.
    g.Seconds(5);
    // The step already waiting still runs once (its action has no second check); the rest are skipped.
    EXPECT_EQ(ui->restartNumber->text, "3");
    EXPECT_FALSE(Shown(ui->restartBtn)) << "the buttons stay as they were";
}

TEST_F(FailureAndRevivalTest, ShakeMutedMeansNoShakeNoVibrationButTheSoundStillPlays) {
    // One setting silences both the shake and the vibration.
    logic->muteShake = 1;
    Sounds();
    runner->Dead("die");
    EXPECT_EQ(haptics->heavyImpacts, 0);
    EXPECT_FALSE(Tweens(*g.world).IsTweening(*runner->myFollow));
    const auto sounds = Sounds();
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), "fail"), sounds.end());
}

TEST_F(FailureAndRevivalTest, RevivalKeepsFoodOrRefillsAnEmptyStomach) {
    struct Case {
        int food;
        int after;
        float scale;
    };
    for (const Case c : {Case{60, 60, 0.8f}, Case{0, 200, 1.0f}}) {
        SCOPED_TRACE(c.food);
        // Each round needs a live run to die in.
        runner->m_bStart = true;
        logic->m_curStageFood = c.food;
        // Writing the food field directly does not change the body, so the body is updated by
        // hand.
        runner->UpdateCurBody(c.food);
        const Vec3 where = runner->GetTransform().Position();
        runner->Dead(c.food == 0 ? "tired" : "die");
        g.Seconds(1.6);
        g.Press("rebornBtn");
        EXPECT_FALSE(Shown(ui->failPanel));
        EXPECT_EQ(logic->m_curStageFood, c.after);
        g.Seconds(0.2);
        EXPECT_NEAR(runner->bodyTransform->GetTransform().LocalScale().x, c.scale, 1e-3f);
        EXPECT_TRUE(ui->startNumber3->Enabled()) << "3 shows first";
        g.Seconds(1.0);
        // Checked 1.2 s after the press, in the middle of the count; by 3.3 s the runner must be
        // moving again.
        EXPECT_FALSE(runner->m_bStart) << "standing still while counting";
        EXPECT_NEAR(glm::length(runner->GetTransform().Position() - where), 0.0f, 0.05f);
        g.Seconds(2.1);
        EXPECT_TRUE(runner->m_bStart) << "running again after 3-2-1";
        EXPECT_FALSE(ui->startNumber1->Enabled());
        // The revival has used up the only one, and the next case needs the revive button again.
        logic->rebornTime = 1;
    }
}

TEST_F(FailureAndRevivalTest, RestartPutsEverythingBackAtTheStart) {
    // Anger and an odd amount of food are set first, so that the checks below show both being put
    // back.
    runner->m_bAngry = true;
    logic->m_curStageFood = 333;
    runner->Dead("die");
    // Long enough for the countdown to end, since the restart button appears about 5.6 s after the
    // death.
    g.Seconds(6);
    g.Press("restartBtn");
    EXPECT_EQ(runner->GetTransform().Position(), runner->startPos);
    // The follow point where the wall ray will put it: on the start pad's centre line, at the ray's height.
    EXPECT_LT(glm::length(runner->myFollow->GetTransform().Position() - (runner->startPos + Vec3(0, 1, 0))), 1e-4f);
    EXPECT_EQ(logic->m_curStageFood, 200);
    EXPECT_FALSE(runner->m_bAngry);
    EXPECT_FALSE(runner->m_bStart);
    // The present distance and not the wanted one: the camera must already be there, without
    // easing in from the death scene.
    EXPECT_FLOAT_EQ(MyFollowCamera::Instance()->CurrentDistance(), 12);
    EXPECT_FLOAT_EQ(MyFollowCamera::Instance()->wantedRotationAngleY, -6);
    EXPECT_TRUE(Shown(ui->startPanel));
    EXPECT_FALSE(Shown(ui->failPanel));
    EXPECT_EQ(logic->rebornTime, 1);
    g.Seconds(0.5);
    EXPECT_EQ(runner->m_animation->CurrentClip(), "idle");
    EXPECT_NEAR(runner->bodyTransform->GetTransform().LocalScale().x, 1.0f, 1e-3f);
}

TEST_F(FailureAndRevivalTest, TheSettingsOpenOverTheFailScreenAndRevivalClosesThem) {
    runner->Dead("die");
    g.Seconds(1.6);
    ASSERT_TRUE(Shown(ui->failPanel));
    ASSERT_TRUE(Shown(ui->setBtn)) << "the fail screen offers the settings";
    g.Press("setBtn");
    ASSERT_TRUE(Shown(ui->setPanel)) << "a tap on the settings button reaches it through the fail panel's dimmer";
    const bool wasOn = ui->musicToggle->IsOn();
    g.Press("musicToggle");
    EXPECT_NE(ui->musicToggle->IsOn(), wasOn) << "the settings lie over the fail panel";
    // The press goes to whatever lies on top, so the covered revive button does not react and the
    // fail panel stays.
    g.Press("rebornBtn");
    EXPECT_TRUE(Shown(ui->failPanel)) << "the settings cover the revive button while open";
    g.Press("setBtn");
    EXPECT_FALSE(Shown(ui->setPanel));
    g.Press("setBtn");
    ASSERT_TRUE(Shown(ui->setPanel));
    // Called directly, because the open settings keep a tap from reaching the button.
    ui->RebornCallBack();
    EXPECT_FALSE(Shown(ui->setPanel));
    EXPECT_FALSE(Shown(ui->failPanel));
    EXPECT_FALSE(Shown(ui->setBtn));
}

TEST_F(FailureAndRevivalTest, ARestartAfterARevivalOffersTheRevivalAgain) {
    runner->Dead("die");
    g.Seconds(1.6);
    g.Press("rebornBtn");
    ASSERT_EQ(logic->rebornTime, 0);
    // Covers the 3-2-1 count, so that the second death happens in a live run.
    g.Seconds(3.5);
    ASSERT_TRUE(runner->m_bStart);
    runner->Dead("die");
    g.Seconds(1.6);
    ASSERT_FALSE(Shown(ui->rebornBtn)) << "the one revival of the attempt is spent";
    g.Press("restartBtn");
    // Goes from 1 to 0 with the revival and back to 1 with the restart, so the offer is counted
    // per attempt.
    EXPECT_EQ(logic->rebornTime, 1);
    g.Press("startBtn");
    g.Seconds(0.5);
    runner->Dead("die");
    g.Seconds(1.6);
    EXPECT_TRUE(Shown(ui->rebornBtn)) << "a new attempt has its revival back";
}
