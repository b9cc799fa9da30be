// The ad manager's start-up, splash rule, debug output, lazy Java-side objects and the give-up watch.
#include "ads/AdSdkManager.h"

#include "engine/assets/Fields.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "engine/services/Services.h"
#include "engine/store/Settings.h"

#include <nlohmann/json.hpp>

using namespace mp;

// Starts the ad service, loads a splash ad and keeps callers of a rewarded video from waiting
// forever on a silent service. OnStart initialises the service; on success control passes through
// callbackmethod and ShowSplashAd to LoadSplashAd, whose listener hands the loaded ad to the
// Java-side splash manager. Results reach the game through the single slot AdsCallBackHandle,
// filled by the caller and read by Emit. Rewarded requests are numbered: Heard tracks the latest
// one, Update times it, and GiveUp answers with an error and marks the number so that EmitFor
// drops a late reply.
MP_REGISTER_COMPONENT(AdSdkManager);
MP_SCENE_NEEDS(AdSdkManager);

namespace {
const char* TrueFalse(bool b) { return b ? "True" : "False"; }
const char* WaitName(AdSdkManager::RewardWait w) {
    switch (w) {
    case AdSdkManager::RewardWait::Loading: return "loading";
    case AdSdkManager::RewardWait::Showing: return "showing";
    case AdSdkManager::RewardWait::OnScreen: return "onScreen";
    default: return "none";
    }
}
} // namespace

void AdSdkManager::Methods(MethodTable& m) {
    m("ShowSplashAd", &AdSdkManager::ShowSplashAd);
    m("LoadSplashAd", &AdSdkManager::LoadSplashAd);
    m("DisposeAds", &AdSdkManager::DisposeAds);
    m("LoadExpressRewardAd", &AdSdkManager::LoadExpressRewardAd);
    m("ShowExpressRewardAd", &AdSdkManager::ShowExpressRewardAd);
    m("LoadExpressFullScreenVideoAd", &AdSdkManager::LoadExpressFullScreenVideoAd);
    m("ShowExpressFullScreenVideoAd", &AdSdkManager::ShowExpressFullScreenVideoAd);
}

AdService& AdSdkManager::Service() {
    if (AdService* ads = Services::Of(GetWorld()).Ads()) return *ads;
    if (!m_fallback) m_fallback = MakeUnavailableAdService();
    return *m_fallback;
}

PlatformBridge* AdSdkManager::Bridge() {
    return Services::Of(GetWorld()).Bridge();
}

// ---- start-up and the splash ----

void AdSdkManager::OnStart() {
    AdInitCallback done = &AdSdkManager::callbackmethod;
    AdConfig config;
    // The service is given fixed values here, not ones read from the device.
    config.canUseWifiState = false;
    config.macAddress = "fake mac address";
    config.appName = appName;
    config.appId = appId;
    Service().Init(config, done);
}

// Static, so it can be handed over as a plain callback; the manager is looked up again because it
// may be gone by the time the answer comes.
void AdSdkManager::callbackmethod(bool success, const std::string& message) {
    ShowDebug(std::string("`````````````````初始化``````") + TrueFalse(success) + "-----" + message);
    if (success && Instance()) Instance()->ShowSplashAd();
}

// The first call on a fresh store shows nothing: logintime reads 0, no splash is loaded and 1 is
// stored. The next call reads 1, loads a splash and stores 2. Deleting the setting brings the
// splash-free first call back.
void AdSdkManager::ShowSplashAd() {
    Settings& prefs = GetWorld().Prefs();
    const int logintime = prefs.GetInt("logintime", 0);
    if (logintime > 0) LoadSplashAd();
    prefs.SetInt("logintime", logintime + 1);
    prefs.Save();
}

void AdSdkManager::LoadSplashAd() {
    ShowDebug(std::string("splashClickByDownloadBar=") + TrueFalse(splashClickByDownloadBar));
    const AdSlot slot = AdSlot::Builder()
                            .SetCodeId(splashId_Android)
                            .SetImageAcceptedSize(1080, 1920)
                            .SetSplashButtonType(splashClickByDownloadBar ? 2 : 1)
                            .SetDownloadType(showDownloadConfirmDialog ? 1 : 0)
                            .Build();
    AdNative& loader = AdNativeLoader();
    // Both references are empty when there is no platform bridge. The ad is still requested then,
    // but OnSplashAdLoad will not put it on screen.
    JavaRef context = GetActivity();
    JavaRef manager = GetSplashAdManager();
    loader.LoadSplashAd(slot, std::make_shared<SplashAdListener>(context, manager), SPLASH_TIME_OUT);
}

// The loader is created once and reused, while the permission request is repeated on each call.
AdNative& AdSdkManager::AdNativeLoader() {
    if (!adNative) adNative = Service().CreateAdNative();
    Service().RequestPermissionIfNecessary();
    return *adNative;
}

// Only a non-empty reference is cached in effect: while it is empty, each call asks the bridge
// again.
JavaRef AdSdkManager::GetActivity() {
    if (!activity)
        if (PlatformBridge* bridge = Bridge()) activity = bridge->CurrentActivity();
    return activity;
}

JavaRef AdSdkManager::GetSplashAdManager() {
    if (!mSplashAdManager)
        if (PlatformBridge* bridge = Bridge())
            mSplashAdManager = bridge->CallStaticObject(SPLASH_MANAGER_CLASS, SPLASH_MANAGER_FACTORY, SPLASH_MANAGER_FACTORY_SIG);
    return mSplashAdManager;
}

// Without a manager or a bridge the call is silently dropped, so callers need no platform check of
// their own. Java exceptions do reach the caller.
void AdSdkManager::CallJavaMethod(const JavaRef& javaObject, const std::string& methodName, const std::string& signature,
                                  const std::vector<JavaArg>& obs) {
    AdSdkManager* self = Instance();
    PlatformBridge* bridge = self ? self->Bridge() : nullptr;
    if (!bridge) return;
    // The bridge frees the converted arguments before a Java exception comes out as a C++ one.
    bridge->CallVoidMethod(javaObject, methodName, signature, obs);
}

// Lets go of the held ads only. The loader, the listener slot and a running reward wait stay as
// they are.
void AdSdkManager::DisposeAds() {
    splashAd.reset();
    rewardAd.reset();
    fullScreenVideoAd.reset();
}

// ---- debug output ----

void AdSdkManager::ShowDebug(const std::string& message) {
    AdSdkManager* self = Instance();
    // With debug off neither the on-screen text nor the log is touched.
    if (!self || !self->debug) return;
    if (Text* text = self->debugText.Get()) text->text = message;
    Log::Info(message);
}

void AdSdkManager::ShowDebugError(const std::string& message) {
    AdSdkManager* self = Instance();
    if (!self || !self->debug) return;
    // Unlike ShowDebug, this writes to the on-screen text only and adds no log line.
    if (Text* text = self->debugText.Get()) text->text = message;
}

// ---- the result listener and the give-up watch ----

void AdSdkManager::Emit(const std::string& ctype, const std::string& message) {
    AdSdkManager* self = Instance();
    if (!self || !self->AdsCallBackHandle) return;
    // A copy: the handler usually clears the slot it was called from.
    callback handler = self->AdsCallBackHandle;
    handler(ctype, message);
}

// Filters late answers: if request 7 was given up, its reply is dropped here, while request 8
// still gets through to Emit.
void AdSdkManager::EmitFor(int request, const std::string& ctype, const std::string& message) {
    AdSdkManager* self = Instance();
    if (!self || self->m_abandoned.count(request)) return;
    Emit(ctype, message);
}

// News counts only for the latest request and only while a wait is running, so an old reply cannot
// revive a finished wait. Accepted news restarts the clock, which gives each phase the full
// REWARD_GIVE_UP_TIME.
void AdSdkManager::Heard(int request, RewardWait next) {
    AdSdkManager* self = Instance();
    if (!self || request != self->m_lastRequest || self->m_wait == RewardWait::None) return;
    self->m_wait = next;
    self->m_waitSeconds = 0;
}

void AdSdkManager::Update() {
    // Without a service of the world's, the stand-in's answers come here, one frame after the ask.
    if (m_fallback) m_fallback->RunFrame(GetWorld().Time().unscaledDeltaTime);
    if (m_wait == RewardWait::None) return;
    // An emptied slot is the sign that the handler has been served; without this check the watch
    // would go on to give up a settled request.
    if (!AdsCallBackHandle) {
        m_wait = RewardWait::None;  // the caller has its answer
        return;
    }
    // While the video is on screen the service owns the screen and its end will answer.
    if (m_wait == RewardWait::OnScreen) return;
    // Unscaled time keeps the watch running even when game time is slowed or stopped.
    m_waitSeconds += GetWorld().Time().unscaledDeltaTime;
    if (m_waitSeconds >= REWARD_GIVE_UP_TIME) GiveUp();
}

void AdSdkManager::GiveUp() {
    // Read before m_wait is cleared below, since it decides which call the error is reported for.
    const bool loading = m_wait == RewardWait::Loading;
    // The request is marked and the wait ended before the handler runs, because the handler may
    // start a new request whose state must not be overwritten afterwards.
    m_abandoned.insert(m_lastRequest);
    m_wait = RewardWait::None;
    ShowDebugError("rewardVideoAd no answer, given up");
    // Emit, not EmitFor: the request is already in m_abandoned, so EmitFor would swallow this very
    // answer.
    Emit(loading ? "RewardLoad" : "RewardAds", "Error");
}

void AdSdkManager::AddToDump(nlohmann::json& section) {
    section["waiting"] = WaitName(m_wait);
    section["listener"] = static_cast<bool>(AdsCallBackHandle);
    section["splashAd"] = static_cast<bool>(splashAd);
    section["rewardAd"] = static_cast<bool>(rewardAd);
    section["fullScreenVideoAd"] = static_cast<bool>(fullScreenVideoAd);
    section["debugMessage"] = debugText ? debugText->text : "";
    section["splashShows"] = m_shows;
    nlohmann::json network = nlohmann::json::object();
    Service().AddToDump(network);
    section["network"] = network;
}

// ---- splash listeners ----

void AdSdkManager::SplashAdListener::OnError(int code, const std::string& message) {
    ShowDebug("splash load OnError:" + std::to_string(code) + ":" + message);
    if (AdSdkManager* self = Instance(); self && self->splashAd) self->splashAd.reset();
}

void AdSdkManager::SplashAdListener::OnSplashAdLoad(std::shared_ptr<SplashAd> ad) {
    AdSdkManager* self = Instance();
    if (self) self->splashAd = ad;
    ShowDebug("splash load OnSuccess:");
    // The listeners are attached before the ad is shown, so that its first events are not missed.
    ad->SetSplashInteractionListener(std::make_shared<SplashAdInteractionListener>(activity, splashAdManager));
    if (ad->GetInteractionType() == INTERACTION_TYPE_DOWNLOAD) {
        ShowDebug("splash is download type ");
        ad->SetDownloadListener(std::make_shared<AdSdkManager::AppDownloadListener>());
    }
    // Both Java references are needed to show the ad. m_shows goes up before the call, so it
    // counts attempts, including one that ends in an exception.
    if (splashAdManager && activity) {
        if (self) ++self->m_shows;
        CallJavaMethod(splashAdManager, SHOW_SPLASH_METHOD, SHOW_SPLASH_SIG, {activity, ad->GetAndroidObject()});
    }
}

void AdSdkManager::SplashAdListener::OnTimeout() { ShowDebug("splash OnTimeout "); }

// Takes the splash off the screen through the Java-side manager, using the same two references it
// was shown with. If either is empty or the bridge is gone, only the debug line remains.
void AdSdkManager::SplashAdListener::SplashAdInteractionListener::DestorySplash() {
    ShowDebug("Destory Splash ");
    if (!splashAdManager || !activity) return;
    AdSdkManager* self = Instance();
    if (PlatformBridge* bridge = self ? self->Bridge() : nullptr) bridge->Call(splashAdManager, DESTROY_SPLASH_METHOD, {activity});
}

void AdSdkManager::SplashAdListener::SplashAdInteractionListener::OnAdClicked(int type) {
    ShowDebug("splash Ad OnAdClicked type " + std::to_string(type));
    // A download-type splash stays while its download runs.
    if (type != INTERACTION_TYPE_DOWNLOAD) DestorySplash();
}

void AdSdkManager::SplashAdListener::SplashAdInteractionListener::OnAdShow(int) { ShowDebug("splash Ad OnAdShow"); }

// Skipping, running out of time and closing all end the splash the same way.
void AdSdkManager::SplashAdListener::SplashAdInteractionListener::OnAdSkip() {
    ShowDebug("splash Ad OnAdSkip");
    DestorySplash();
}

void AdSdkManager::SplashAdListener::SplashAdInteractionListener::OnAdTimeOver() {
    ShowDebug("splash Ad OnAdTimeOver");
    DestorySplash();
}

void AdSdkManager::SplashAdListener::SplashAdInteractionListener::OnAdClose() {
    ShowDebug("splash Ad OnAdClose");
    DestorySplash();
}

// ---- download progress ----

void AdSdkManager::AppDownloadListener::OnIdle() {}
void AdSdkManager::AppDownloadListener::OnDownloadActive(int64_t, int64_t, const std::string&, const std::string&) {
    ShowDebug("下载中，点击下载区域暂停");
}
void AdSdkManager::AppDownloadListener::OnDownloadPaused(int64_t, int64_t, const std::string&, const std::string&) {
    ShowDebug("下载暂停，点击下载区域继续");
}
// Reported through ShowDebugError, so a failed download changes the on-screen text but leaves no
// log line.
void AdSdkManager::AppDownloadListener::OnDownloadFailed(int64_t, int64_t, const std::string&, const std::string&) {
    ShowDebugError("下载失败，点击下载区域重新下载");
}
void AdSdkManager::AppDownloadListener::OnDownloadFinished(int64_t, const std::string&, const std::string&) {
    ShowDebug("下载完成");
}
void AdSdkManager::AppDownloadListener::OnInstalled(const std::string&, const std::string&) {
    ShowDebug("安装完成，点击下载区域打开");
}
