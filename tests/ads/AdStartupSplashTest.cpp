// The ad manager's start-up, the splash rule over launches, the splash slot, splash and download listeners,
// and the debug output switches.
#include "AdsFixture.h"

using namespace mp;
using namespace mp::test;

namespace {
// Launches the game with the fake ad service and bridge and checks what the ad manager asked for,
// logged, wrote to its debug text and called on the Java side. A load is usually answered with a
// Fill call followed by one frame, because the answer sits in the queue until then; events fired
// straight on a listener take effect at once. The table-driven splash tests launch anew for each
// case, and the counts they expect start over with each launch.
class AdStartupTest : public AdsFixture {};
} // namespace

TEST_F(AdStartupTest, StartsTheServiceWithTheAppsIdentityAndShowsTheResult) {
    Launch({{"AdSdkManager.appId", "app-7"}, {"AdSdkManager.appName", "Punchy"}});
    ASSERT_EQ(ads->inits, 1);
    EXPECT_FALSE(ads->config.canUseWifiState);
    EXPECT_EQ(ads->config.macAddress, "fake mac address");
    EXPECT_EQ(ads->config.appName, "Punchy");
    EXPECT_EQ(ads->config.appId, "app-7");

    LogCapture log;
    // The fake still holds the start-up callback, so the test can send this failure itself. It is
    // queued, and the text changes only in the frame below.
    ads->FinishInit(false, "bad key");
    game->Frame();
    EXPECT_EQ(DebugText(), "`````````````````初始化``````False-----bad key");
    EXPECT_TRUE(log.Contains("`````````````````初始化``````False-----bad key", LogLevel::Info));
}

// Each row gives, per launch, whether start-up succeeds, the stored login count afterwards and the
// splash loads asked in that launch alone. A success adds one to the count; a splash is asked for
// only when start-up succeeds and the count was already above zero. In the row where the middle
// start fails, the count goes 1, 1, 2: the first launch finds 0 and asks for none, the second
// fails and changes nothing, the third finds 1 and asks for one.
TEST_F(AdStartupTest, SplashRuleOverThreeLaunches) {
    struct Case { const char* name; std::vector<bool> starts; std::vector<int> loginAfter; std::vector<size_t> splashLoads; };
    const Case cases[] = {
        {"every start succeeds", {true, true, true}, {1, 2, 3}, {0, 1, 1}},
        {"every start fails", {false, false, false}, {0, 0, 0}, {0, 0, 0}},
        {"first start fails", {false, true, true}, {0, 1, 2}, {0, 0, 1}},
        {"middle start fails", {true, false, true}, {1, 1, 2}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One folder serves all three launches of a row, so the count carries over between them,
        // and a new one per row keeps rows apart.
        TempDir dir;
        for (size_t launch = 0; launch < c.starts.size(); ++launch) {
            SCOPED_TRACE("launch " + std::to_string(launch + 1));
            Launch({}, dir.Path(), c.starts[launch]);
            game->Frame();
            EXPECT_EQ(LoginTime(), c.loginAfter[launch]);
            EXPECT_EQ(ads->splashLoads.size(), c.splashLoads[launch]);
            game.reset();
            // Written to disk at once, not only on a clean exit.
            EXPECT_EQ(Settings::Open(dir.Path())->GetInt("logintime", 0), c.loginAfter[launch]);
        }
    }
}

// The two flags work independently: byBar alone picks the button type (2 when on, 1 when off) and
// confirm alone picks the download type (1 when on, 0 when off). The rows cover all four
// combinations.
TEST_F(AdStartupTest, SplashSlotFollowsBothFlags) {
    struct Case { bool byBar, confirm; int buttonType, downloadType; const char* firstLine; };
    const Case cases[] = {
        {false, false, 1, 0, "splashClickByDownloadBar=False"},
        {true, false, 2, 0, "splashClickByDownloadBar=True"},
        {false, true, 1, 1, "splashClickByDownloadBar=False"},
        {true, true, 2, 1, "splashClickByDownloadBar=True"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstLine + std::string(c.confirm ? " confirm" : ""));
        Launch({{"AdSdkManager.splashClickByDownloadBar", c.byBar ? "true" : "false"},
                {"AdSdkManager.showDownloadConfirmDialog", c.confirm ? "true" : "false"},
                {"AdSdkManager.splashId_Android", "splash-9"}});
        // Opened after the launch, so that the first captured line is the first one LoadSplashAd
        // writes and not start-up output.
        LogCapture log;
        M().LoadSplashAd();
        ASSERT_EQ(ads->splashLoads.size(), 1u);
        const AdSlot& slot = ads->splashLoads[0].slot;
        EXPECT_EQ(slot.codeId, "splash-9");
        EXPECT_EQ(slot.imageWidth, 1080);
        EXPECT_EQ(slot.imageHeight, 1920);
        EXPECT_EQ(slot.splashButtonType, c.buttonType);
        EXPECT_EQ(slot.downloadType, c.downloadType);
        EXPECT_EQ(ads->splashLoads[0].timeoutMs, AdSdkManager::SPLASH_TIME_OUT);
        ASSERT_FALSE(log.lines.empty());
        EXPECT_EQ(log.lines[0].text, c.firstLine);
    }
}

TEST_F(AdStartupTest, LoaderActivityAndSplashManagerAreFetchedOnceThePermissionAskedEachTime) {
    Launch();
    M().LoadSplashAd();
    M().LoadSplashAd();
    // These counts run from the launch on, so they also require that start-up and the two loads
    // together fetch each object no more than once.
    EXPECT_EQ(ads->loadersMade, 1);
    EXPECT_EQ(ads->permissionRequests, 2);
    EXPECT_EQ(bridge->activityReads, 1);
    EXPECT_EQ(bridge->factoryCalls, 1);
    EXPECT_EQ(bridge->lastFactory, AdSdkManager::SPLASH_MANAGER_CLASS + "." + AdSdkManager::SPLASH_MANAGER_FACTORY +
                                       AdSdkManager::SPLASH_MANAGER_FACTORY_SIG);
}

// A show needs both the activity and the splash manager; with either missing, the ad is still
// stored and given its interaction listener, but no Java call is made. The download listener is
// attached for type 4 and not for type 3.
TEST_F(AdStartupTest, LoadedSplashIsShownThroughTheSplashManager) {
    struct Case { const char* name; bool activity, manager; int type; bool shown, download; };
    const Case cases[] = {
        {"whole-screen splash", true, true, 3, true, false},
        {"download splash", true, true, 4, true, true},
        {"no activity", false, true, 3, false, false},
        {"no splash manager", true, false, 3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Launch();
        // Set between launch and load, so these cases rely on the launch not having fetched either
        // object already.
        bridge->hasActivity = c.activity;
        bridge->hasSplashManager = c.manager;
        M().LoadSplashAd();
        LogCapture log;
        auto ad = ads->FillSplash(0, c.type);
        game->Frame();
        EXPECT_EQ(M().splashAd, ad);
        EXPECT_TRUE(log.Contains("splash load OnSuccess:", LogLevel::Info));
        ASSERT_TRUE(ad->interaction);
        EXPECT_EQ(static_cast<bool>(ad->download), c.download);
        EXPECT_EQ(log.Contains("splash is download type ", LogLevel::Info), c.download);
        ASSERT_EQ(bridge->calls.size(), c.shown ? 1u : 0u);
        // Without a show there is no recorded call, and reading calls[0] below would go past the
        // end.
        if (!c.shown) continue;
        const auto& call = bridge->calls[0];
        EXPECT_EQ(call.object, "splashManager");
        EXPECT_EQ(call.method, AdSdkManager::SHOW_SPLASH_METHOD);
        EXPECT_EQ(call.signature, AdSdkManager::SHOW_SPLASH_SIG);
        ASSERT_EQ(call.args.size(), 2u);
        // The activity is compared by name because the fake bridge makes a new object per ask; the
        // ad's object is compared by pointer because the fake ad keeps a single one.
        EXPECT_EQ(FakeBridge::NameOf(std::get<JavaRef>(call.args[0])), "activity");
        EXPECT_EQ(std::get<JavaRef>(call.args[1]), ad->object);
    }
}

TEST_F(AdStartupTest, AJavaExceptionFromTheSplashShowIsCaughtByTheBridgeAndTheGameGoesOn) {
    Launch();
    bridge->throwOnCall = true;
    M().LoadSplashAd();
    auto ad = ads->FillSplash(0);
    LogCapture log;
    game->Frame();
    EXPECT_TRUE(log.Contains("java.lang.IllegalStateException: no window", LogLevel::Error));
    EXPECT_EQ(M().splashAd, ad) << "the ad was stored before the show failed";
    // A further frame shows that the world can still be stepped after the exception.
    game->Frame();
}

TEST_F(AdStartupTest, SplashLoadErrorAndTimeOut) {
    Launch();
    M().LoadSplashAd();
    ads->FillSplash(0);
    game->Frame();
    ASSERT_TRUE(M().splashAd);
    M().LoadSplashAd();
    // Called on the listener directly, not through the queue, so the text can be checked without
    // running a frame. The index is 1 because the answered first load stays in the list.
    ads->splashLoads[1].listener->OnError(20001, "no fill");
    EXPECT_EQ(DebugText(), "splash load OnError:20001:no fill");
    // The ad stored by the first load must no longer be held once the second load has failed.
    EXPECT_FALSE(M().splashAd);
    M().LoadSplashAd();
    ads->splashLoads[2].listener->OnTimeout();
    EXPECT_EQ(DebugText(), "splash OnTimeout ");
    EXPECT_TRUE(bridge->calls.size() == 1) << "only the first splash was shown";
}

// Each row fires its events in order, then checks the last debug text and the number of destroy
// calls. A click of type 4 leaves the splash up, while a click of type 2 takes it down; the type
// comes from the event, since the ad itself is filled with the default 3. Skip followed by close
// gives two destroy calls: each event makes its own, and neither checks whether the splash has
// already been taken down.
TEST_F(AdStartupTest, SplashEventsAndTheDestroyCallsTheyMake) {
    using Event = void (*)(SplashAdInteractionListener&);
    struct Case { const char* name; std::vector<Event> events; std::string lastText; int destroys; };
    const Case cases[] = {
        {"click on a download splash", {[](SplashAdInteractionListener& l) { l.OnAdClicked(4); }}, "splash Ad OnAdClicked type 4", 0},
        {"click on a whole-screen splash", {[](SplashAdInteractionListener& l) { l.OnAdClicked(2); }}, "Destory Splash ", 1},
        {"show", {[](SplashAdInteractionListener& l) { l.OnAdShow(3); }}, "splash Ad OnAdShow", 0},
        {"skip", {[](SplashAdInteractionListener& l) { l.OnAdSkip(); }}, "Destory Splash ", 1},
        {"time over", {[](SplashAdInteractionListener& l) { l.OnAdTimeOver(); }}, "Destory Splash ", 1},
        {"close", {[](SplashAdInteractionListener& l) { l.OnAdClose(); }}, "Destory Splash ", 1},
        {"skip then close", {[](SplashAdInteractionListener& l) { l.OnAdSkip(); }, [](SplashAdInteractionListener& l) { l.OnAdClose(); }},
         "Destory Splash ", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Launch();
        Listen();
        M().LoadSplashAd();
        auto ad = ads->FillSplash(0);
        game->Frame();
        // Showing the splash has already recorded a call; clearing it leaves only those made by
        // the events.
        bridge->calls.clear();
        for (Event e : c.events) e(*ad->interaction);
        EXPECT_EQ(DebugText(), c.lastText);
        ASSERT_EQ(bridge->calls.size(), static_cast<size_t>(c.destroys));
        for (const auto& call : bridge->calls) {
            EXPECT_EQ(call.object, "splashManager");
            EXPECT_EQ(call.method, AdSdkManager::DESTROY_SPLASH_METHOD);
            ASSERT_EQ(call.args.size(), 1u);
            EXPECT_EQ(FakeBridge::NameOf(std::get<JavaRef>(call.args[0])), "activity");
        }
        EXPECT_TRUE(heard.empty()) << "splash events never reach the result listener";
    }
}

// All five texts reach the widget, but the failure text must stay out of the info log, which is
// what the logged column tells apart.
TEST_F(AdStartupTest, DownloadProgressTexts) {
    struct Case { const char* name; void (*event)(mp::AppDownloadListener&); std::string text; bool logged; };
    const Case cases[] = {
        {"active", [](mp::AppDownloadListener& l) { l.OnDownloadActive(100, 10, "a.apk", "A"); }, "下载中，点击下载区域暂停", true},
        {"paused", [](mp::AppDownloadListener& l) { l.OnDownloadPaused(100, 10, "a.apk", "A"); }, "下载暂停，点击下载区域继续", true},
        {"failed", [](mp::AppDownloadListener& l) { l.OnDownloadFailed(100, 10, "a.apk", "A"); }, "下载失败，点击下载区域重新下载", false},
        {"finished", [](mp::AppDownloadListener& l) { l.OnDownloadFinished(100, "a.apk", "A"); }, "下载完成", true},
        {"installed", [](mp::AppDownloadListener& l) { l.OnInstalled("a.apk", "A"); }, "安装完成，点击下载区域打开", true},
    };
    Launch();
    // Made without being handed a manager, yet its texts must land in the launched manager's
    // widget, so the launch has to come first.
    AdSdkManager::AppDownloadListener listener;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A marker put back before each event, so that a text left by the previous case cannot
        // pass for this one's.
        M().debugText->text = "before";
        LogCapture log;
        c.event(listener);
        EXPECT_EQ(DebugText(), c.text);
        EXPECT_EQ(log.Contains(c.text, LogLevel::Info), c.logged);
    }
    // The idle event writes nothing, so the marker must survive it.
    M().debugText->text = "before";
    listener.OnIdle();
    EXPECT_EQ(DebugText(), "before");
}

// Plain output goes to the widget and the info log, failure output to the widget alone, and the
// debug switch turns both off. With the switch on but no widget, the plain line is still logged.
TEST_F(AdStartupTest, DebugSwitchAndMissingWidget) {
    struct Case { const char* name; bool debug, widget; bool textChanges, errorTextChanges, logged; };
    const Case cases[] = {
        {"debug on", true, true, true, true, true},
        {"debug off", false, true, false, false, false},
        {"debug on, no widget", true, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Launch({{"AdSdkManager.debug", c.debug ? "true" : "false"}});
        // Fetched before the reference is reset below, because the test goes on reading the widget
        // to see that its text stayed untouched.
        Text* widget = M().debugText.Get();
        ASSERT_NE(widget, nullptr);
        if (!c.widget) M().debugText.Reset();
        widget->text = "before";
        LogCapture log;
        AdSdkManager::ShowDebug("plain");
        EXPECT_EQ(widget->text, c.textChanges ? "plain" : "before");
        AdSdkManager::ShowDebugError("failed");
        // Failure output overwrites the plain text when it is shown; otherwise the widget keeps
        // what the step before left there. With debug on that gives "failed", in the other two
        // rows "before".
        EXPECT_EQ(widget->text, c.errorTextChanges ? "failed" : c.textChanges ? "plain" : "before");
        EXPECT_EQ(log.Contains("plain", LogLevel::Info), c.logged);
        EXPECT_FALSE(log.Contains("failed", LogLevel::Info)) << "failure output is never logged";
    }
}

TEST_F(AdStartupTest, DisposeForgetsTheCachedAds) {
    Launch();
    M().LoadSplashAd();
    ads->FillSplash(0);
    M().LoadExpressRewardAd();
    // Index 0 again, as each ad format has its own request list. The three answers queue up and
    // are all delivered by the single frame below.
    ads->FillReward(0);
    M().LoadExpressFullScreenVideoAd();
    ads->FillFullScreen(0);
    game->Frame();
    // Without this the last check could pass simply because no ad had ever been stored.
    ASSERT_TRUE(M().splashAd && M().rewardAd && M().fullScreenVideoAd);
    M().DisposeAds();
    // The whole "or" is false only when all three are empty, so one ad left behind fails the test.
    EXPECT_FALSE(M().splashAd || M().rewardAd || M().fullScreenVideoAd);
}
