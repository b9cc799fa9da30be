// The simulated ad network under the real ad manager: what each --ads mode answers a waiting caller, the
// placeholder video and the splash on screen with their controls, and random orders and timings.
#include "GameWorld.h"

#include "ads/AdSdkManager.h"
#include "engine/core/Log.h"
#include "engine/services/Services.h"
#include "engine/services/SimulatedAdNetwork.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

using namespace mp;
using namespace mp::test;
using Pair = std::pair<std::string, std::string>;

namespace {
// The callers' side of the protocol, with the waiting panel they keep up meanwhile.
struct Caller {
    // Every pair received, in order, including those that do not end the request.
    std::vector<Pair> heard;
    int rewards = 0;
    bool panelUp = false;
    // The callback is installed before the load is requested, so no answer can come before there
    // is someone to hear it. It holds a pointer to this Caller, which therefore has to outlive the
    // request until a final answer clears the callback. `panelUp` goes down on that final answer
    // only, so it doubles as the sign that the request is over.
    void Ask() {
        AdSdkManager* m = AdSdkManager::Instance();
        panelUp = true;
        m->AdsCallBackHandle = [this, m](const std::string& c, const std::string& msg) {
            heard.emplace_back(c, msg);
            if (c == "RewardLoad" && msg == "Loaded") {
                m->ShowExpressRewardAd();
                return;
            }
            panelUp = false;
            m->AdsCallBackHandle = nullptr;
            if (c == "RewardAds" && msg == "Complete") ++rewards;
        };
        m->LoadExpressRewardAd();
    }
};

// Casting to a reference throws std::bad_cast if the world holds some other ad service, so a wrong
// setup fails at once instead of testing the wrong thing.
SimulatedAdNetwork& Network(GameWorld& g) { return dynamic_cast<SimulatedAdNetwork&>(*Services::Of(*g.world).Ads()); }
// Gives null both for an object that does not exist and for one that is inactive, itself or
// through a parent. A false result therefore means "not on screen", not necessarily "destroyed".
SceneObject* Live(GameWorld& g, const char* name) {
    SceneObject* o = g.world->Find(name);
    return o && o->ActiveInHierarchy() ? o : nullptr;
}
// Prefers the object's own Text and then looks at its direct children, which suits buttons whose
// label is a child. The two bracketed results keep an object that is not on screen apart from one
// that has no label.
std::string TextOf(GameWorld& g, const char* name) {
    SceneObject* o = Live(g, name);
    if (!o) return "<none>";
    if (auto* t = o->GetComponent<Text>()) return t->text;
    for (const auto& child : o->Children())
        if (auto* t = child->GetComponent<Text>()) return t->text;
    return "<no text>";
}
} // namespace

TEST(SimulatedAdNetworkTest, EachModeAnswersAWaitingCaller) {
    struct Case { const char* mode; std::vector<Pair> heard; int rewards; double answeredBy; };
    // `answeredBy` is an upper bound in seconds after the request. The slow row gets 16 because
    // its answer is the 15 s give-up, and the fail row gets 20 because its give-up starts counting
    // only after the load and the failed show.
    const Case cases[] = {
        {"fill", {{"RewardLoad", "Loaded"}, {"RewardAds", "Complete"}}, 1, 12},
        {"nofill", {{"RewardLoad", "Error"}}, 0, 1},
        {"skip", {{"RewardLoad", "Loaded"}, {"RewardAds", "Skip"}}, 0, 7},
        // The main video's error reaches nobody; the give-up watch answers.
        {"fail", {{"RewardLoad", "Loaded"}, {"RewardAds", "Error"}}, 0, 20},
        {"slow", {{"RewardLoad", "Error"}}, 0, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        GameWorld g({}, {}, {}, c.mode);
        // Gives the network time to start before the first request; the assert below stops the
        // case if it has not.
        g.Seconds(0.5);
        ASSERT_TRUE(Network(g).Started());
        Caller caller;
        caller.Ask();
        g.Seconds(c.answeredBy);
        EXPECT_FALSE(caller.panelUp);
        EXPECT_EQ(caller.heard, c.heard);
        EXPECT_EQ(caller.rewards, c.rewards);
        // Long enough for late events to turn up, such as the slow fill or the close of a finished
        // video. None may add a pair, because the final answer has already cleared the callback.
        g.Seconds(30);
        EXPECT_EQ(caller.heard, c.heard) << "nothing later";
        EXPECT_FALSE(Live(g, SimulatedAdNetwork::kOverlay)) << "the video has gone";
    }
}

TEST(SimulatedAdNetworkTest, PlaceholderVideoCountsDownThenOffersTheClose) {
    GameWorld g({}, {}, {}, "fill");
    g.Seconds(0.5);
    Caller caller;
    caller.Ask();
    // All waits add up from the request: the first look is at 1.0 s, the second at 4.5 s and the
    // last at 11.5 s, by which time the ten-second video has ended.
    g.Seconds(1.0);
    ASSERT_TRUE(Live(g, SimulatedAdNetwork::kOverlay));
    EXPECT_EQ(TextOf(g, "AdCountdown"), "Reward in 10 s");
    EXPECT_EQ(TextOf(g, SimulatedAdNetwork::kSkipButton), "Skip in 5");
    // The skip button is visible while it counts down but cannot be pressed yet, and the close
    // button is not shown at all until the video ends.
    EXPECT_FALSE(g.world->Find(SimulatedAdNetwork::kSkipButton)->GetComponent<Button>()->Interactable());
    EXPECT_FALSE(Live(g, SimulatedAdNetwork::kCloseButton));
    // The on-screen state is what keeps the give-up watch from ending the request during playback.
    EXPECT_EQ(AdSdkManager::Instance()->rewardWait(), AdSdkManager::RewardWait::OnScreen);
    g.Seconds(3.5);
    EXPECT_EQ(TextOf(g, "AdCountdown"), "Reward in 7 s");
    g.Seconds(7);
    EXPECT_EQ(TextOf(g, "AdCountdown"), "Reward earned");
    EXPECT_TRUE(Live(g, SimulatedAdNetwork::kCloseButton));
    EXPECT_FALSE(Live(g, SimulatedAdNetwork::kSkipButton));
    EXPECT_EQ(caller.rewards, 1) << "the first Complete came with the end of the video";
    g.Press(SimulatedAdNetwork::kCloseButton);
    g.Frame();
    EXPECT_FALSE(Live(g, SimulatedAdNetwork::kOverlay));
    EXPECT_FALSE(AdSdkManager::Instance()->rewardAd) << "the close dropped the ad";
}

TEST(SimulatedAdNetworkTest, TheViewerSkipsOnceTheSkipIsOffered) {
    GameWorld g({}, {}, {}, "fill");
    g.Seconds(0.5);
    Caller caller;
    caller.Ask();
    g.Seconds(2);
    // The early skip is tried in two ways, through the button and straight on the network. Both
    // must be refused, so the rule cannot rest on the button being disabled alone.
    g.Press(SimulatedAdNetwork::kSkipButton);
    Network(g).PressVideoSkip();
    g.Frame();
    EXPECT_TRUE(Live(g, SimulatedAdNetwork::kOverlay)) << "too early: the press does nothing";
    g.Seconds(4);
    EXPECT_EQ(TextOf(g, SimulatedAdNetwork::kSkipButton), "Skip");
    g.Press(SimulatedAdNetwork::kSkipButton);
    g.Frame();
    EXPECT_FALSE(Live(g, SimulatedAdNetwork::kOverlay));
    // The close that follows a skip adds no third pair, because the caller cleared its callback on
    // "Skip".
    EXPECT_EQ(caller.heard, (std::vector<Pair>{{"RewardLoad", "Loaded"}, {"RewardAds", "Skip"}}));
    EXPECT_EQ(caller.rewards, 0);
}

TEST(SimulatedAdNetworkTest, VideoCoversTheGameSoTapsDoNotReachIt) {
    GameWorld g({}, {}, {}, "fill");
    g.Seconds(0.5);
    Caller caller;
    caller.Ask();
    g.Seconds(1.5);
    ASSERT_TRUE(Live(g, SimulatedAdNetwork::kOverlay));
    // The press aims at the start button while the overlay lies over it. The start panel staying
    // up shows that the overlay took the press.
    g.Press("startBtn");
    EXPECT_TRUE(Live(g, "startPanel")) << "the start button under the video got nothing";
}

TEST(SimulatedAdNetworkTest, SplashOnTheSecondLaunchWithItsSkipButton) {
    // Both launches share this folder, so the second finds the saved launch count and is no longer
    // a first launch, which shows no splash. The inner scope ends the first game before the second
    // opens on the same folder.
    TempDir dir;
    {
        GameWorld first({{"AdSdkManager.debug", "true"}}, dir.Path(), {}, "fill");
        first.Seconds(2);
        EXPECT_FALSE(Live(first, SimulatedAdNetwork::kSplashOverlay));
        EXPECT_EQ(first.world->Prefs().GetInt("logintime", 0), 1);
    }
    GameWorld second({{"AdSdkManager.debug", "true"}}, dir.Path(), {}, "fill");
    second.Seconds(1.5);
    ASSERT_TRUE(Live(second, SimulatedAdNetwork::kSplashOverlay));
    EXPECT_EQ(TextOf(second, SimulatedAdNetwork::kSplashSkipButton), "Skip 5");
    EXPECT_EQ(AdSdkManager::Instance()->debugText->text, "splash Ad OnAdShow");
    // Pressed while the splash is up, so the game's own button must not react; only the splash's
    // skip button may do anything here.
    second.Press("startBtn");
    EXPECT_TRUE(Live(second, "startPanel")) << "the splash covers the game";
    second.Press(SimulatedAdNetwork::kSplashSkipButton);
    second.Frame();
    EXPECT_FALSE(Live(second, SimulatedAdNetwork::kSplashOverlay)) << "the skip destroyed the splash view";
    EXPECT_EQ(AdSdkManager::Instance()->debugText->text, "Destory Splash ");
    EXPECT_EQ(second.world->Prefs().GetInt("logintime", 0), 2);
}

TEST(SimulatedAdNetworkTest, SplashOutcomesByMode) {
    struct Case { const char* mode; bool shown; std::string lastText; };
    // The rows cover each way a splash can end: shown until its time is over, refused by the
    // network with a code and message, or timed out without an answer. `lastText` is the debug
    // text left once everything has settled.
    const Case cases[] = {
        {"fill", true, "Destory Splash "},  // time over after five seconds
        {"skip", true, "Destory Splash "},
        {"nofill", false, "splash load OnError:20001:no ad to fill the slot"},
        {"fail", false, "splash load OnError:40000:network error"},
        {"slow", false, "splash OnTimeout "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TempDir dir;
        { GameWorld first({}, dir.Path(), {}, c.mode); first.Seconds(1); }
        GameWorld g({{"AdSdkManager.debug", "true"}}, dir.Path(), {}, c.mode);
        bool seen = false;
        // Looks after every frame because the overlay both appears and vanishes within this run,
        // so a single check at the end would miss that it was ever shown.
        for (int i = 0; i < 8 * 60; ++i) {
            g.Frame();
            seen = seen || Live(g, SimulatedAdNetwork::kSplashOverlay);
        }
        EXPECT_EQ(seen, c.shown);
        EXPECT_FALSE(Live(g, SimulatedAdNetwork::kSplashOverlay));
        EXPECT_EQ(AdSdkManager::Instance()->debugText->text, c.lastText);
        // The same press that a splash blocks must work now, which proves that no outcome leaves
        // an invisible cover over the game.
        g.Press("startBtn");
        EXPECT_FALSE(Live(g, "startPanel")) << "the game goes on";
    }
}

// Random outcomes, latencies, event orders and frame times: each request grants at most one reward and its
// waiting panel always comes down.
TEST(SimulatedAdNetworkTest, RandomOrdersAndTimingsNeverGrantTwiceNorLeaveThePanelUp) {
    // Uses a bare world with a manager set up by hand instead of the full scene. The network is
    // installed before the manager is created, and the ids are filled in before the first frame.
    // The video times are shortened to keep thousands of requests affordable, and both random
    // seeds are fixed so that a failing request can be repeated.
    TestWorld t;
    SimulatedAdTimes times;
    times.video = 4;
    times.skipAfter = 2;
    times.endCard = 1;
    auto* network = Services::Of(t.world).Install(std::make_unique<SimulatedAdNetwork>(t.world, AdMode::Random, 7, times));
    SceneObject* o = t.world.CreateObject("AdSdkManager");
    AdSdkManager* m = o->AddComponent<AdSdkManager>();
    m->debug = false;
    m->appId = "5000001";
    m->rewardId_Android = "945000001";
    Random rng(11);
    t.Frame();
    t.Seconds(0.5);
    ASSERT_TRUE(network->Started());
    constexpr int kRequests = 10000;
    // Longest a request may take: the give-up, a slow fill just under it, the video, play-again and end card.
    constexpr double kBound = AdSdkManager::REWARD_GIVE_UP_TIME * 2 + 10;
    int granted = 0, skipped = 0;
    LogCapture quiet;  // refused second shows warn
    for (int r = 0; r < kRequests; ++r) {
        // A new Caller for each request keeps the counts separate. Events left over from the
        // previous video may still arrive during this one, and they must not be credited to it.
        Caller caller;
        caller.Ask();
        double waited = 0;
        // The time limit lets a request that never ends leave the loop and fail the assert below
        // with its number, instead of hanging the run. With a give-up of 15 s the bound is 15 * 2
        // + 10 = 40 s.
        while (caller.panelUp && waited < kBound) {
            const float dt = rng.Range(0.02f, 0.5f);
            t.Frame(dt);
            waited += dt;
        }
        ASSERT_FALSE(caller.panelUp) << "request " << r << " left the panel up";
        ASSERT_LE(caller.rewards, 1) << "request " << r;
        granted += caller.rewards;
        // Now and then the next request comes at once, else after the view has gone.
        if (rng.Range(0, 3) != 0)
            for (double gap = 0; gap < 3 && network->VideoShowing(); gap += 0.25) t.Frame(0.25f);
        // The panel comes down only through a received pair, so `heard` cannot be empty here, and
        // its last entry is the final answer. The comparison adds 1 for a skip and 0 otherwise.
        skipped += caller.heard.back().second == "Skip";
    }
    // Without these two checks the test would also pass if no request ever earned anything. At
    // least 2501 of the 10000 must be rewarded.
    EXPECT_GT(granted, kRequests / 4) << "rewards do come";
    EXPECT_GT(skipped, 0);
}

TEST(SimulatedAdNetworkTest, TheShippedSceneKeepsDebugOutputOffTheScreen) {
    TempDir dir;
    { GameWorld first({}, dir.Path()); first.Seconds(1); }
    // Debug output is deliberately not switched on here, unlike in the other splash tests. The
    // text object must exist and stay empty even though the splash's events have run through the
    // manager.
    GameWorld g({}, dir.Path());  // a splash and its events
    g.Seconds(3);
    AdSdkManager* m = AdSdkManager::Instance();
    EXPECT_FALSE(m->debug);
    ASSERT_TRUE(m->debugText);
    EXPECT_EQ(m->debugText->text, "");
}

TEST(SimulatedAdNetworkTest, ATapOnTheSplashOpensTheAdAndDestroysTheView) {
    TempDir dir;
    { GameWorld first({}, dir.Path()); first.Seconds(1); }
    GameWorld g({{"AdSdkManager.debug", "true"}}, dir.Path());
    g.Seconds(1.5);
    ASSERT_TRUE(Live(g, SimulatedAdNetwork::kSplashOverlay));
    LogCapture log;
    // Taps the body of the splash and not its skip button. The tap counts as a click on the ad,
    // and it also takes the view down.
    g.Press(SimulatedAdNetwork::kSplashBody);
    g.Frame();
    EXPECT_TRUE(log.Contains("splash Ad OnAdClicked type 3", LogLevel::Info));
    EXPECT_FALSE(Live(g, SimulatedAdNetwork::kSplashOverlay));
}

TEST(SimulatedAdNetworkTest, TheEndCardsInstallReportsTheBarClickAndTheDownload) {
    GameWorld g({{"AdSdkManager.debug", "true"}}, {}, {}, "fill");
    g.Seconds(0.5);
    Caller caller;
    caller.Ask();
    // By 11.5 s the video is over and the end card with its install button is up, so the reward
    // has already been granted.
    g.Seconds(11.5);
    ASSERT_TRUE(Live(g, SimulatedAdNetwork::kInstallButton));
    LogCapture log;
    g.Press(SimulatedAdNetwork::kInstallButton);
    g.Seconds(1);
    EXPECT_TRUE(log.Contains("rewardVideoAd bar click", LogLevel::Info));
    EXPECT_TRUE(log.Contains("下载中，点击下载区域暂停", LogLevel::Info));
    // The download is simulated over time: the "downloading" text is there within the first
    // second, the "finished" and "installed" texts by 2.5 s after the press. None of it may grant
    // a second reward, as the last check shows.
    g.Seconds(1.5);
    EXPECT_TRUE(log.Contains("下载完成", LogLevel::Info));
    EXPECT_TRUE(log.Contains("安装完成，点击下载区域打开", LogLevel::Info));
    EXPECT_EQ(caller.rewards, 1);
}

TEST(SimulatedAdNetworkTest, FullScreenVideosReportUnderRewardAds) {
    struct Case { const char* mode; std::vector<Pair> heard; };
    // This callback records without clearing itself, so it hears both the end of the video and the
    // close after it, which makes two pairs for fill and skip. A failed video gives a single
    // "Error" straight away, without waiting for a give-up.
    const Case cases[] = {
        {"fill", {{"RewardAds", "Complete"}, {"RewardAds", "Complete"}}},
        {"skip", {{"RewardAds", "Skip"}, {"RewardAds", "Complete"}}},
        {"fail", {{"RewardAds", "Error"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        GameWorld g({}, {}, {}, c.mode);
        g.Seconds(0.5);
        AdSdkManager* m = AdSdkManager::Instance();
        std::vector<Pair> heard;
        m->AdsCallBackHandle = [&](const std::string& ctype, const std::string& msg) { heard.emplace_back(ctype, msg); };
        m->LoadExpressFullScreenVideoAd();
        g.Seconds(1.5);
        EXPECT_TRUE(heard.empty()) << "a full-screen load reports nothing";
        ASSERT_TRUE(m->fullScreenVideoAd);
        m->ShowExpressFullScreenVideoAd();
        g.Seconds(15);
        EXPECT_EQ(heard, c.heard);
        EXPECT_FALSE(Live(g, SimulatedAdNetwork::kOverlay));
        // The callback refers to `heard`, which is destroyed before `g` at the end of the loop
        // body. Clearing it here keeps an event during the game's teardown from writing to a dead
        // vector.
        m->AdsCallBackHandle = nullptr;
    }
}

// Each load's video carries an expiry stamp an hour after the one before; deep into a long run (past about
// 105,600 loads the stamp passes what an int holds) it still counts on instead of wrapping.
TEST(SimulatedAdNetworkTest, ExpiryStampsCountOnPastTheIntRange) {
    // Keeps only the ad handed over on load; the other callbacks must be overridden but play no
    // part in the check.
    struct Loaded : RewardVideoAdLoadListener {
        std::shared_ptr<RewardVideoAd> ad;
        void OnError(int, const std::string&) override {}
        void OnRewardVideoAdLoad(std::shared_ptr<RewardVideoAd> a) override { ad = std::move(a); }
        void OnExpressRewardVideoAdLoad(std::shared_ptr<RewardVideoAd>) override {}
        void OnRewardVideoCached() override {}
        void OnRewardVideoCached(std::shared_ptr<RewardVideoAd>) override {}
    };
    World world;
    SimulatedAdNetwork network(world, AdMode::Fill, 1);
    const std::shared_ptr<AdNative> loader = network.CreateAdNative();
    const AdSlot slot = AdSlot::Builder().SetCodeId("reward").Build();
    // The first load, the last whose stamp fits an int and the first beyond it.
    const std::map<long long, std::string> stamps = {{1, "1767229200"}, {105627, "2147482800"}, {105628, "2147486400"}};
    auto listener = std::make_shared<Loaded>();
    // The stamp grows by 3600 with each load, so the late ones are reached only by making every
    // load before them. Load 105627 gives 1767229200 + 105626 * 3600 = 2147482800, just under the
    // int limit of 2147483647, and the next gives 2147486400, just over it.
    for (long long n = 1; n <= stamps.rbegin()->first; ++n) {
        // Dropping the previous ad first means that a load left unanswered shows up as a null
        // pointer at a checked stamp, and not as the ad from the load before.
        listener->ad.reset();
        loader->LoadRewardVideoAd(slot, listener);
        // One step of a full second is enough for the fill to arrive, so each pass of the loop
        // finishes its own load before the next begins.
        network.RunFrame(1.0f);
        const auto want = stamps.find(n);
        if (want == stamps.end()) continue;
        SCOPED_TRACE("load " + std::to_string(n));
        ASSERT_TRUE(listener->ad);
        EXPECT_EQ(listener->ad->GetMediaExtraInfo()[kAdExpireTimestamp], want->second);
    }
}
