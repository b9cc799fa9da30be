// Video skins on the real scene with the scriptable ad service: the waiting panel, the listener, what counts.
#include "FakeAdService.h"
#include "ShopFixture.h"

#include "ads/AdSdkManager.h"
#include "engine/services/Services.h"
#include "ui/MainUI.h"

#include <gtest/gtest.h>

using namespace mp;

namespace {

// Plays video skins in the real scene with a fake ad service, where the test decides when a video
// is filled, fails, completes or is skipped. Launch must come first in each test: it starts the
// game, installs the fakes and picks the skin the other helpers work on. A tap on that skin's cell
// records a load in the fake, the test answers it, and the game then shows the video and waits.
// The checks follow the waiting panel, the listener slot, the count in the shop and the state on
// disk.
class ShopVideo : public ::testing::Test {
public:  // the cases below reach in
    void Launch(const test::StoredValues& stored = {}, bool fakeAds = true) {
        g.reset();  // one game at a time: the singletons are the game's
        g = std::make_unique<test::ShopGame>(stored);
        // Installing an empty pointer leaves the game with no ad service at all.
        if (!fakeAds) Services::Of(*g->game->world).Install(std::unique_ptr<AdService>());
        if (fakeAds) {
            auto service = std::make_unique<test::FakeAdService>();
            // The world takes ownership in the next step, so this plain pointer is good only until
            // the next Launch destroys the game.
            ads = service.get();
            test::InstallFakes(*g->game->world, std::move(service), std::make_unique<test::FakeBridge>());
            g->game->Frame();
        }
        // Way 2 is a skin earned with videos, and its price is the number of videos needed.
        idx = g->FirstOfKind(1, 2);
        need = g->Price(1, idx);
    }
    bool Waiting() const { return MainUI::Instance()->waitAdPanel->ActiveSelf(); }
    bool Listening() const { return static_cast<bool>(AdSdkManager::Instance()->AdsCallBackHandle); }
    int Count() const { return g->Shop().GetAdValue(1, idx); }
    // A tap on the video cell, then the network fills the video and the player sees it.
    std::shared_ptr<test::FakeRewardAd> TapAndFill() {
        // The number of loads before the tap is also the index of the one the tap adds: with none
        // so far, the new load is number 0.
        const size_t load = ads->rewardLoads.size();
        g->Tap(1, idx);
        EXPECT_TRUE(Waiting());
        EXPECT_TRUE(Listening());
        EXPECT_EQ(ads->rewardLoads.size(), load + 1) << "one video asked for";
        auto ad = ads->FillReward(load);
        // The filled video is shown in the course of a frame, so one has to run before shows is
        // checked.
        g->game->Frame();
        EXPECT_EQ(ad->shows, 1) << "a loaded video is shown";
        EXPECT_TRUE(Waiting());
        return ad;
    }

    std::unique_ptr<test::ShopGame> g;
    test::FakeAdService* ads = nullptr;
    int idx = 0, need = 0;
};

TEST_F(ShopVideo, CompletedVideosCountOnceEachUntilTheSkinIsOwned) {
    Launch();
    // With a need of 1 the loop would never see a count that is still short of owning the skin.
    ASSERT_GE(need, 2);
    for (int n = 1; n <= need; ++n) {
        SCOPED_TRACE(n);
        auto ad = TapAndFill();
        ad->main->OnVideoComplete();
        EXPECT_FALSE(Waiting());
        EXPECT_FALSE(Listening()) << "the first completion empties the slot";
        // The same video reports again as it closes; nobody is listening any more.
        ad->main->OnRewardVerify(true, 1, "skin");
        ad->main->OnAdClose();
        EXPECT_EQ(Count(), n);
        // Read back from disk after each video, so progress made so far would survive a kill.
        EXPECT_EQ(g->SavedState().at("ad_1-" + std::to_string(idx)), n);
    }
    EXPECT_EQ(g->Shop().GetSkinAmount(1, idx), 1);
    EXPECT_EQ(g->SavedState().at("am_1-" + std::to_string(idx)), 1) << "stored with the last video";
    EXPECT_EQ(g->Cell(1, idx).stateImage->ActiveSprite()->path, "UI/Font/Unlock");
    const size_t loads = ads->rewardLoads.size();
    g->Tap(1, idx);
    EXPECT_EQ(ads->rewardLoads.size(), loads) << "an owned skin asks for no video";
    EXPECT_EQ(g->Shop().UsedIndex(1), idx) << "the tap on the owned skin puts it on";
}

TEST_F(ShopVideo, ProgressShowsOnTheCellAfterEachVideo) {
    Launch();
    g->Open();
    EXPECT_EQ(g->Cell(1, idx).activeText->text, "0 / " + std::to_string(need));
    TapAndFill()->main->OnVideoComplete();
    EXPECT_EQ(g->Cell(1, idx).activeText->text, "1 / " + std::to_string(need));
}

TEST_F(ShopVideo, FailedOrSkippedVideoOnlyHidesTheWaitingPanel) {
    struct Case {
        const char* what;
        std::function<void(ShopVideo&)> outcome;
    };
    const Case cases[] = {
        {"no fill", [](ShopVideo& t) {
             // TapAndFill cannot be used here, as it expects the video to load and be shown. The
             // load just made is the last in the list, hence size minus one.
             t.g->Tap(1, t.idx);
             t.ads->FailReward(t.ads->rewardLoads.size() - 1, 20001, "no fill");
             t.g->game->Frame();
         }},
        {"skipped", [](ShopVideo& t) { t.TapAndFill()->main->OnVideoSkip(); }},
        {"error on the play-again video", [](ShopVideo& t) { t.TapAndFill()->again->OnVideoError(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new game with its own folder for each case, so that neither a count nor a stored state
        // is left from the case before.
        Launch();
        c.outcome(*this);
        EXPECT_FALSE(Waiting());
        EXPECT_FALSE(Listening());
        EXPECT_EQ(Count(), 0);
        // "<absent>" is what OnDisk returns for a missing key: without a counted video the shop
        // state is not written at all.
        EXPECT_EQ(g->OnDisk("ShopSave"), "<absent>");
    }
}

TEST_F(ShopVideo, WithoutAnAdServiceTheTapEndsAsAFailedVideo) {
    Launch({}, /*fakeAds=*/false);
    g->Tap(1, idx);
    EXPECT_EQ(g->Preview().m_curClothes, g->SkinName(1, idx)) << "tried on all the same";
    // The failure need not arrive within the tap itself, so frames are run before the panel and
    // the listener are checked.
    g->game->Frame();
    g->game->Frame();
    EXPECT_FALSE(Waiting());
    EXPECT_FALSE(Listening());
    EXPECT_EQ(Count(), 0);
}

TEST_F(ShopVideo, CountAlreadyAtTheNumberNeededStartsNoVideo) {
    int id = 0, n = 0;
    {
        // Lives in its own block so that it is destroyed before Launch starts the next game; only
        // the two numbers are carried out.
        test::ShopGame probe;
        id = probe.FirstOfKind(1, 2);
        n = probe.Price(1, id);
    }
    // Each tab owns and wears its skin 0. The video count is then set to the full number without
    // an owned count for that skin, so the state says enough videos were seen but not that the
    // skin was given.
    nlohmann::json state = nlohmann::json::parse(R"({"tab_0":0,"am_0-0":1,"tab_1":0,"am_1-0":1,"tab_2":0,"am_2-0":1,"tab_3":0,"am_3-0":1})");
    state["ad_1-" + std::to_string(id)] = n;
    Launch({.shopSave = state.dump()});
    g->Tap(1, idx);
    EXPECT_TRUE(ads->rewardLoads.empty());
    EXPECT_FALSE(Waiting());
}

} // namespace
