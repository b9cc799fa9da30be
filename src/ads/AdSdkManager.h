// The ad manager: starts the advertising service, shows the splash from the second launch on, loads and
// shows rewarded and full-screen videos, and reports their results through one listener slot.
#pragma once
#include "engine/services/AdService.h"
#include "engine/ui/Text.h"
#include "game/SingletonComponent.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

class AdSdkManager : public mp::SingletonComponent<AdSdkManager> {
    MP_COMPONENT(AdSdkManager)
public:
    // The result listener: call name ("RewardLoad", "RewardAds") and message ("Loaded", "Complete"...).
    using callback = std::function<void(const std::string& ctype, const std::string& message)>;

    static constexpr int SPLASH_TIME_OUT = 3000;  // milliseconds
    // A caller waiting for a rewarded video hears "Error" after this long without an answer.
    static constexpr float REWARD_GIVE_UP_TIME = 15.0f;  // real seconds
    // The advertising service's Android-side splash manager.
    static inline const std::string SPLASH_MANAGER_CLASS = mp::splash_manager::kClass;
    static inline const std::string SPLASH_MANAGER_FACTORY = mp::splash_manager::kFactory;
    static inline const std::string SPLASH_MANAGER_FACTORY_SIG = mp::splash_manager::kFactorySignature;
    static inline const std::string SHOW_SPLASH_METHOD = mp::splash_manager::kShow;
    static inline const std::string SHOW_SPLASH_SIG = mp::splash_manager::kShowSignature;
    static inline const std::string DESTROY_SPLASH_METHOD = mp::splash_manager::kDestroy;

    bool debug = true;
    mp::Ref<mp::Text> debugText;
    std::string appId;
    std::string appName;
    std::string splashId_Android;
    std::string rewardId_Android;
    std::string fullScreenId_Android;
    bool splashClickByDownloadBar = false;
    bool showDownloadConfirmDialog = false;
    callback AdsCallBackHandle;
    std::shared_ptr<mp::AdNative> adNative;
    std::shared_ptr<mp::SplashAd> splashAd;
    std::shared_ptr<mp::RewardVideoAd> rewardAd;
    std::shared_ptr<mp::FullScreenVideoAd> fullScreenVideoAd;
    mp::JavaRef activity;
    mp::JavaRef mSplashAdManager;

    template <class V>
    void Fields(V& v) {
        v("debug", debug);
        v("debugText", debugText);
        v("appId", appId);
        v("appName", appName);
        v("splashId_Android", splashId_Android);
        v("rewardId_Android", rewardId_Android);
        v("fullScreenId_Android", fullScreenId_Android);
        v("splashClickByDownloadBar", splashClickByDownloadBar);
        v("showDownloadConfirmDialog", showDownloadConfirmDialog);
    }
    static void Methods(mp::MethodTable& m);

    // ---- listeners handed to the service; each reaches the manager through its instance ----

    class AppDownloadListener : public mp::AppDownloadListener {
    public:
        void OnIdle() override;
        void OnDownloadActive(int64_t totalBytes, int64_t currBytes, const std::string& fileName, const std::string& appName) override;
        void OnDownloadPaused(int64_t totalBytes, int64_t currBytes, const std::string& fileName, const std::string& appName) override;
        void OnDownloadFailed(int64_t totalBytes, int64_t currBytes, const std::string& fileName, const std::string& appName) override;
        void OnDownloadFinished(int64_t totalBytes, const std::string& fileName, const std::string& appName) override;
        void OnInstalled(const std::string& fileName, const std::string& appName) override;
    };

    class SplashAdListener : public mp::SplashAdLoadListener {
    public:
        static constexpr int INTERACTION_TYPE_DOWNLOAD = 4;
        SplashAdListener(mp::JavaRef activity, mp::JavaRef splashAdManager)
            : activity(std::move(activity)), splashAdManager(std::move(splashAdManager)) {}
        mp::JavaRef activity;
        mp::JavaRef splashAdManager;

        void OnError(int code, const std::string& message) override;
        void OnSplashAdLoad(std::shared_ptr<mp::SplashAd> ad) override;
        void OnTimeout() override;

        class SplashAdInteractionListener : public mp::SplashAdInteractionListener {
        public:
            SplashAdInteractionListener(mp::JavaRef activity, mp::JavaRef splashAdManager)
                : activity(std::move(activity)), splashAdManager(std::move(splashAdManager)) {}
            mp::JavaRef activity;
            mp::JavaRef splashAdManager;

            void DestorySplash();
            void OnAdClicked(int type) override;
            void OnAdShow(int type) override;
            void OnAdSkip() override;
            void OnAdTimeOver() override;
            void OnAdClose() override;
        };
    };

    // The rewarded listeners carry the number of the request they serve, so that a request the caller
    // gave up on cannot answer a later one.
    class RewardVideoAdListener : public mp::RewardVideoAdLoadListener {
    public:
        explicit RewardVideoAdListener(int request) : m_request(request) {}
        void OnError(int code, const std::string& message) override;
        void OnRewardVideoAdLoad(std::shared_ptr<mp::RewardVideoAd> ad) override;
        void OnExpressRewardVideoAdLoad(std::shared_ptr<mp::RewardVideoAd> ad) override;
        void OnRewardVideoCached() override;
        void OnRewardVideoCached(std::shared_ptr<mp::RewardVideoAd> ad) override;

    private:
        int m_request;
    };

    class RewardAdInteractionListener : public mp::RewardAdInteractionListener {
    public:
        explicit RewardAdInteractionListener(int request) : m_request(request) {}
        void OnAdShow() override;
        void OnAdVideoBarClick() override;
        void OnAdClose() override;
        void OnVideoSkip() override;
        void OnVideoComplete() override;
        void OnVideoError() override;
        void OnRewardVerify(bool rewardVerify, int rewardAmount, const std::string& rewardName) override;

    private:
        int m_request;
    };

    class RewardAgainAdInteractionListener : public mp::RewardAdInteractionListener {
    public:
        explicit RewardAgainAdInteractionListener(int request) : m_request(request) {}
        void OnAdShow() override;
        void OnAdVideoBarClick() override;
        void OnAdClose() override;
        void OnVideoSkip() override;
        void OnVideoComplete() override;
        void OnVideoError() override;
        void OnRewardVerify(bool rewardVerify, int rewardAmount, const std::string& rewardName) override;

    private:
        int m_request;
    };

    class FullScreenVideoAdListener : public mp::FullScreenVideoAdLoadListener {
    public:
        void OnError(int code, const std::string& message) override;
        void OnFullScreenVideoAdLoad(std::shared_ptr<mp::FullScreenVideoAd> ad) override;
        void OnExpressFullScreenVideoAdLoad(std::shared_ptr<mp::FullScreenVideoAd> ad) override;
        void OnFullScreenVideoCached() override;
        void OnFullScreenVideoCached(std::shared_ptr<mp::FullScreenVideoAd> ad) override;
    };

    class FullScreenAdInteractionListener : public mp::FullScreenAdInteractionListener {
    public:
        void OnAdShow() override;
        void OnAdVideoBarClick() override;
        void OnAdClose() override;
        void OnVideoComplete() override;
        void OnVideoError() override;
        void OnSkippedVideo() override;
    };

    // ---- operations ----

    void OnStart() override;
    void Update() override;
    void AddToDump(nlohmann::json& section) override;

    // Applies the splash rule and counts the launch.
    void ShowSplashAd();
    // Loads a splash and shows it once it has loaded.
    void LoadSplashAd();
    static void ShowDebug(const std::string& message);
    static void ShowDebugError(const std::string& message);
    // Forgets the cached splash, rewarded and full-screen ads.
    void DisposeAds();
    mp::JavaRef GetActivity();
    mp::JavaRef GetSplashAdManager();

    // Requests a rewarded video; "RewardLoad" with "Loaded" or "Error" follows.
    void LoadExpressRewardAd();
    // Shows the cached rewarded video.
    void ShowExpressRewardAd();
    // Requests a full-screen video; no load result is reported.
    void LoadExpressFullScreenVideoAd();
    // Shows the cached full-screen video.
    void ShowExpressFullScreenVideoAd();

    // The service in use: the world's, else one that answers every request with a failure.
    mp::AdService& Service();
    mp::PlatformBridge* Bridge();

    // Where the waiting caller of a rewarded video stands (for the give-up rule and the dump).
    enum class RewardWait { None, Loading, Showing, OnScreen };
    RewardWait rewardWait() const { return m_wait; }

private:
    static void callbackmethod(bool success, const std::string& message);
    static void CallJavaMethod(const mp::JavaRef& javaObject, const std::string& methodName, const std::string& signature,
                               const std::vector<mp::JavaArg>& obs);
    // The ad loader: made on first use; the permission request runs on every access.
    mp::AdNative& AdNativeLoader();
    // Emission rule: the listener of the singleton, if one is set, hears the pair.
    static void Emit(const std::string& ctype, const std::string& message);
    // The same for events of a rewarded request: nothing reaches anyone from a request given up on.
    static void EmitFor(int request, const std::string& ctype, const std::string& message);
    // Events of a rewarded request move the give-up watch.
    static void Heard(int request, RewardWait next);
    void GiveUp();

    std::unique_ptr<mp::AdService> m_fallback;
    int m_lastRequest = 0;
    std::set<int> m_abandoned;
    RewardWait m_wait = RewardWait::None;
    float m_waitSeconds = 0;
    int m_shows = 0;  // splash shows asked of the splash manager
};
