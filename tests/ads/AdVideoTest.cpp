// Rewarded and full-screen videos: slots, the listeners' emissions and debug texts, the caller protocol,
// loads in a row, shows without a load, no service, and the give-up watch of a waiting caller.
#include "AdsFixture.h"

using namespace mp;
using namespace mp::test;

namespace {
// Drives the rewarded and full-screen paths of the real ad manager by firing, from the fake
// service, the events an ad network would send. A typical test launches the game, installs a
// callback, requests a load, fills or fails it, runs one frame so the queued answer is delivered,
// and then calls the ad's own listeners directly. What comes back is checked through the recorded
// pairs, the debug text, the log and the cached ad pointer. Tests use either a callback that only
// records or one that follows the show-then-clear protocol, and the second kind is what turns
// repeated completes into one reward.
class AdVideoTest : public AdsFixture {
protected:
    // A rewarded ad loaded and cached for a recording caller.
    std::shared_ptr<FakeRewardAd> LoadedReward() {
        // Launch has to come first, because it replaces the game and the fake service that `ads`
        // points to. The frame delivers the queued "Loaded" pair, and clearing `heard` then leaves
        // a test only the pairs its own events cause. The recording callback stays installed
        // afterwards.
        Launch();
        Listen();
        M().LoadExpressRewardAd();
        auto ad = ads->FillReward(ads->rewardLoads.size() - 1);
        game->Frame();
        heard.clear();
        return ad;
    }
    // The caller of the result panel and the shop: show on "Loaded", clear on anything else, and count
    // a reward on "Complete".
    void ProtocolCaller() {
        // "Loaded" returns early and leaves the callback in place, since the same callback must
        // still hear how the show ended. Any other pair is final and clears it, so a later
        // "Complete" for the same video finds no listener and cannot count again. For example,
        // complete, verify and close could each emit "Complete", yet `rewards` ends at 1.
        M().AdsCallBackHandle = [this](const std::string& c, const std::string& m) {
            heard.emplace_back(c, m);
            if (c == "RewardLoad" && m == "Loaded") {
                M().ShowExpressRewardAd();
                return;
            }
            M().AdsCallBackHandle = nullptr;
            if (c == "RewardAds" && m == "Complete") ++rewards;
        };
    }
    // Belongs to the fixture and not to the game, so a new Launch leaves it as it was; tests that
    // loop over cases set it back to 0 themselves.
    int rewards = 0;
};

using RewardEvent = void (*)(RewardAdInteractionListener&);
// One row of an event table: fire `event` at a listener, then compare the pairs emitted, the debug
// text and whether that text was logged at Info level. The events are captureless lambdas, which
// convert to the plain function pointer type.
struct RewardCase {
    const char* name;
    RewardEvent event;
    std::vector<Pair> emits;
    std::string text;  // the debug text afterwards ("" = unchanged)
    bool logged;       // ordinary output (logged) or failure output (not)
};
} // namespace

// Both requests are made under each setting of the confirmation flag, which must change only the
// download type: 1 with confirmation, 0 without. The rewarded slot carries a user id and media
// extra, while the full-screen slot leaves both empty.
TEST_F(AdVideoTest, SlotsForBothFlags) {
    for (bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "confirm downloads" : "no confirmation");
        Launch({{"AdSdkManager.showDownloadConfirmDialog", confirm ? "true" : "false"},
                {"AdSdkManager.rewardId_Android", "reward-1"}, {"AdSdkManager.fullScreenId_Android", "full-1"}});
        M().LoadExpressRewardAd();
        M().LoadExpressFullScreenVideoAd();
        // The counts are asserted before indexing, so a load that never reached the service stops
        // the test instead of reading past the end of the vector.
        ASSERT_EQ(ads->rewardLoads.size(), 1u);
        ASSERT_EQ(ads->fullScreenLoads.size(), 1u);
        const AdSlot& r = ads->rewardLoads[0].slot;
        EXPECT_EQ(r.codeId, "reward-1");
        EXPECT_TRUE(r.supportDeepLink);
        EXPECT_EQ(r.imageWidth, 1080);
        EXPECT_EQ(r.imageHeight, 1920);
        EXPECT_EQ(r.userId, "user123");
        EXPECT_EQ(r.mediaExtra, "media_extra");
        EXPECT_EQ(r.orientation, 1);
        EXPECT_EQ(r.downloadType, confirm ? 1 : 0);
        const AdSlot& f = ads->fullScreenLoads[0].slot;
        EXPECT_EQ(f.codeId, "full-1");
        EXPECT_TRUE(f.supportDeepLink);
        EXPECT_EQ(f.imageWidth, 1080);
        EXPECT_EQ(f.imageHeight, 1920);
        EXPECT_EQ(f.userId, "");
        EXPECT_EQ(f.mediaExtra, "");
        EXPECT_EQ(f.orientation, 1);
        EXPECT_EQ(f.downloadType, confirm ? 1 : 0);
    }
}

TEST_F(AdVideoTest, RewardedLoadSuccessCachesRegistersThenEmitsLast) {
    Launch();
    M().LoadExpressRewardAd();
    std::shared_ptr<RewardVideoAd> cachedWhenHeard;
    // The callback copies the cached pointer at the moment it is called. That is the only way to
    // see that the ad was stored before "Loaded" went out, which a caller needs because it shows
    // the ad from inside this callback.
    M().AdsCallBackHandle = [&](const std::string& c, const std::string& m) {
        heard.emplace_back(c, m);
        cachedWhenHeard = M().rewardAd;
    };
    // Capturing starts after the load request, so `lines[0]` is the first line the answer itself
    // writes and the four indexed checks below line up.
    LogCapture log;
    auto ad = ads->FillReward(0);
    EXPECT_TRUE(heard.empty()) << "answers wait for the frame update";
    game->Frame();
    EXPECT_EQ(heard, (std::vector<Pair>{{"RewardLoad", "Loaded"}}));
    EXPECT_EQ(cachedWhenHeard, ad);
    // The order is checked as well as the presence: interaction listener, then play-again, then
    // download.
    EXPECT_EQ(ad->listenerOrder, (std::vector<std::string>{"interaction", "again", "download"}));
    ASSERT_GE(log.lines.size(), 4u);
    EXPECT_EQ(log.lines[0].text, "OnRewardVideoAdLoad info:  expireTimestamp=1700000000,materialMetaIsFromPreload=false");
    EXPECT_EQ(log.lines[1].text, "OnRewardVideoAdLoad");
    EXPECT_EQ(log.lines[2].text, "OnRewardVideoCached");
    EXPECT_EQ(log.lines[3].text, "OnRewardVideoCached RewardVideoAd ad");
}

TEST_F(AdVideoTest, RewardedLoadWithoutExtraInfoStillCachesAndEmits) {
    Launch();
    Listen();
    // Here the load listener is called directly instead of through the fake's queue, so the pair
    // is heard at once and no frame is needed.
    M().LoadExpressRewardAd();
    auto ad = std::make_shared<FakeRewardAd>();
    // With the extra info gone, the info line is still written with nothing after each equals
    // sign, and caching, listener registration and the "Loaded" pair all go on as usual.
    ad->extra.clear();
    LogCapture log;
    ads->rewardLoads[0].listener->OnRewardVideoAdLoad(ad);
    EXPECT_TRUE(log.Contains("OnRewardVideoAdLoad info:  expireTimestamp=,materialMetaIsFromPreload=", LogLevel::Info));
    EXPECT_EQ(M().rewardAd, ad);
    EXPECT_TRUE(ad->main && ad->again && ad->download);
    EXPECT_EQ(heard, (std::vector<Pair>{{"RewardLoad", "Loaded"}}));
}

TEST_F(AdVideoTest, RewardedLoadErrorEmitsThenShowsTheMessage) {
    Launch();
    M().LoadExpressRewardAd();
    std::string textWhenHeard;
    // Reads the debug text from inside the callback to fix the order of steps. It must still see
    // "before", because the error message is written only after the pair has gone out.
    M().AdsCallBackHandle = [&](const std::string& c, const std::string& m) {
        heard.emplace_back(c, m);
        textWhenHeard = DebugText();
    };
    M().debugText->text = "before";
    LogCapture log;
    ads->FailReward(0, 40001, "timeout");
    game->Frame();
    EXPECT_EQ(heard, (std::vector<Pair>{{"RewardLoad", "Error"}}));
    EXPECT_EQ(textWhenHeard, "before") << "the pair goes out before the debug text";
    EXPECT_EQ(DebugText(), "OnRewardError: timeout");
    // The message reaches the on-screen text but must not appear at Info level, which is how these
    // tests tell failure output from ordinary output.
    EXPECT_FALSE(log.Contains("OnRewardError", LogLevel::Info));
}

TEST_F(AdVideoTest, RewardedVideoEvents) {
    // Close, complete and both verify results each emit "Complete", so one full view can produce
    // several, and an unverified reward emits it too. The error row emits nothing: a caller whose
    // main video fails hears only from the give-up watch.
    const RewardCase cases[] = {
        {"show", [](RewardAdInteractionListener& l) { l.OnAdShow(); }, {}, "rewardVideoAd show", true},
        {"bar click", [](RewardAdInteractionListener& l) { l.OnAdVideoBarClick(); }, {}, "rewardVideoAd bar click", true},
        {"close", [](RewardAdInteractionListener& l) { l.OnAdClose(); }, {{"RewardAds", "Complete"}}, "rewardVideoAd close", true},
        {"skip", [](RewardAdInteractionListener& l) { l.OnVideoSkip(); }, {{"RewardAds", "Skip"}}, "rewardVideoAd skip", true},
        {"complete", [](RewardAdInteractionListener& l) { l.OnVideoComplete(); }, {{"RewardAds", "Complete"}}, "rewardVideoAd complete", true},
        {"error", [](RewardAdInteractionListener& l) { l.OnVideoError(); }, {}, "rewardVideoAd error", false},
        {"verified", [](RewardAdInteractionListener& l) { l.OnRewardVerify(true, 10, "gold"); }, {{"RewardAds", "Complete"}},
         "rewardVideoAd verify:True amount:10 name:gold", true},
        {"not verified", [](RewardAdInteractionListener& l) { l.OnRewardVerify(false, 0, "gold"); }, {{"RewardAds", "Complete"}},
         "rewardVideoAd verify:False amount:0 name:gold", true},
    };
    for (const RewardCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row gets a fresh launch and a newly cached ad, since the close row drops the ad
        // and would otherwise affect the rows after it.
        auto ad = LoadedReward();
        LogCapture log;
        c.event(*ad->main);
        EXPECT_EQ(heard, c.emits);
        EXPECT_EQ(DebugText(), c.text);
        EXPECT_EQ(log.Contains(c.text, LogLevel::Info), c.logged);
        EXPECT_EQ(static_cast<bool>(M().rewardAd), std::string(c.name) != "close") << "only the close drops the cached ad";
    }
}

TEST_F(AdVideoTest, PlayAgainVideoEvents) {
    // Differs from the main video's table in two places: an error here does emit "Error", and a
    // close emits "Complete" without writing any debug text.
    const RewardCase cases[] = {
        {"show", [](RewardAdInteractionListener& l) { l.OnAdShow(); }, {}, "again rewardVideoAd show", true},
        {"bar click", [](RewardAdInteractionListener& l) { l.OnAdVideoBarClick(); }, {}, "again rewardVideoAd bar click", true},
        {"close", [](RewardAdInteractionListener& l) { l.OnAdClose(); }, {{"RewardAds", "Complete"}}, "before", false},
        {"skip", [](RewardAdInteractionListener& l) { l.OnVideoSkip(); }, {{"RewardAds", "Skip"}}, "again rewardVideoAd skip", true},
        {"complete", [](RewardAdInteractionListener& l) { l.OnVideoComplete(); }, {{"RewardAds", "Complete"}},
         "again rewardVideoAd complete", true},
        {"error", [](RewardAdInteractionListener& l) { l.OnVideoError(); }, {{"RewardAds", "Error"}}, "again rewardVideoAd error", false},
        {"verified", [](RewardAdInteractionListener& l) { l.OnRewardVerify(true, 5, "coin"); }, {{"RewardAds", "Complete"}},
         "again rewardVideoAd verify:True amount:5 name:coin", true},
    };
    for (const RewardCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto ad = LoadedReward();
        // Gives the close row something to find unchanged. Its expected text is this same
        // "before", which is also why that row expects no matching log line.
        M().debugText->text = "before";
        LogCapture log;
        c.event(*ad->again);
        EXPECT_EQ(heard, c.emits);
        EXPECT_EQ(DebugText(), c.text);
        EXPECT_EQ(log.Contains(c.text, LogLevel::Info), c.logged);
        EXPECT_TRUE(M().rewardAd) << "the play-again video never drops the cached ad";
    }
}

TEST_F(AdVideoTest, EmissionPrecedesTheDebugTextAndTheCloseDropsTheAdAfter) {
    auto ad = LoadedReward();
    std::string textWhenHeard;
    bool cachedWhenHeard = false;
    // Looks at the manager's state during the close event: the old debug text and the cached ad
    // must both still be there while the callback runs, and the ad is gone only once OnAdClose has
    // returned.
    M().AdsCallBackHandle = [&](const std::string&, const std::string&) {
        textWhenHeard = DebugText();
        cachedWhenHeard = static_cast<bool>(M().rewardAd);
    };
    M().debugText->text = "before";
    ad->main->OnAdClose();
    EXPECT_EQ(textWhenHeard, "before");
    EXPECT_TRUE(cachedWhenHeard);
    EXPECT_FALSE(M().rewardAd);
}

TEST_F(AdVideoTest, OneRewardPerRequestWhateverOrderTheCompletesCome) {
    using Ev = void (*)(RewardAdInteractionListener&);
    const Ev complete = [](RewardAdInteractionListener& l) { l.OnVideoComplete(); };
    const Ev verify = [](RewardAdInteractionListener& l) { l.OnRewardVerify(true, 1, "r"); };
    const Ev close = [](RewardAdInteractionListener& l) { l.OnAdClose(); };
    const Ev skip = [](RewardAdInteractionListener& l) { l.OnVideoSkip(); };
    struct Case { const char* name; std::vector<Ev> events; int rewards; };
    // The first three rows send the same three completes in different orders and must each give
    // one reward. In the last row the skip clears the callback, so the "Complete" that the close
    // would emit reaches nobody and the count stays 0.
    const Case cases[] = {
        {"complete, verify, close", {complete, verify, close}, 1},
        {"close, verify, complete", {close, verify, complete}, 1},
        {"verify, complete, close", {verify, complete, close}, 1},
        {"skip then close", {skip, close}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Launch renews the game but not the fixture's own counters, so `rewards` and `heard` are
        // reset by hand for each row.
        Launch();
        rewards = 0;
        heard.clear();
        ProtocolCaller();
        M().LoadExpressRewardAd();
        auto ad = ads->FillReward(0);
        game->Frame();
        ASSERT_EQ(ad->shows, 1) << "the caller shows the ad from inside the Loaded callback";
        ad->main->OnAdShow();
        // The local `ad` keeps the listener reachable after a close has made the manager drop its
        // own pointer, so the remaining events can still be sent.
        for (Ev e : c.events) e(*ad->main);
        EXPECT_EQ(rewards, c.rewards);
        EXPECT_FALSE(M().AdsCallBackHandle);
        EXPECT_EQ(heard.size(), 2u) << "Loaded, then the one answer that cleared the listener";
    }
}

TEST_F(AdVideoTest, TwoRewardedLoadsInARow) {
    Launch();
    Listen();
    M().LoadExpressRewardAd();
    auto first = ads->FillReward(0);
    game->Frame();
    ASSERT_EQ(M().rewardAd, first);
    // The drop happens inside the load call, before any answer or frame. Between this call and the
    // second fill there is nothing to show, and the first ad cannot be shown by mistake.
    M().LoadExpressRewardAd();
    EXPECT_FALSE(M().rewardAd) << "a new load drops the cached ad at once";
    auto second = ads->FillReward(1);
    game->Frame();
    EXPECT_EQ(M().rewardAd, second);
    EXPECT_EQ(heard, (std::vector<Pair>{{"RewardLoad", "Loaded"}, {"RewardLoad", "Loaded"}}));
}

TEST_F(AdVideoTest, ShowWithNothingCached) {
    struct Case { const char* name; bool load, closed; };
    const Case cases[] = {{"before any load", false, false}, {"after the ad closed", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Launch();
        Listen();
        // Stays null in the row without a load, hence the check before `shows` is read at the end.
        std::shared_ptr<FakeRewardAd> ad;
        if (c.load) {
            M().LoadExpressRewardAd();
            ad = ads->FillReward(0);
            game->Frame();
            ad->main->OnAdClose();
        }
        heard.clear();
        LogCapture log;
        // Both kinds of show are tried with nothing cached. Each is turned down with the "load an
        // ad first" text, with no pair emitted and nothing at Info level, so a caller gets no
        // answer from the refused show itself.
        M().ShowExpressRewardAd();
        M().ShowExpressFullScreenVideoAd();
        EXPECT_EQ(DebugText(), "请先加载广告");
        EXPECT_TRUE(heard.empty());
        EXPECT_FALSE(log.Contains("请先加载广告", LogLevel::Info));
        if (ad) {
            EXPECT_EQ(ad->shows, 0);
        }
    }
}

// A null callback must be tolerated at every event of a full view. The debug text still follows
// the events and ends on the close line, and the cached ad is still dropped.
TEST_F(AdVideoTest, AFullViewWithNoListenerChangesNothingButDropsTheAd) {
    auto ad = LoadedReward();
    M().AdsCallBackHandle = nullptr;
    ad->main->OnAdShow();
    ad->main->OnVideoComplete();
    ad->main->OnRewardVerify(true, 1, "r");
    ad->main->OnAdClose();
    EXPECT_FALSE(M().rewardAd);
    EXPECT_EQ(DebugText(), "rewardVideoAd close");
}

TEST_F(AdVideoTest, FullScreenLoadEmitsNothingItsEventsReportAsRewardAds) {
    Launch();
    Listen();
    M().LoadExpressFullScreenVideoAd();
    LogCapture log;
    auto ad = ads->FillFullScreen(0);
    game->Frame();
    // A full-screen load is silent even on success, so a caller has to look at the cached pointer
    // instead of waiting for a "Loaded" pair.
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(M().fullScreenVideoAd, ad);
    EXPECT_TRUE(ad->interaction && ad->download);
    EXPECT_TRUE(log.Contains("OnFullScreenAdLoad info:  expireTimestamp=1700000001,materialMetaIsFromPreload=true", LogLevel::Info));
    M().ShowExpressFullScreenVideoAd();
    EXPECT_EQ(ad->shows, 1);

    using Ev = void (*)(FullScreenAdInteractionListener&);
    struct Case { const char* name; Ev event; std::vector<Pair> emits; std::string text; };
    // Pairs go out under "RewardAds" just as for rewarded videos. Unlike the main rewarded video,
    // an error here is emitted and its text is logged as ordinary output.
    const Case cases[] = {
        {"show", [](FullScreenAdInteractionListener& l) { l.OnAdShow(); }, {}, "fullScreenVideoAd show"},
        {"bar click", [](FullScreenAdInteractionListener& l) { l.OnAdVideoBarClick(); }, {}, "fullScreenVideoAd bar click"},
        {"complete", [](FullScreenAdInteractionListener& l) { l.OnVideoComplete(); }, {{"RewardAds", "Complete"}}, "fullScreenVideoAd complete"},
        {"error", [](FullScreenAdInteractionListener& l) { l.OnVideoError(); }, {{"RewardAds", "Error"}}, "fullScreenVideoAd OnVideoError"},
        {"skipped", [](FullScreenAdInteractionListener& l) { l.OnSkippedVideo(); }, {{"RewardAds", "Skip"}}, "fullScreenVideoAd OnSkippedVideo"},
        {"close", [](FullScreenAdInteractionListener& l) { l.OnAdClose(); }, {{"RewardAds", "Complete"}}, "fullScreenVideoAd close"},
    };
    // All rows run on the one ad loaded above, without a new launch, so `heard` is cleared and a
    // new log capture opened for each row to keep one event's output from satisfying the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        LogCapture caseLog;
        c.event(*ad->interaction);
        EXPECT_EQ(heard, c.emits);
        EXPECT_EQ(DebugText(), c.text);
        EXPECT_TRUE(caseLog.Contains(c.text, LogLevel::Info)) << "ordinary output, the error included";
    }
    EXPECT_FALSE(M().fullScreenVideoAd) << "the close drops it";
}

TEST_F(AdVideoTest, FullScreenLoadErrorEmitsNothing) {
    Launch();
    Listen();
    M().LoadExpressFullScreenVideoAd();
    // Called directly on the load listener, so the text is already in place without a frame. The
    // failure shows only there, and no pair tells the caller.
    ads->fullScreenLoads[0].listener->OnError(3, "bad slot");
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(DebugText(), "OnFullScreenError: bad slot");
}

TEST_F(AdVideoTest, WithoutAServiceALoadFailsOnTheNextFrameUpdate) {
    Launch();
    // The manager holds its own loader next to the service slot, so both are emptied before the
    // request to leave it with no way to load.
    Services::Of(*game->world).Install(std::unique_ptr<AdService>());
    M().adNative.reset();
    Listen();
    M().LoadExpressRewardAd();
    // If the error came inside the load call, a caller that sets up its waiting state after that
    // call would miss the answer or overwrite it.
    EXPECT_TRUE(heard.empty()) << "never inside the caller's own call";
    game->Frame();
    EXPECT_EQ(heard, (std::vector<Pair>{{"RewardLoad", "Error"}}));
}

TEST_F(AdVideoTest, AWaitingCallerGivesUpAfterFifteenSecondsWithoutAnAnswer) {
    struct Case { const char* name; bool loaded, onScreen, videoError; Pair answer; };
    // Each row stops the flow at a different stage. Before "Loaded" the give-up reports under
    // "RewardLoad", and after it under "RewardAds". The last row puts the video on screen first,
    // so its error has to set the wait running again.
    const Case cases[] = {
        {"load never answers", false, false, false, {"RewardLoad", "Error"}},
        {"loaded, the show never appears", true, false, false, {"RewardAds", "Error"}},
        {"main video failed and never closed", true, true, true, {"RewardAds", "Error"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Launch();
        heard.clear();
        rewards = 0;
        ProtocolCaller();
        M().LoadExpressRewardAd();
        std::shared_ptr<FakeRewardAd> ad;
        if (c.loaded) {
            ad = ads->FillReward(0);
            game->Frame();
        }
        if (c.onScreen) ad->main->OnAdShow();
        if (c.videoError) ad->main->OnVideoError();
        // Removes the "Loaded" pair of the later rows, so that whatever is heard from here on can
        // only be the give-up's answer.
        heard.clear();
        // The two steps bracket the limit: 14.5 s must still be silent, and 14.5 + 1.0 = 15.5 s
        // must have produced exactly one answer.
        game->Seconds(14.5);
        EXPECT_TRUE(heard.empty()) << "still waiting before 15 s";
        game->Seconds(1.0);
        EXPECT_EQ(heard, (std::vector<Pair>{c.answer}));
        EXPECT_FALSE(M().AdsCallBackHandle);

        // The request given up on reaches nobody later, not even a new caller.
        Listen();
        heard.clear();
        // In the row whose load never answered, the fill arrives only now, after the give-up. It
        // must not emit "Loaded" to the new callback, and the events of its video must stay silent
        // as well.
        if (!ad) {
            ad = ads->FillReward(0);
            game->Frame();
        }
        ad->main->OnVideoComplete();
        ad->main->OnAdClose();
        EXPECT_TRUE(heard.empty());
        EXPECT_EQ(rewards, 0);
    }
}

TEST_F(AdVideoTest, NoGiveUpWhileTheVideoIsOnScreenOrWhenNobodyWaits) {
    auto ad = LoadedReward();
    ProtocolCaller();
    ad->main->OnAdShow();
    // Far beyond the 15 s limit, which shows that the wait does not run while the main video is on
    // screen.
    game->Seconds(40);
    EXPECT_TRUE(heard.empty()) << "a long video plays out";
    ad->main->OnVideoComplete();
    EXPECT_EQ(rewards, 1);

    // With no callback set, 20 s pass the limit without anyone to answer. The give-up must not be
    // stored and handed to the callback installed afterwards, which would read it as the answer to
    // a request of its own.
    M().AdsCallBackHandle = nullptr;
    M().LoadExpressRewardAd();
    game->Seconds(20);
    heard.clear();
    Listen();
    game->Frame();
    EXPECT_TRUE(heard.empty()) << "a load nobody waited for is not answered later";
}
