// The result panel on the real scene: payments, the coin shower, the rate arrow, the award and next buttons.
#include "FinishFixture.h"

#include "ads/AdSdkManager.h"
#include "engine/scene/World.h"
#include "engine/services/Services.h"
#include "engine/store/Settings.h"
#include "engine/tween/TweenManager.h"

#include <functional>

using namespace mp;

namespace {
// Opens the result panel on a won stage and follows the money through it. The base, stage gold
// times multiplier, is paid 1.5 seconds after opening; a video watched to its end adds stage gold
// times the rate under the stopped arrow. The tests drive the fake ad network by hand: ask for a
// video, fill or fail the request, then call the ad's listeners. Each payment is checked against
// the purse noted beforehand, so the gold a player starts with does not matter.
class SuccessPanelTest : public test::FinishFixture {
protected:
    // A won stage with this stage gold and multiplier, its result panel just opened.
    void Won(int stageGold, float multiple) {
        // Both values must be in place before the panel opens, because the base is worked out from
        // them: Won(40, 3) pays 120.
        logic->m_curStageGold = stageGold;
        logic->m_curStageMultiple = multiple;
        runner->FinishStage();
        ui->ShowSuccessPanel(true);
    }
    // Looks at the whole chain of parents, so a button that is active under a closed panel does
    // not count as shown. A dead reference counts as hidden.
    bool Shown(const Ref<SceneObject>& o) const { return o && o->ActiveInHierarchy(); }
    float ArrowX() const { return panel->rateArrow->GetTransform().LocalPosition().x; }
    // The default of -1 keeps a key that was never stored apart from a stored 0.
    int Stored(const char* key) { return g.world->Prefs().GetInt(key, -1); }
    // The award button pressed while the arrow stands where it is; the network has the request.
    void AskForVideo() {
        // The count before and after proves that one press sends exactly one request. A failed
        // ASSERT leaves only this helper, not the test that called it.
        const size_t before = ads->rewardLoads.size();
        ui->OnAwardBtnClick();
        ASSERT_EQ(ads->rewardLoads.size(), before + 1);
        EXPECT_TRUE(Shown(ui->waitAdPanel));
    }
    // The network fills the last request and the video comes on screen.
    std::shared_ptr<test::FakeRewardAd> VideoShown() {
        auto ad = ads->FillReward(ads->rewardLoads.size() - 1);
        g.Frame();
        EXPECT_EQ(ad->shows, 1) << "shown once it loaded";
        EXPECT_TRUE(Shown(ui->waitAdPanel));
        return ad;
    }
    // Runs until the swinging arrow stands in a zone of that rate.
    bool ArrowAtRate(int rate) {
        // The arrow moves on with each frame, so the caller must press the button before running
        // another one if it wants this rate.
        return RunUntil([&] { return panel->CheckRate() == rate; }, 3);
    }
};
} // namespace

TEST_F(SuccessPanelTest, TheStagePaysItsGoldTimesTheMultiplierTruncated) {
    struct Case {
        float multiple;
        int gold, paid;
    };
    // 1.5 x 37 = 55.5 pays 55 and 19.5 x 45 = 877.5 pays 877: the fraction is dropped, not
    // rounded. A multiplier of 0 pays nothing.
    for (const Case c : {Case{1.5f, 37, 55}, Case{0, 37, 0}, Case{3, 40, 120}, Case{20, 5, 100}, Case{19.5f, 45, 877}})
        EXPECT_EQ(MySuccessPanel::StageReward(c.multiple, c.gold), c.paid) << c.multiple << " x " << c.gold;
}

TEST_F(SuccessPanelTest, TheArrowsZonesMeetAtTheirBounds) {
    struct Case {
        float x;
        int rate;
    };
    // Each zone includes its lower bound and excludes its upper one, and the bounds are not
    // mirrored: 5 runs from -32 to just under 28, 4 reaches out to -91 and 88, 3 to -151 and 149,
    // 2 to -200 and 200. Beyond that the rate is 1.
    for (const Case c : {Case{0, 5}, Case{27.9f, 5}, Case{28, 4}, Case{-32, 5}, Case{-32.1f, 4}, Case{87.9f, 4}, Case{88, 3},
                         Case{-91, 4}, Case{-91.1f, 3}, Case{148.9f, 3}, Case{149, 2}, Case{-151, 3}, Case{-151.1f, 2},
                         Case{-180, 2}, Case{199.9f, 2}, Case{200, 1}, Case{-200, 2}, Case{-200.1f, 1}, Case{-900, 1}})
        EXPECT_EQ(MySuccessPanel::RateAt(c.x), c.rate) << c.x;
}

TEST_F(SuccessPanelTest, OpeningFadesInThenPaysAtOneAndAHalfSecondsAndShowsNextAtFourAndAHalf) {
    const int purse = logic->m_curGold;
    Won(40, 3);
    ASSERT_TRUE(panel->Owner().ActiveSelf());
    EXPECT_EQ(panel->successStageText->text, "Stage 1");
    EXPECT_EQ(panel->successGoldText->text, "0");
    EXPECT_EQ(panel->successStageText->color.a, 0);
    EXPECT_EQ(panel->centerPanel->GetTransform().LocalScale(), Vec3(0));
    EXPECT_TRUE(Shown(panel->awardBtn)) << "the award button is there from the start";
    g.Seconds(0.55);
    EXPECT_FLOAT_EQ(panel->successStageText->color.a, 1);
    // The waits add up to 1.45 seconds here, 1.55 after the next one, then 4.45 and 4.65, so each
    // pair brackets one of the two moments in the test's name.
    g.Seconds(0.9);
    EXPECT_EQ(logic->m_curGold, purse) << "nothing paid before the centre has zoomed in";
    g.Seconds(0.1);
    EXPECT_EQ(panel->successGoldText->text, "120");
    EXPECT_EQ(logic->m_curGold, purse + 120);
    EXPECT_EQ(Stored("curgold"), purse + 120) << "stored at once";
    EXPECT_EQ(ui->goldText->text, std::to_string(purse + 120)) << "the purse shows it before the coins land";
    EXPECT_EQ(ChildrenNamed(ui->Owner(), "GoldImage"), 12);
    g.Seconds(2.9);
    // Until its time the next button is hidden by a scale of 0, so its scale is checked and not
    // its active flag.
    EXPECT_EQ(panel->nextBtn->GetTransform().LocalScale().x, 0);
    g.Seconds(0.2);
    EXPECT_EQ(panel->nextBtn->GetTransform().LocalScale().x, 1);
    EXPECT_EQ(ChildrenNamed(ui->Owner(), "GoldImage"), 0) << "the coins go once they have landed";
}

TEST_F(SuccessPanelTest, CoinsFlyFromAroundTheCentreToThePurse) {
    Won(10, 1);
    // Stops on the frame the coins appear, before they have travelled far, so their starting
    // spread can still be measured.
    ASSERT_TRUE(RunUntil([&] { return ChildrenNamed(ui->Owner(), "GoldImage") > 0; }, 3));
    std::vector<SceneObject*> coins;
    for (const auto& c : ui->Owner().Children())
        if (c->Name() == "GoldImage(Clone)") coins.push_back(c.get());
    ASSERT_EQ(coins.size(), 12u);
    for (SceneObject* c : coins) {
        const Vec3 p = c->GetTransform().LocalPosition();
        EXPECT_LE(std::abs(p.x), 120.0f);
        EXPECT_LE(std::abs(p.y), 120.0f);
    }
    // The plain pointers in the list dangle once the coins are destroyed; this reference can still
    // be asked afterwards.
    const Ref<SceneObject> first(coins[0]);
    const Vec3 end = panel->goldEnd->GetTransform().LocalPosition();
    EXPECT_GT(glm::length(end), 300.0f) << "the purse is far from the centre";
    g.Seconds(0.55);
    ASSERT_TRUE(first);
    EXPECT_LT(glm::length(first->GetTransform().LocalPosition() - end), 10.0f) << "all but landed";
    g.Seconds(0.1);
    EXPECT_FALSE(first);
}

TEST_F(SuccessPanelTest, TheFortyThreeFourExamplePaysOneTwentyThenOneSixtyAndMovesOn) {
    const int purse = logic->m_curGold;
    Won(40, 3);
    g.Seconds(1.6);
    ASSERT_EQ(logic->m_curGold, purse + 120);
    // Rate 4 on 40 gold makes the bonus 160, on top of the base of 3 x 40 = 120 already paid.
    ASSERT_TRUE(ArrowAtRate(4));
    AskForVideo();
    EXPECT_EQ(panel->successGoldText->text, "160") << "the bonus the stopped arrow would give";
    EXPECT_FALSE(Shown(panel->awardBtn));
    EXPECT_FALSE(Shown(panel->nextBtn));
    const float stopped = ArrowX();
    g.Seconds(0.5);
    EXPECT_EQ(ArrowX(), stopped) << "the arrow stays stopped";
    auto ad = VideoShown();
    ad->main->OnVideoComplete();
    EXPECT_FALSE(Shown(ui->waitAdPanel));
    EXPECT_EQ(logic->m_curGold, purse + 280) << "(3 + 4) x 40 in all";
    ad->main->OnAdClose();  // a later "Complete" of the same video reaches no one
    EXPECT_EQ(logic->m_curGold, purse + 280);
    EXPECT_EQ(Stored("curgold"), purse + 280);
    // 0.9 and then 0.2 more bracket the one-second pause before the next stage.
    g.Seconds(0.9);
    EXPECT_EQ(logic->m_curStage, 1);
    g.Seconds(0.2);
    EXPECT_EQ(logic->m_curStage, 2) << "the next stage a second after the bonus";
    EXPECT_FALSE(panel->Owner().ActiveSelf());
    EXPECT_TRUE(Shown(ui->startPanel));
    EXPECT_FALSE(runner->success());
}

TEST_F(SuccessPanelTest, AVideoThatPaysNothingGivesTheNextButtonBack) {
    struct Case {
        const char* name;
        std::function<void()> answer;
    };
    // Four ways for a request to end without a reward: refused before loading, skipped, failed on
    // the replay listener, or left unanswered until the manager gives up. All must leave the panel
    // in the same state.
    const Case cases[] = {
        {"no fill", [this] { ads->FailReward(ads->rewardLoads.size() - 1, 20001, "no fill"); }},
        {"skipped", [this] { VideoShown()->main->OnVideoSkip(); }},
        {"play-again error", [this] { VideoShown()->again->OnVideoError(); }},
        {"never answered", [this] { g.Seconds(AdSdkManager::REWARD_GIVE_UP_TIME + 0.5); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Won(30, 2);
        g.Seconds(1.6);
        // Noted after the base was paid at 1.5 seconds, so an unchanged purse means that no bonus
        // came.
        const int purse = logic->m_curGold;
        ASSERT_TRUE(ArrowAtRate(5));
        AskForVideo();
        EXPECT_EQ(panel->successGoldText->text, "150");
        c.answer();
        g.Frame();
        EXPECT_FALSE(Shown(ui->waitAdPanel));
        EXPECT_FALSE(AdSdkManager::Instance()->AdsCallBackHandle) << "the listener is dropped";
        EXPECT_TRUE(Shown(panel->nextBtn));
        EXPECT_EQ(panel->nextBtn->GetTransform().LocalScale().x, 1);
        EXPECT_FALSE(Shown(panel->awardBtn)) << "no second try";
        // The text had been showing the possible bonus of 5 x 30 = 150 and must fall back to the
        // base of 2 x 30.
        EXPECT_EQ(panel->successGoldText->text, "60") << "the gold that was paid";
        EXPECT_EQ(logic->m_curGold, purse);
        ui->ShowSuccessPanel(false);
        // The cases share one scene, so the panel is closed and the run reset before the next win.
        runner->ResetRun(false);
    }
}

TEST_F(SuccessPanelTest, TheAwardButtonWithoutAnAdNetworkBehavesAsAFailedVideo) {
    // Installing an empty pointer leaves the service slot without a network, so the press has to
    // fail by itself, with no answer to wait for.
    Services::Of(*g.world).Install(std::unique_ptr<AdService>());
    Won(30, 2);
    // Long enough for both the base payment and the next button, so only the award press can
    // change anything from here on.
    g.Seconds(5);
    const int purse = logic->m_curGold;
    g.Press("awardBtn");
    g.Frame();
    EXPECT_FALSE(Shown(ui->waitAdPanel));
    EXPECT_TRUE(Shown(panel->nextBtn));
    EXPECT_FALSE(Shown(panel->awardBtn));
    EXPECT_EQ(logic->m_curGold, purse);
    g.Press("nextBtn");
    EXPECT_EQ(logic->m_curStage, 2);
}

TEST_F(SuccessPanelTest, ReopeningOnALaterStageResumesTheSameSwing) {
    Won(10, 1);
    g.Seconds(0.3);
    // Kept only to compare identity later: the same tween must be resumed, not a new one made.
    const Tween* first = panel->rateArrowTweener.Get();
    ASSERT_NE(first, nullptr);
    g.Seconds(4.5);
    ASSERT_TRUE(panel->BasePaid());
    g.Press("nextBtn");
    ASSERT_EQ(logic->m_curStage, 2);
    EXPECT_FALSE(panel->BasePaid()) << "a closed panel has paid nothing of the next stage";
    EXPECT_EQ(panel->PaidGold(), 0);
    Won(10, 1);
    g.Seconds(0.2);
    EXPECT_EQ(panel->rateArrowTweener.Get(), first);
    // A second tween on the arrow would fight the first over its position.
    EXPECT_EQ(Tweens(*g.world).TweenCount(panel->rateArrow->GetTransform().Owner()), 1);
    const float x = ArrowX();
    g.Seconds(0.1);
    EXPECT_NE(ArrowX(), x) << "swinging again";
    EXPECT_GE(ArrowX(), -180.01f);
    EXPECT_LE(ArrowX(), 180.01f);
}

TEST_F(SuccessPanelTest, LeavingBeforeThePaymentStillPaysTheBaseOnce) {
    const int purse = logic->m_curGold;
    Won(40, 3);
    g.Seconds(0.3);
    ASSERT_TRUE(ArrowAtRate(5));
    AskForVideo();
    // The bonus is 5 x 40 = 200 and is paid at once, while the base of 120 is still waiting for
    // its moment.
    VideoShown()->main->OnVideoComplete();  // a video that came back before the centre zoomed in
    EXPECT_EQ(logic->m_curGold, purse + 200);
    g.Seconds(1.1);
    EXPECT_EQ(logic->m_curStage, 2);
    // The base has to be settled while the won stage's gold and multiplier still stand, since
    // building a stage sets the multiplier to 0.
    EXPECT_EQ(logic->m_curGold, purse + 320) << "the base of the won stage, not of the new one";
    // Runs past the time the base would have been due on the panel, where a leftover payment would
    // show.
    g.Seconds(2);
    EXPECT_EQ(logic->m_curGold, purse + 320) << "and only once";
}

TEST_F(SuccessPanelTest, EveryStageBuildClearsTheMultiplier) {
    logic->m_curStageMultiple = 7.5f;
    logic->GenStage();
    EXPECT_EQ(logic->m_curStageMultiple, 0);
    const int purse = logic->m_curGold;
    Won(50, logic->m_curStageMultiple);  // no lamp lit in this stage
    g.Seconds(1.6);
    EXPECT_EQ(panel->successGoldText->text, "0");
    EXPECT_EQ(logic->m_curGold, purse);
}

TEST_F(SuccessPanelTest, StartPressedOnAWonStageBuildsTheNextAndRunsIt) {
    Won(10, 1);
    // Well before the base payment and the next button, so the start button has to close the panel
    // and move the stage on by itself.
    g.Seconds(0.2);
    ui->OnStartBtnClick();
    EXPECT_EQ(logic->m_curStage, 2);
    EXPECT_EQ(g.world->Prefs().GetInt("curstage", 0), 2);
    EXPECT_FALSE(runner->success());
    EXPECT_TRUE(runner->m_bStart) << "the player runs the new stage";
    EXPECT_FALSE(panel->Owner().ActiveSelf());
    EXPECT_TRUE(Shown(ui->runPanel));
    EXPECT_EQ(ui->stageNumber->text, "2");
    const Vec3 from = runner->GetTransform().Position();
    g.Seconds(1);
    // Having moved shows that the run really goes on, beyond the flag set by the press.
    EXPECT_GT(glm::length(runner->GetTransform().Position() - from), 3.0f);
}
