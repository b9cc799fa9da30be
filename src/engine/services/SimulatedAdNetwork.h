// The ad network of the desktop and headless builds: start-up, loads with latency and fill set by a mode,
// a full-screen placeholder video (countdown, skip, close, end card) and a splash with its skip button,
// drawn over the game by the engine's interface, and events in the order a phone network sends them.
#pragma once
#include "engine/core/Random.h"
#include "engine/scene/Object.h"
#include "engine/services/AdService.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mp {

class World;
class SceneObject;
class SimulatedBridge;
class Text;
class Image;
class Button;

// fill: every ad loads and plays to the end; nofill: nothing loads; skip: the viewer skips each video
// and splash as soon as it may; fail: loads fail on splashes and videos stop with a playback error (the
// view then goes without a close); slow: loads take longer than any caller waits; random: each request
// draws its outcome, latency and event order.
enum class AdMode { Fill, NoFill, Skip, Fail, Slow, Random };
// An --ads word; empty is fill. None for an unknown word.
std::optional<AdMode> ParseAdMode(std::string_view word);

// Seconds of real time.
struct SimulatedAdTimes {
    float init = 0.3f;
    float load = 0.8f;
    float slowLoad = 20.0f;
    float video = 10.0f;
    float skipAfter = 5.0f;
    float failAfter = 2.0f;
    float endCard = 3.0f;    // the viewer closes the end card by itself after this long
    float splash = 5.0f;
    float splashSkipAfter = 1.5f;  // when the skip mode's viewer skips a splash
};

class SimulatedAdNetwork : public AdService {
public:
    // Names of the overlay and of its controls (a script presses them by name).
    static constexpr const char* kOverlay = "AdOverlay";
    static constexpr const char* kSkipButton = "adSkipBtn";
    static constexpr const char* kCloseButton = "adCloseBtn";
    static constexpr const char* kInstallButton = "adInstallBtn";
    static constexpr const char* kSplashOverlay = "SplashOverlay";
    static constexpr const char* kSplashSkipButton = "splashSkipBtn";
    static constexpr const char* kSplashBody = "splashAd";

    SimulatedAdNetwork(World& world, AdMode mode, uint32_t seed, SimulatedAdTimes times = {});
    ~SimulatedAdNetwork() override;
    // Gives the bridge this network's splash manager class.
    void ConnectBridge(SimulatedBridge& bridge);

    void Init(const AdConfig& config, AdInitCallback done) override;
    std::shared_ptr<AdNative> CreateAdNative() override;
    void RequestPermissionIfNecessary() override {}
    void AddToDump(nlohmann::json& section) const override;

    AdMode Mode() const { return m_mode; }
    bool Started() const { return m_started; }
    bool VideoShowing() const;
    bool SplashShowing() const;
    // Seconds of the playing video left; 0 when none plays.
    float VideoLeft() const;

    // The overlay's controls.
    void PressVideoSkip();
    void PressVideoClose();
    void PressInstall();
    void PressSplashSkip();
    void PressSplash();

    struct Splash;
    struct Video;

private:
    friend class SimulatedAdLoader;
    friend struct SimulatedSplashAd;
    friend struct SimulatedVideo;

    struct Timer {
        double at;
        uint64_t order;
        int owner;
        std::function<void()> fn;
    };
    enum Owner { kNone = 0, kSplashOwner = 1, kVideoOwner = 2 };

    // Runs `fn` through the queue after `delay` seconds.
    void After(double delay, std::function<void()> fn, int owner = kNone);
    void Cancel(int owner);
    void Advance(float realDeltaTime) override;

    // What a load does this time.
    struct LoadPlan {
        enum Kind { Fill, NoFill, Error, Slow } kind = Fill;
        double latency = 0;
    };
    LoadPlan PlanLoad();
    void LoadSplash(const AdSlot& slot, std::shared_ptr<SplashAdLoadListener> listener, int timeoutMs);
    void LoadReward(const AdSlot& slot, std::shared_ptr<RewardVideoAdLoadListener> listener);
    void LoadFullScreen(const AdSlot& slot, std::shared_ptr<FullScreenVideoAdLoadListener> listener);
    std::map<std::string, std::string> ExtraInfo(bool preload);

    void ShowSplash(const std::shared_ptr<Splash>& splash);
    void DestroySplash();
    // Queues the event for the video's listener, full-screen or rewarded.
    void Tell(const std::shared_ptr<Video>& v, void (FullScreenAdInteractionListener::*full)(), void (RewardAdInteractionListener::*main)());
    void StartVideo(std::shared_ptr<Video> video);
    void EndVideo();   // the view goes
    void FinishVideo();  // played to the end
    void StartDownload(const std::shared_ptr<AppDownloadListener>& download, bool fails);
    void BuildVideoOverlay(bool fullScreen);
    void BuildSplashOverlay(int buttonType);
    void RefreshVideo();
    void RefreshSplash();

    World& m_world;
    AdMode m_mode;
    Random m_random;
    SimulatedAdTimes m_times;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_started = false;
    double m_now = 0;
    uint64_t m_timerOrder = 0;
    std::vector<Timer> m_timers;
    std::shared_ptr<Splash> m_splash;  // on screen
    std::shared_ptr<Video> m_video;    // on screen
    int m_loads = 0, m_shows = 0;
    Ref<SceneObject> m_videoOverlay, m_splashOverlay;
};

} // namespace mp
