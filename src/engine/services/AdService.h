// The advertising service: start-up, the ad loader, slot descriptions, loaded splash and video ads with
// their listeners, and the bridge queue that brings every callback to the main thread in the frame update.
#pragma once
#include "engine/services/PlatformBridge.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace mp {

// What the service is started with.
struct AdConfig {
    bool canUseWifiState = false;
    std::string macAddress;
    std::string appName;
    std::string appId;
};
// Start-up done: success flag and the service's message.
using AdInitCallback = std::function<void(bool success, const std::string& message)>;

// One ad request's description, made with AdSlot::Builder.
struct AdSlot {
    std::string codeId;
    int imageWidth = 0, imageHeight = 0;
    int splashButtonType = 1;  // 1 the whole splash is clickable, 2 only a download bar
    int downloadType = 0;      // 1 confirm before an advertised app downloads, 0 no confirmation
    bool supportDeepLink = false;
    std::string userId;
    std::string mediaExtra;
    int orientation = 0;       // 0 vertical, 1 horizontal

    class Builder;
};

class AdSlot::Builder {
public:
    Builder& SetCodeId(std::string id) { m_slot.codeId = std::move(id); return *this; }
    Builder& SetImageAcceptedSize(int width, int height) { m_slot.imageWidth = width; m_slot.imageHeight = height; return *this; }
    Builder& SetSplashButtonType(int type) { m_slot.splashButtonType = type; return *this; }
    Builder& SetDownloadType(int type) { m_slot.downloadType = type; return *this; }
    Builder& SetSupportDeepLink(bool on) { m_slot.supportDeepLink = on; return *this; }
    Builder& SetUserID(std::string id) { m_slot.userId = std::move(id); return *this; }
    Builder& SetMediaExtra(std::string extra) { m_slot.mediaExtra = std::move(extra); return *this; }
    Builder& SetOrientation(int orientation) { m_slot.orientation = orientation; return *this; }
    AdSlot Build() const { return m_slot; }

private:
    AdSlot m_slot;
};

// Progress of an advertised app's download.
class AppDownloadListener {
public:
    virtual ~AppDownloadListener() = default;
    virtual void OnIdle() = 0;
    virtual void OnDownloadActive(int64_t totalBytes, int64_t currBytes, const std::string& fileName, const std::string& appName) = 0;
    virtual void OnDownloadPaused(int64_t totalBytes, int64_t currBytes, const std::string& fileName, const std::string& appName) = 0;
    virtual void OnDownloadFailed(int64_t totalBytes, int64_t currBytes, const std::string& fileName, const std::string& appName) = 0;
    virtual void OnDownloadFinished(int64_t totalBytes, const std::string& fileName, const std::string& appName) = 0;
    virtual void OnInstalled(const std::string& fileName, const std::string& appName) = 0;
};

// Events of a shown splash.
class SplashAdInteractionListener {
public:
    virtual ~SplashAdInteractionListener() = default;
    virtual void OnAdClicked(int type) = 0;
    virtual void OnAdShow(int type) = 0;
    virtual void OnAdSkip() = 0;
    virtual void OnAdTimeOver() = 0;
    virtual void OnAdClose() = 0;
};

class SplashAd {
public:
    static constexpr int kInteractionDownload = 4;
    virtual ~SplashAd() = default;
    virtual void SetSplashInteractionListener(std::shared_ptr<SplashAdInteractionListener> listener) = 0;
    virtual int GetInteractionType() const = 0;
    virtual void SetDownloadListener(std::shared_ptr<AppDownloadListener> listener) = 0;
    // The ad's Android-side object, handed to the splash manager to be shown.
    virtual JavaRef GetAndroidObject() const = 0;
};

class SplashAdLoadListener {
public:
    virtual ~SplashAdLoadListener() = default;
    virtual void OnError(int code, const std::string& message) = 0;
    virtual void OnSplashAdLoad(std::shared_ptr<SplashAd> ad) = 0;
    virtual void OnTimeout() = 0;
};

// Events of a shown rewarded video, and of the play-again video it may offer.
class RewardAdInteractionListener {
public:
    virtual ~RewardAdInteractionListener() = default;
    virtual void OnAdShow() = 0;
    virtual void OnAdVideoBarClick() = 0;
    virtual void OnAdClose() = 0;
    virtual void OnVideoSkip() = 0;
    virtual void OnVideoComplete() = 0;
    virtual void OnVideoError() = 0;
    virtual void OnRewardVerify(bool rewardVerify, int rewardAmount, const std::string& rewardName) = 0;
};

// The service's Android-side splash manager: a static factory, a show taking the context and the splash
// ad's Android-side object, and a destroy of the splash view taking the activity.
namespace splash_manager {
inline constexpr const char* kClass = "com/munchpunch/ads/SplashAdManager";
inline constexpr const char* kFactory = "get";
inline constexpr const char* kFactorySignature = "()Lcom/munchpunch/ads/SplashAdManager;";
inline constexpr const char* kShow = "showSplashAd";
inline constexpr const char* kShowSignature = "(Landroid/content/Context;Ljava/lang/Object;)V";
inline constexpr const char* kDestroy = "destroySplashView";
} // namespace splash_manager

// Keys a loaded video ad's extra-info map is expected to hold.
inline constexpr const char* kAdExpireTimestamp = "expireTimestamp";
inline constexpr const char* kAdMaterialFromPreload = "materialMetaIsFromPreload";

class RewardVideoAd {
public:
    virtual ~RewardVideoAd() = default;
    virtual void SetRewardAdInteractionListener(std::shared_ptr<RewardAdInteractionListener> listener) = 0;
    virtual void SetRewardPlayAgainInteractionListener(std::shared_ptr<RewardAdInteractionListener> listener) = 0;
    virtual void SetDownloadListener(std::shared_ptr<AppDownloadListener> listener) = 0;
    virtual std::map<std::string, std::string> GetMediaExtraInfo() const = 0;
    virtual void ShowRewardVideoAd() = 0;
};

class RewardVideoAdLoadListener {
public:
    virtual ~RewardVideoAdLoadListener() = default;
    virtual void OnError(int code, const std::string& message) = 0;
    virtual void OnRewardVideoAdLoad(std::shared_ptr<RewardVideoAd> ad) = 0;
    virtual void OnExpressRewardVideoAdLoad(std::shared_ptr<RewardVideoAd> ad) = 0;
    virtual void OnRewardVideoCached() = 0;
    virtual void OnRewardVideoCached(std::shared_ptr<RewardVideoAd> ad) = 0;
};

class FullScreenAdInteractionListener {
public:
    virtual ~FullScreenAdInteractionListener() = default;
    virtual void OnAdShow() = 0;
    virtual void OnAdVideoBarClick() = 0;
    virtual void OnAdClose() = 0;
    virtual void OnVideoComplete() = 0;
    virtual void OnVideoError() = 0;
    virtual void OnSkippedVideo() = 0;
};

class FullScreenVideoAd {
public:
    virtual ~FullScreenVideoAd() = default;
    virtual void SetFullScreenVideoAdInteractionListener(std::shared_ptr<FullScreenAdInteractionListener> listener) = 0;
    virtual void SetDownloadListener(std::shared_ptr<AppDownloadListener> listener) = 0;
    virtual std::map<std::string, std::string> GetMediaExtraInfo() const = 0;
    virtual void ShowFullScreenVideoAd() = 0;
};

class FullScreenVideoAdLoadListener {
public:
    virtual ~FullScreenVideoAdLoadListener() = default;
    virtual void OnError(int code, const std::string& message) = 0;
    virtual void OnFullScreenVideoAdLoad(std::shared_ptr<FullScreenVideoAd> ad) = 0;
    virtual void OnExpressFullScreenVideoAdLoad(std::shared_ptr<FullScreenVideoAd> ad) = 0;
    virtual void OnFullScreenVideoCached() = 0;
    virtual void OnFullScreenVideoCached(std::shared_ptr<FullScreenVideoAd> ad) = 0;
};

// The ad loader. Results come later, through the listener, on the main thread.
class AdNative {
public:
    virtual ~AdNative() = default;
    virtual void LoadSplashAd(const AdSlot& slot, std::shared_ptr<SplashAdLoadListener> listener, int timeoutMs) = 0;
    virtual void LoadRewardVideoAd(const AdSlot& slot, std::shared_ptr<RewardVideoAdLoadListener> listener) = 0;
    virtual void LoadFullScreenVideoAd(const AdSlot& slot, std::shared_ptr<FullScreenVideoAdLoadListener> listener) = 0;
};

class AdService {
public:
    virtual ~AdService() = default;
    // Starts the service; `done` comes through the queue.
    virtual void Init(const AdConfig& config, AdInitCallback done) = 0;
    // The ad-loader factory.
    virtual std::shared_ptr<AdNative> CreateAdNative() = 0;
    // Asks the player for the permissions the service needs, where they are missing.
    virtual void RequestPermissionIfNecessary() = 0;
    // The service's own state for the dump lines (what is on screen); nothing by default.
    virtual void AddToDump(nlohmann::json& /*section*/) const {}

    // The bridge: a callback from any thread waits here until the main thread's frame update runs it.
    void Post(std::function<void()> callback);
    // Main thread, once per frame update: the service's own frame work, then the callbacks queued until
    // now, in order (those they queue wait for the next frame). One that throws is logged and the rest run.
    void RunFrame(float realDeltaTime);
    // Callbacks waiting to run.
    size_t Pending() const;

protected:
    // The service's own work of a frame (timers of a simulated network); main thread.
    virtual void Advance(float /*realDeltaTime*/) {}

private:
    mutable std::mutex m_mutex;
    std::vector<std::function<void()>> m_queue;
};

// A service for builds without advertising: start-up fails and every load answers with an error, each
// through the queue.
std::unique_ptr<AdService> MakeUnavailableAdService();

} // namespace mp
