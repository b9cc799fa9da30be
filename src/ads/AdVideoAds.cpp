// The ad manager's rewarded and full-screen videos: loads, shows and the listeners that report results.
#include "ads/AdSdkManager.h"

using namespace mp;

namespace {
const char* TrueFalse(bool b) { return b ? "True" : "False"; }

// A missing key prints as empty; the load still goes on.
std::string Extra(const std::map<std::string, std::string>& info, const char* key) {
    auto it = info.find(key);
    return it == info.end() ? "" : it->second;
}

// Builds one log line from the ad's two extra values. With neither key present it reads "<what>
// info:  expireTimestamp=,materialMetaIsFromPreload=", so a gap in the log means the service sent
// no value.
std::string LoadInfo(const char* what, const std::map<std::string, std::string>& info) {
    return std::string(what) + " info:  expireTimestamp=" + Extra(info, kAdExpireTimestamp) +
           ",materialMetaIsFromPreload=" + Extra(info, kAdMaterialFromPreload);
}
} // namespace

// Drops the cached ad, opens a new numbered request and hands the number to the load listener. The
// ad's own event listeners get the same number in OnRewardVideoAdLoad, so every later event can be
// matched to the load that caused it.
void AdSdkManager::LoadExpressRewardAd() {
    if (rewardAd) rewardAd.reset();
    const AdSlot slot = AdSlot::Builder()
                            .SetCodeId(rewardId_Android)
                            .SetSupportDeepLink(true)
                            .SetImageAcceptedSize(1080, 1920)
                            .SetUserID("user123")
                            .SetMediaExtra("media_extra")
                            .SetOrientation(1)
                            .SetDownloadType(showDownloadConfirmDialog ? 1 : 0)
                            .Build();
    // The number and the Loading state have to be in place before the load call. Should the
    // service answer from inside that call, setting Loading afterwards would overwrite the state
    // the answer had just left. Numbers start at 1.
    const int request = ++m_lastRequest;
    m_wait = RewardWait::Loading;
    m_waitSeconds = 0;
    AdNativeLoader().LoadRewardVideoAd(slot, std::make_shared<RewardVideoAdListener>(request));
}

// Works only after OnRewardVideoAdLoad has filled the cache. With nothing cached it just logs an
// error: the result listener hears nothing and the wait state stays as it was.
void AdSdkManager::ShowExpressRewardAd() {
    if (rewardAd) rewardAd->ShowRewardVideoAd();
    else ShowDebugError("请先加载广告");
}

// Unlike the rewarded load, this takes no request number, leaves the give-up watch alone and keeps
// an ad cached earlier until OnFullScreenVideoAdLoad replaces it.
void AdSdkManager::LoadExpressFullScreenVideoAd() {
    const AdSlot slot = AdSlot::Builder()
                            .SetCodeId(fullScreenId_Android)
                            .SetSupportDeepLink(true)
                            .SetImageAcceptedSize(1080, 1920)
                            .SetOrientation(1)
                            .SetDownloadType(showDownloadConfirmDialog ? 1 : 0)
                            .Build();
    AdNativeLoader().LoadFullScreenVideoAd(slot, std::make_shared<FullScreenVideoAdListener>());
}

void AdSdkManager::ShowExpressFullScreenVideoAd() {
    if (fullScreenVideoAd) fullScreenVideoAd->ShowFullScreenVideoAd();
    else ShowDebugError("请先加载广告");
}

// ---- rewarded load ----

void AdSdkManager::RewardVideoAdListener::OnError(int, const std::string& message) {
    // The state moves to None before the result listener runs, so a handler that starts a new load
    // at once has its Loading state set last. The service's message goes to the log only; the
    // listener gets the fixed word "Error".
    Heard(m_request, RewardWait::None);
    EmitFor(m_request, "RewardLoad", "Error");
    ShowDebugError("OnRewardError: " + message);
}

void AdSdkManager::RewardVideoAdListener::OnRewardVideoAdLoad(std::shared_ptr<RewardVideoAd> ad) {
    ShowDebug(LoadInfo("OnRewardVideoAdLoad", ad->GetMediaExtraInfo()));
    ShowDebug("OnRewardVideoAdLoad");
    // The listeners go on before the ad is cached and "Loaded" is sent. The handler may show the
    // ad immediately, and events of an ad without listeners would reach nobody.
    ad->SetRewardAdInteractionListener(std::make_shared<RewardAdInteractionListener>(m_request));
    ad->SetRewardPlayAgainInteractionListener(std::make_shared<RewardAgainAdInteractionListener>(m_request));
    ad->SetDownloadListener(std::make_shared<AdSdkManager::AppDownloadListener>());
    // If the manager is already gone the ad is not kept, and this reference to it ends with the
    // call.
    if (AdSdkManager* self = Instance()) self->rewardAd = ad;
    // Showing starts here, with the ad loaded but no video up yet. OnScreen comes later, from
    // OnAdShow.
    Heard(m_request, RewardWait::Showing);
    // Cached first, so the handler may show it from inside this call.
    EmitFor(m_request, "RewardLoad", "Loaded");
}

// Left empty: the rewarded cache is filled by OnRewardVideoAdLoad alone, so an ad arriving here is
// neither kept nor announced.
void AdSdkManager::RewardVideoAdListener::OnExpressRewardVideoAdLoad(std::shared_ptr<RewardVideoAd>) {}
// Only logged. "Loaded" is sent by OnRewardVideoAdLoad and does not wait for this event.
void AdSdkManager::RewardVideoAdListener::OnRewardVideoCached() { ShowDebug("OnRewardVideoCached"); }
void AdSdkManager::RewardVideoAdListener::OnRewardVideoCached(std::shared_ptr<RewardVideoAd>) {
    ShowDebug("OnRewardVideoCached RewardVideoAd ad");
}

// ---- rewarded video events ----

void AdSdkManager::RewardAdInteractionListener::OnAdShow() {
    // OnScreen lasts until the next close, skip, complete, error or verify event, each of which
    // sets the state back to Showing. A bar click does not move it.
    Heard(m_request, RewardWait::OnScreen);
    ShowDebug("rewardVideoAd show");
}
void AdSdkManager::RewardAdInteractionListener::OnAdVideoBarClick() { ShowDebug("rewardVideoAd bar click"); }
void AdSdkManager::RewardAdInteractionListener::OnAdClose() {
    Heard(m_request, RewardWait::Showing);
    // OnVideoComplete and OnRewardVerify send the same pair, so a handler may hear "Complete" more
    // than once for one request.
    EmitFor(m_request, "RewardAds", "Complete");
    ShowDebug("rewardVideoAd close");
    // A closed ad is not kept for a second show; ShowExpressRewardAd then needs a new load first.
    // The manager is looked up again because it may be gone by the time the ad closes.
    if (AdSdkManager* self = Instance(); self && self->rewardAd) self->rewardAd.reset();
}
void AdSdkManager::RewardAdInteractionListener::OnVideoSkip() {
    Heard(m_request, RewardWait::Showing);
    EmitFor(m_request, "RewardAds", "Skip");
    ShowDebug("rewardVideoAd skip");
}
void AdSdkManager::RewardAdInteractionListener::OnVideoComplete() {
    Heard(m_request, RewardWait::Showing);
    EmitFor(m_request, "RewardAds", "Complete");
    ShowDebug("rewardVideoAd complete");
}
void AdSdkManager::RewardAdInteractionListener::OnVideoError() {
    // Nothing reaches the caller; the give-up watch answers if the ad never closes.
    Heard(m_request, RewardWait::Showing);
    ShowDebugError("rewardVideoAd error");
}
void AdSdkManager::RewardAdInteractionListener::OnRewardVerify(bool rewardVerify, int rewardAmount, const std::string& rewardName) {
    Heard(m_request, RewardWait::Showing);
    EmitFor(m_request, "RewardAds", "Complete");
    ShowDebug(std::string("rewardVideoAd verify:") + TrueFalse(rewardVerify) + " amount:" + std::to_string(rewardAmount) +
              " name:" + rewardName);
}

// ---- play-again video events ----

void AdSdkManager::RewardAgainAdInteractionListener::OnAdShow() {
    // The replay carries the number of the request that loaded the ad, so its events move the same
    // watch as the first video's.
    Heard(m_request, RewardWait::OnScreen);
    ShowDebug("again rewardVideoAd show");
}
void AdSdkManager::RewardAgainAdInteractionListener::OnAdVideoBarClick() { ShowDebug("again rewardVideoAd bar click"); }
// Unlike the close of the first video, this leaves rewardAd in the cache.
void AdSdkManager::RewardAgainAdInteractionListener::OnAdClose() {
    Heard(m_request, RewardWait::Showing);
    EmitFor(m_request, "RewardAds", "Complete");
}
void AdSdkManager::RewardAgainAdInteractionListener::OnVideoSkip() {
    Heard(m_request, RewardWait::Showing);
    EmitFor(m_request, "RewardAds", "Skip");
    ShowDebug("again rewardVideoAd skip");
}
void AdSdkManager::RewardAgainAdInteractionListener::OnVideoComplete() {
    Heard(m_request, RewardWait::Showing);
    EmitFor(m_request, "RewardAds", "Complete");
    ShowDebug("again rewardVideoAd complete");
}
void AdSdkManager::RewardAgainAdInteractionListener::OnVideoError() {
    Heard(m_request, RewardWait::Showing);
    // Here the error does reach the result listener, while an error of the first video is only
    // logged.
    EmitFor(m_request, "RewardAds", "Error");
    ShowDebugError("again rewardVideoAd error");
}
void AdSdkManager::RewardAgainAdInteractionListener::OnRewardVerify(bool rewardVerify, int rewardAmount,
                                                                    const std::string& rewardName) {
    Heard(m_request, RewardWait::Showing);
    EmitFor(m_request, "RewardAds", "Complete");
    ShowDebug(std::string("again rewardVideoAd verify:") + TrueFalse(rewardVerify) + " amount:" + std::to_string(rewardAmount) +
              " name:" + rewardName);
}

// ---- full-screen video: load and events ----

void AdSdkManager::FullScreenVideoAdListener::OnError(int, const std::string& message) {
    // A failed full-screen load ends in the log; the result listener is not told.
    ShowDebugError("OnFullScreenError: " + message);
}
void AdSdkManager::FullScreenVideoAdListener::OnFullScreenVideoAdLoad(std::shared_ptr<FullScreenVideoAd> ad) {
    ShowDebug(LoadInfo("OnFullScreenAdLoad", ad->GetMediaExtraInfo()));
    ShowDebug("OnFullScreenAdLoad");
    // Both listeners are set before the ad is cached, so an ad taken from the cache can already
    // report its events.
    ad->SetFullScreenVideoAdInteractionListener(std::make_shared<FullScreenAdInteractionListener>());
    ad->SetDownloadListener(std::make_shared<AdSdkManager::AppDownloadListener>());
    // Replaces an ad cached by an earlier load. No "Loaded" follows, so callers learn of the ad
    // only through the cache.
    if (AdSdkManager* self = Instance()) self->fullScreenVideoAd = ad;
}
void AdSdkManager::FullScreenVideoAdListener::OnExpressFullScreenVideoAdLoad(std::shared_ptr<FullScreenVideoAd>) {}
void AdSdkManager::FullScreenVideoAdListener::OnFullScreenVideoCached() { ShowDebug("OnFullScreenVideoCached"); }
void AdSdkManager::FullScreenVideoAdListener::OnFullScreenVideoCached(std::shared_ptr<FullScreenVideoAd>) {
    ShowDebug("OnFullScreenVideoCached FullScreenVideoAd ad");
}

void AdSdkManager::FullScreenAdInteractionListener::OnAdShow() { ShowDebug("fullScreenVideoAd show"); }
void AdSdkManager::FullScreenAdInteractionListener::OnAdVideoBarClick() { ShowDebug("fullScreenVideoAd bar click"); }
void AdSdkManager::FullScreenAdInteractionListener::OnAdClose() {
    // Full-screen results use the same "RewardAds" name as rewarded ones, so the name alone does
    // not tell a handler which kind of video ended. They go through Emit because there is no
    // request number to check.
    Emit("RewardAds", "Complete");
    ShowDebug("fullScreenVideoAd close");
    // The ad serves one showing: after the close the cache is empty until the next full-screen
    // load.
    if (AdSdkManager* self = Instance(); self && self->fullScreenVideoAd) self->fullScreenVideoAd.reset();
}
void AdSdkManager::FullScreenAdInteractionListener::OnVideoComplete() {
    // OnAdClose sends the same pair, so a video watched to its end and then closed can report
    // "Complete" twice.
    Emit("RewardAds", "Complete");
    ShowDebug("fullScreenVideoAd complete");
}
void AdSdkManager::FullScreenAdInteractionListener::OnVideoError() {
    Emit("RewardAds", "Error");
    ShowDebug("fullScreenVideoAd OnVideoError");
}
void AdSdkManager::FullScreenAdInteractionListener::OnSkippedVideo() {
    Emit("RewardAds", "Skip");
    ShowDebug("fullScreenVideoAd OnSkippedVideo");
}
