// The simulated ad network: plans per request, timers on real time, the overlays and their controls.
#include "engine/services/SimulatedAdNetwork.h"

#include "engine/core/Log.h"
#include "engine/scene/Layers.h"
#include "engine/scene/World.h"
#include "engine/services/SimulatedBridge.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/SafeArea.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iterator>
#include <cmath>

namespace mp {

// Matches exact lower-case words only. An empty word counts as "fill", while an unknown one such
// as "Fill" gives nullopt, so the caller can tell a typing mistake from a missing setting.
std::optional<AdMode> ParseAdMode(std::string_view word) {
    if (word.empty() || word == "fill") return AdMode::Fill;
    if (word == "nofill") return AdMode::NoFill;
    if (word == "skip") return AdMode::Skip;
    if (word == "fail") return AdMode::Fail;
    if (word == "slow") return AdMode::Slow;
    if (word == "random") return AdMode::Random;
    return std::nullopt;
}

namespace {
// The inverse of ParseAdMode: both lists must use the same words, or a mode printed in the dump
// could not be parsed back.
const char* ModeName(AdMode m) {
    switch (m) {
    case AdMode::Fill: return "fill";
    case AdMode::NoFill: return "nofill";
    case AdMode::Skip: return "skip";
    case AdMode::Fail: return "fail";
    case AdMode::Slow: return "slow";
    case AdMode::Random: return "random";
    }
    // Reached only by a value outside the enum. There is no default case above, so a compiler that
    // warns about switches can point out a mode added without a word.
    return "?";
}

constexpr int kNoFillCode = 20001;
constexpr int kNetworkErrorCode = 40000;
constexpr double kCachedAfter = 0.3;     // the cached events follow the load by this long
constexpr double kPlayAgainSeconds = 3;  // the play-again clip
// How long a failed video stays on screen before Advance takes it down by itself.
constexpr double kFailedViewSeconds = 1.5;

// Turns a position on the colour circle into a soft colour: three cosine waves a third of a turn
// apart, each squeezed into 0.25 to 0.85. For h = 0 red is at its peak, 0.25 + 0.6 * 1 = 0.85, and
// green and blue are near 0.25 + 0.6 * 0.25 = 0.40.
Color Hue(float h) {
    const float r = 0.5f + 0.5f * std::cos(6.2832f * h), g = 0.5f + 0.5f * std::cos(6.2832f * (h - 0.333f)),
                b = 0.5f + 0.5f * std::cos(6.2832f * (h - 0.667f));
    return {0.25f + 0.6f * r, 0.25f + 0.6f * g, 0.25f + 0.6f * b, 1};
}

// The interface pieces of the overlays, in canvas units of 1080 x 1920.
SceneObject* Place(World& world, const std::string& name, SceneObject* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pos, Vec2 size) {
    SceneObject* o = world.CreateObject(name, parent);
    o->SetLayer(Layers::NameToLayer("UI"));
    auto* rt = o->AddComponent<RectTransform>();
    rt->SetAnchorMin(anchorMin);
    rt->SetAnchorMax(anchorMax);
    rt->SetPivot({0.5f, 0.5f});
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(pos);
    return o;
}
// Anchors on opposite corners with a zero size delta make the piece fill its parent, whatever the
// parent's size.
SceneObject* Stretch(World& world, const std::string& name, SceneObject* parent) { return Place(world, name, parent, {0, 0}, {1, 1}, {0, 0}, {0, 0}); }
// Both anchors are the same point, so `size` is the piece's own size and `pos` its offset from
// that point of the parent.
SceneObject* At(World& world, const std::string& name, SceneObject* parent, Vec2 anchor, Vec2 pos, Vec2 size) {
    return Place(world, name, parent, anchor, anchor, pos, size);
}
// Raycasts are off by default so that decoration does not swallow touches meant for a button or
// picture behind it; backdrops and buttons switch them on.
Image* Paint(SceneObject* o, Color color, bool raycast = false) {
    auto* image = o->AddComponent<Image>();
    image->color = color;
    image->raycastTarget = raycast;
    return image;
}
Text* Label(SceneObject* o, const std::string& s, int size, Color color = Color::White(), bool bold = true) {
    auto* text = o->AddComponent<Text>();
    text->text = s;
    text->fontSize = size;
    text->color = color;
    text->bold = bold;
    text->raycastTarget = false;
    text->outlineColor = {0, 0, 0, 0.6f};
    text->outlineWidth = 2;
    return text;
}
// The image on the button object takes the touches and the caption sits on a stretched child.
// LabelOf relies on this layout to find the text again.
Button* MakeButton(World& world, const std::string& name, SceneObject* parent, Vec2 anchor, Vec2 pos, Vec2 size, Color color,
                   const std::string& caption, int font, std::function<void()> onClick) {
    SceneObject* o = At(world, name, parent, anchor, pos, size);
    Paint(o, color, true);
    auto* button = o->AddComponent<Button>();
    button->onClick.AddListener(std::move(onClick));
    Label(Stretch(world, "Label", o), caption, font);
    return button;
}
// Looks at direct children only and returns the first text, or null when there is none; the
// refresh methods change captions through it.
Text* LabelOf(SceneObject* button) {
    for (const auto& child : button->Children())
        if (auto* t = child->GetComponent<Text>()) return t;
    return nullptr;
}
// `order` decides which overlay lies on top: the video uses 30000 and the splash 30001, so a
// splash covers a video if both are up.
SceneObject* MakeCanvas(World& world, const char* name, int order) {
    SceneObject* root = world.CreateObject(name);
    root->SetLayer(Layers::NameToLayer("UI"));
    root->AddComponent<RectTransform>();
    auto* canvas = root->AddComponent<mp::Canvas>();
    canvas->renderMode = RenderMode::ScreenSpaceOverlay;
    canvas->referenceResolution = {1080, 1920};
    // The whole reference shows on every screen shape; the controls keep clear of cut-outs and bars.
    canvas->screenMatchMode = ScreenMatchMode::Expand;
    canvas->sortingOrder = order;  // over every canvas of the game
    return root;
}
// The part of an overlay inside the screen's safe area, where its texts and controls go.
SceneObject* SafePart(World& world, SceneObject* root) {
    SceneObject* safe = Stretch(world, "AdSafeArea", root);
    safe->AddComponent<SafeArea>()->margin = 24;
    safe->GetComponent<RectTransform>()->Apply();
    return safe;
}
// Gives null when the overlay is gone as well as when the name is not found, so callers need a
// single check.
SceneObject* Find(const Ref<SceneObject>& root, const std::string& name) { return root ? root->FindInDescendants(name) : nullptr; }
} // namespace

// ---- the ads and their state ----

struct SimulatedAdNetwork::Splash {
    std::shared_ptr<SplashAdInteractionListener> interaction;
    std::shared_ptr<AppDownloadListener> download;
    // Handed to the interaction listener with the show and click events. Only
    // SplashAd::kInteractionDownload changes behaviour here: a click then also starts a download.
    int type = 3;
    // Taken from the ad slot. The value 2 limits the click area to a download bar; any other value
    // makes the whole picture clickable.
    int buttonType = 1;
    double elapsed = 0;
    // `onScreen` stays set after the splash is destroyed, so one splash can be shown only once.
    // `timeOver` and `skipped` each keep their event from being posted twice, and a skip also
    // suppresses a later time-over.
    bool onScreen = false, timeOver = false, skipped = false;
};

// The script and progress of one view. The load fills in the script (how it ends, in which order
// events come), and Advance then moves `phase` along. It is shared by the ad object, the network
// while it plays, and the posted callbacks, which may outlive both other uses.
struct SimulatedAdNetwork::Video {
    // LoadFullScreen casts a random number straight to this enum, so a new or reordered ending
    // changes what that draw means.
    enum class End { Complete, Skip, Fail };
    // AddToDump uses these values as indexes into its table of names; keep the order the same in
    // both.
    enum class Phase { Waiting, Playing, PlayAgain, EndCard, Failed };
    bool fullScreen = false;
    // `main` hears about the rewarded video itself, `again` only about the extra clip after it.
    // Any of the listeners may be null and is checked when an event is delivered.
    std::shared_ptr<RewardAdInteractionListener> main, again;
    std::shared_ptr<FullScreenAdInteractionListener> full;
    std::shared_ptr<AppDownloadListener> download;
    End end = End::Complete;
    // `verify` is the verdict passed to OnRewardVerify. `closeWithFinish` skips the end card's
    // waiting time, and `closeAfterFail` makes a failed video report a close instead of vanishing
    // silently.
    bool verify = true, playAgain = false, closeAfterFail = false, closeWithFinish = false;
    bool verifyFirst = false;
    Phase phase = Phase::Waiting;
    // `elapsed` runs from the start of the video through all phases; `phaseElapsed` restarts at
    // each change of phase and times the extra clip, the end card and the failure view.
    double elapsed = 0, phaseElapsed = 0;
};

namespace {
class SplashView : public SimulatedJavaObject {
public:
    // The view refers to its splash weakly: holding the Java handle does not keep the ad alive,
    // and showing the view after the ad is gone does nothing.
    explicit SplashView(std::weak_ptr<SimulatedAdNetwork::Splash> s) : SimulatedJavaObject("com/munchpunch/ads/SplashView"), splash(std::move(s)) {}
    std::weak_ptr<SimulatedAdNetwork::Splash> splash;
};
} // namespace

struct SimulatedSplashAd : SplashAd {
    std::shared_ptr<SimulatedAdNetwork::Splash> splash = std::make_shared<SimulatedAdNetwork::Splash>();
    // Must stay below `splash`: members are initialised in order of declaration, and the view is
    // built from that pointer.
    JavaRef view = std::make_shared<SplashView>(splash);
    void SetSplashInteractionListener(std::shared_ptr<SplashAdInteractionListener> l) override { splash->interaction = std::move(l); }
    int GetInteractionType() const override { return splash->type; }
    void SetDownloadListener(std::shared_ptr<AppDownloadListener> l) override { splash->download = std::move(l); }
    JavaRef GetAndroidObject() const override { return view; }
};

// What the rewarded and the full-screen ads share: the plan of their one view and the network that plays it.
struct SimulatedVideo {
    // A plain pointer that may be followed only while `*alive` is true; Play checks the flag
    // first.
    SimulatedAdNetwork* network = nullptr;
    std::shared_ptr<bool> alive;
    std::map<std::string, std::string> extra;
    std::shared_ptr<SimulatedAdNetwork::Video> video = std::make_shared<SimulatedAdNetwork::Video>();
    bool shown = false;
    void Play() {
        // An ad plays once; the network is gone once its world is.
        if (shown || !*alive) return;
        // Set before the network is asked, so a show that StartVideo refuses because another video
        // is running still uses up this ad.
        shown = true;
        network->StartVideo(video);
    }
};

struct SimulatedRewardAd : RewardVideoAd, SimulatedVideo {
    void SetRewardAdInteractionListener(std::shared_ptr<RewardAdInteractionListener> l) override { video->main = std::move(l); }
    void SetRewardPlayAgainInteractionListener(std::shared_ptr<RewardAdInteractionListener> l) override { video->again = std::move(l); }
    void SetDownloadListener(std::shared_ptr<AppDownloadListener> l) override { video->download = std::move(l); }
    std::map<std::string, std::string> GetMediaExtraInfo() const override { return extra; }
    void ShowRewardVideoAd() override { Play(); }
};

struct SimulatedFullScreenAd : FullScreenVideoAd, SimulatedVideo {
    void SetFullScreenVideoAdInteractionListener(std::shared_ptr<FullScreenAdInteractionListener> l) override { video->full = std::move(l); }
    void SetDownloadListener(std::shared_ptr<AppDownloadListener> l) override { video->download = std::move(l); }
    std::map<std::string, std::string> GetMediaExtraInfo() const override { return extra; }
    void ShowFullScreenVideoAd() override { Play(); }
};

// What the game holds to request ads. It can outlive the network, so each load checks the shared
// flag before using the reference; once the network is gone a request is dropped and its listener
// hears nothing.
class SimulatedAdLoader : public AdNative {
public:
    SimulatedAdLoader(SimulatedAdNetwork& network, std::shared_ptr<bool> alive) : m_network(network), m_alive(std::move(alive)) {}
    void LoadSplashAd(const AdSlot& slot, std::shared_ptr<SplashAdLoadListener> listener, int timeoutMs) override {
        if (*m_alive) m_network.LoadSplash(slot, std::move(listener), timeoutMs);
    }
    void LoadRewardVideoAd(const AdSlot& slot, std::shared_ptr<RewardVideoAdLoadListener> listener) override {
        if (*m_alive) m_network.LoadReward(slot, std::move(listener));
    }
    void LoadFullScreenVideoAd(const AdSlot& slot, std::shared_ptr<FullScreenVideoAdLoadListener> listener) override {
        if (*m_alive) m_network.LoadFullScreen(slot, std::move(listener));
    }

private:
    SimulatedAdNetwork& m_network;
    std::shared_ptr<bool> m_alive;
};

// ---- the network ----

SimulatedAdNetwork::SimulatedAdNetwork(World& world, AdMode mode, uint32_t seed, SimulatedAdTimes times)
    : m_world(world), m_mode(mode), m_random(seed), m_times(times) {}

// The flag is cleared first, because loaders, ads and bridge handlers held elsewhere share it. The
// overlays go at once, since their button handlers capture `this`; the world must therefore still
// exist here.
SimulatedAdNetwork::~SimulatedAdNetwork() {
    *m_alive = false;
    if (SceneObject* o = m_videoOverlay.Get()) m_world.DestroyNow(o);
    if (SceneObject* o = m_splashOverlay.Get()) m_world.DestroyNow(o);
}

// Registers a Java-side manager whose show and destroy methods lead back to ShowSplash and
// DestroySplash. The bridge can hold these handlers longer than the network lives, so they check
// the alive flag before using `this`.
void SimulatedAdNetwork::ConnectBridge(SimulatedBridge& bridge) {
    auto manager = std::make_shared<SimulatedJavaObject>(splash_manager::kClass);
    std::weak_ptr<bool> alive = m_alive;
    manager->Define(splash_manager::kShow, [this, alive](const std::vector<JavaArg>& args) {
        // A wrong argument count or type leaves `splashView` null rather than throwing here; the
        // next check turns every such case into one Java exception.
        const JavaRef* view = args.size() == 2 ? std::get_if<JavaRef>(&args[1]) : nullptr;
        auto* splashView = view ? dynamic_cast<SplashView*>(view->get()) : nullptr;
        // The order matters: args[0] is read only once `splashView` is set, which proves that
        // there are two arguments.
        if (!splashView || !std::holds_alternative<JavaRef>(args[0]) || !std::get<JavaRef>(args[0]))
            throw JavaException("java.lang.IllegalArgumentException", "showSplashAd wants a context and a splash ad");
        auto live = alive.lock();
        // Valid arguments with an expired splash or a finished network are ignored without an
        // exception.
        if (auto splash = splashView->splash.lock(); splash && live && *live) ShowSplash(splash);
    });
    manager->Define(splash_manager::kDestroy, [this, alive](const std::vector<JavaArg>&) {
        if (auto live = alive.lock(); live && *live) DestroySplash();
    });
    // The factory returns the same manager on each call, so show and destroy calls made through
    // separately fetched handles reach the same object.
    bridge.DefineStatic(splash_manager::kClass, splash_manager::kFactory, [manager] { return manager; });
}

// Only queues the function: even with a zero or negative delay it waits for Advance to find it
// due, so a listener is never called from inside the load that asked for it. The rising order
// number settles ties between timers due at the same moment.
void SimulatedAdNetwork::After(double delay, std::function<void()> fn, int owner) {
    m_timers.push_back({m_now + std::max(0.0, delay), m_timerOrder++, owner, std::move(fn)});
}

// Drops the waiting timers of one owner. Functions already handed to Post are not reached by this
// and still run.
void SimulatedAdNetwork::Cancel(int owner) {
    std::erase_if(m_timers, [owner](const Timer& t) { return t.owner == owner; });
}

// Both outcomes arrive after the same delay, and `m_started` changes only then. The callback may
// be null.
void SimulatedAdNetwork::Init(const AdConfig& config, AdInitCallback done) {
    // An app without an id is refused, as the real service would.
    const bool ok = !config.appId.empty();
    const std::string message = ok ? "simulated network ready (" + std::string(ModeName(m_mode)) + ")" : "no app id";
    After(m_times.init, [this, ok, message, done] {
        m_started = ok;
        if (done) done(ok, message);
    });
}

std::shared_ptr<AdNative> SimulatedAdNetwork::CreateAdNative() { return std::make_shared<SimulatedAdLoader>(*this, m_alive); }

// Decides the outcome and delay of a load. Skip and Fail take the default branch, because for
// videos they concern what happens during playback; the load itself succeeds.
SimulatedAdNetwork::LoadPlan SimulatedAdNetwork::PlanLoad() {
    LoadPlan plan;
    plan.latency = m_times.load;
    switch (m_mode) {
    // With a load time of 1 second, a no-fill answer comes after 0.5 seconds.
    case AdMode::NoFill: plan.kind = LoadPlan::NoFill; plan.latency = m_times.load / 2; break;
    case AdMode::Slow: plan.kind = LoadPlan::Slow; plan.latency = m_times.slowLoad; break;
    case AdMode::Random: {
        // One draw picks the outcome: 45 gives a fill, 70 no fill, 80 an error and 90 a slow load.
        // The latency is a second draw, so adding or moving a draw shifts every later result for
        // the same seed.
        const int roll = m_random.Range(0, 100);
        plan.kind = roll < 60 ? LoadPlan::Fill : roll < 75 ? LoadPlan::NoFill : roll < 85 ? LoadPlan::Error : LoadPlan::Slow;
        plan.latency = plan.kind == LoadPlan::Slow ? m_random.Range(4.0f, 25.0f) : m_random.Range(0.0f, 3.0f);
        break;
    }
    default: break;
    }
    return plan;
}

std::map<std::string, std::string> SimulatedAdNetwork::ExtraInfo(bool preload) {
    // The timestamp moves on by 3600 with each load, so successive ads carry different values. It
    // depends on the load count, not on the clock, which keeps runs repeatable.
    std::map<std::string, std::string> info{{kAdExpireTimestamp, std::to_string(1767225600LL + static_cast<long long>(m_loads) * 3600)},
                                            {kAdMaterialFromPreload, preload ? "true" : "false"}};
    // Now and then a network leaves a key out.
    if (m_mode == AdMode::Random && m_random.Range(0, 10) == 0) info.erase(kAdMaterialFromPreload);
    return info;
}

// Gives exactly one answer per request: an error, a timeout or an ad. The listener is called
// without a null check, so callers must pass one.
void SimulatedAdNetwork::LoadSplash(const AdSlot& slot, std::shared_ptr<SplashAdLoadListener> listener, int timeoutMs) {
    ++m_loads;
    LoadPlan plan = PlanLoad();
    // A splash has no playback that could fail, so Fail mode shows up as a load error here, unlike
    // for the two video kinds.
    if (m_mode == AdMode::Fail) plan.kind = LoadPlan::Error;
    if (slot.codeId.empty()) plan.kind = LoadPlan::Error;
    // The timeout comes in milliseconds, the timers count seconds. With 2000 ms, a planned latency
    // of 2.4 s leads to OnTimeout at 2.0 s and no ad.
    const double timeout = timeoutMs / 1000.0;
    if (plan.kind == LoadPlan::NoFill) {
        After(plan.latency, [listener] { listener->OnError(kNoFillCode, "no ad to fill the slot"); });
    } else if (plan.kind == LoadPlan::Error) {
        After(plan.latency, [listener, empty = slot.codeId.empty()] {
            listener->OnError(kNetworkErrorCode, empty ? "no slot id" : "network error");
        });
    } else if (plan.kind == LoadPlan::Slow || plan.latency > timeout) {
        After(timeout, [listener] { listener->OnTimeout(); });
    } else {
        auto ad = std::make_shared<SimulatedSplashAd>();
        ad->splash->buttonType = slot.splashButtonType;
        if (m_mode == AdMode::Random) ad->splash->type = m_random.Range(0, 3) == 0 ? SplashAd::kInteractionDownload : 3;
        After(plan.latency, [listener, ad] { listener->OnSplashAdLoad(ad); });
    }
}

// Writes the whole script of the view at load time; playing only carries it out. A slow plan still
// delivers the ad, just late, as there is no timeout here. The listener must not be null.
void SimulatedAdNetwork::LoadReward(const AdSlot& slot, std::shared_ptr<RewardVideoAdLoadListener> listener) {
    ++m_loads;
    LoadPlan plan = PlanLoad();
    if (slot.codeId.empty()) plan.kind = LoadPlan::Error;
    if (plan.kind == LoadPlan::NoFill) {
        After(plan.latency, [listener] { listener->OnError(kNoFillCode, "no ad to fill the slot"); });
        return;
    }
    if (plan.kind == LoadPlan::Error) {
        After(plan.latency, [listener] { listener->OnError(kNetworkErrorCode, "network error"); });
        return;
    }
    auto ad = std::make_shared<SimulatedRewardAd>();
    ad->network = this;
    ad->alive = m_alive;
    // A load planned to take under half a second is reported as preloaded: 0.3 s gives "true", 2 s
    // gives "false".
    ad->extra = ExtraInfo(plan.latency < 0.5);
    Video& v = *ad->video;
    v.end = m_mode == AdMode::Skip ? Video::End::Skip : m_mode == AdMode::Fail ? Video::End::Fail : Video::End::Complete;
    // In Random mode these draws replace the ending set above. The play-again draw is made only
    // for a completed video, so the number of draws varies with the ending; changing their order
    // alters all later results of a seed.
    if (m_mode == AdMode::Random) {
        const int roll = m_random.Range(0, 100);
        v.end = roll < 60 ? Video::End::Complete : roll < 80 ? Video::End::Skip : Video::End::Fail;
        v.playAgain = v.end == Video::End::Complete && m_random.Range(0, 4) == 0;
        v.verify = m_random.Range(0, 5) != 0;
        v.verifyFirst = m_random.Range(0, 2) == 0;
        v.closeWithFinish = m_random.Range(0, 3) == 0;
        v.closeAfterFail = m_random.Range(0, 2) == 0;
    }
    After(plan.latency, [listener, ad] { listener->OnRewardVideoAdLoad(ad); });
    // With a latency of 1.0 s the ad arrives at 1.0 and both cached events at 1.3, the one without
    // the ad first. Sharing one timer keeps the pair together and in order.
    After(plan.latency + kCachedAfter, [listener, ad] {
        listener->OnRewardVideoCached();
        listener->OnRewardVideoCached(ad);
    });
}

// Follows LoadReward but has no reward, verification or play-again settings, so those stay at
// their defaults.
void SimulatedAdNetwork::LoadFullScreen(const AdSlot& slot, std::shared_ptr<FullScreenVideoAdLoadListener> listener) {
    ++m_loads;
    LoadPlan plan = PlanLoad();
    if (slot.codeId.empty()) plan.kind = LoadPlan::Error;
    if (plan.kind == LoadPlan::NoFill || plan.kind == LoadPlan::Error) {
        const bool noFill = plan.kind == LoadPlan::NoFill;
        After(plan.latency, [listener, noFill] {
            listener->OnError(noFill ? kNoFillCode : kNetworkErrorCode, noFill ? "no ad to fill the slot" : "network error");
        });
        return;
    }
    auto ad = std::make_shared<SimulatedFullScreenAd>();
    ad->network = this;
    ad->alive = m_alive;
    ad->extra = ExtraInfo(plan.latency < 0.5);
    Video& v = *ad->video;
    v.fullScreen = true;
    v.end = m_mode == AdMode::Skip ? Video::End::Skip : m_mode == AdMode::Fail ? Video::End::Fail : Video::End::Complete;
    // The range must match the number of endings in Video::End, since the result is cast without a
    // check.
    if (m_mode == AdMode::Random) v.end = static_cast<Video::End>(m_random.Range(0, 3));
    After(plan.latency, [listener, ad] { listener->OnFullScreenVideoAdLoad(ad); });
    After(plan.latency + kCachedAfter, [listener, ad] {
        listener->OnFullScreenVideoCached();
        listener->OnFullScreenVideoCached(ad);
    });
}

// ---- the video view ----

void SimulatedAdNetwork::Tell(const std::shared_ptr<Video>& v, void (FullScreenAdInteractionListener::*full)(),
                              void (RewardAdInteractionListener::*main)()) {
    // The listener is looked up when the posted function runs, not now. Capturing `v` keeps the
    // video's state alive even if EndVideo has dropped it from the network by then. A full-screen
    // listener takes precedence over a reward listener.
    Post([v, full, main] {
        if (v->full) (v->full.get()->*full)();
        else if (v->main) (v->main.get()->*main)();
    });
}

bool SimulatedAdNetwork::VideoShowing() const { return m_video != nullptr; }
bool SimulatedAdNetwork::SplashShowing() const { return m_splash != nullptr; }
// Counts only the main video: the play-again clip, the end card and a failed video all give 0.
float SimulatedAdNetwork::VideoLeft() const {
    if (!m_video || m_video->phase != Video::Phase::Playing) return 0;
    return static_cast<float>(std::max(0.0, m_times.video - m_video->elapsed));
}

// The phase and times must be set before RefreshVideo reads them, and the overlay built before it
// can be filled in. A refused video gets no event at all.
void SimulatedAdNetwork::StartVideo(std::shared_ptr<Video> video) {
    if (m_video) {
        Log::Warning("ad network: a video is already on screen; the second show is refused");
        return;
    }
    ++m_shows;
    m_video = std::move(video);
    m_video->phase = Video::Phase::Playing;
    m_video->elapsed = m_video->phaseElapsed = 0;
    BuildVideoOverlay(m_video->fullScreen);
    auto v = m_video;
    Tell(v, &FullScreenAdInteractionListener::OnAdShow, &RewardAdInteractionListener::OnAdShow);
    RefreshVideo();
}

// Called by Advance when the full length has played. The next phase is set at once, while the
// listeners hear about it through Post.
void SimulatedAdNetwork::FinishVideo() {
    auto v = m_video;
    v->phase = v->playAgain ? Video::Phase::PlayAgain : Video::Phase::EndCard;
    v->phaseElapsed = 0;
    Post([v] {
        if (v->full) {
            v->full->OnVideoComplete();
            return;
        }
        if (!v->main) return;
        // The verdict may come before or after OnVideoComplete depending on the script, so the
        // game must not rely on either order.
        if (v->verifyFirst) v->main->OnRewardVerify(v->verify, 1, "reward");
        v->main->OnVideoComplete();
        if (!v->verifyFirst) v->main->OnRewardVerify(v->verify, 1, "reward");
        if (v->playAgain && v->again) v->again->OnAdShow();
    });
    // The close is posted after the completion events above. A pending extra clip prevents this
    // shortcut, since PressVideoClose ignores the PlayAgain phase anyway.
    if (v->closeWithFinish && !v->playAgain) PressVideoClose();
}

// Takes the video down without telling a listener; callers post their closing events themselves.
void SimulatedAdNetwork::EndVideo() {
    m_video.reset();
    Cancel(kVideoOwner);
    // Destroy rather than DestroyNow, because the call can come from the click handler of a button
    // inside this very overlay.
    if (SceneObject* o = m_videoOverlay.Get()) m_world.Destroy(o);
    m_videoOverlay.Reset();
}

// Used by the button and by Advance for scripted skips. A press before `skipAfter` or outside the
// main video does nothing. The skip and the close are posted together; neither completion nor a
// reward verdict follows.
void SimulatedAdNetwork::PressVideoSkip() {
    if (!m_video || m_video->phase != Video::Phase::Playing || m_video->elapsed < m_times.skipAfter) return;
    auto v = m_video;
    Post([v] {
        if (v->full) {
            v->full->OnSkippedVideo();
            v->full->OnAdClose();
        } else if (v->main) {
            v->main->OnVideoSkip();
            v->main->OnAdClose();
        }
    });
    EndVideo();
}

// Closing works only on the end card or a failed video, so a running clip cannot be cut short this
// way. The event is posted before EndVideo drops the video, with `v` keeping the state alive.
void SimulatedAdNetwork::PressVideoClose() {
    if (!m_video) return;
    const Video::Phase phase = m_video->phase;
    if (phase == Video::Phase::Playing || phase == Video::Phase::PlayAgain || phase == Video::Phase::Waiting) return;
    auto v = m_video;
    Tell(v, &FullScreenAdInteractionListener::OnAdClose, &RewardAdInteractionListener::OnAdClose);
    EndVideo();
}

// Counts as a click on the ad and leaves the end card up; the download events follow on their own
// timers.
void SimulatedAdNetwork::PressInstall() {
    if (!m_video || m_video->phase != Video::Phase::EndCard) return;
    auto v = m_video;
    Tell(v, &FullScreenAdInteractionListener::OnAdVideoBarClick, &RewardAdInteractionListener::OnAdVideoBarClick);
    StartDownload(v->download, m_mode == AdMode::Fail);
}

// Plays a fixed series of events, timed from the click: idle at 0.2 s, active at 0.5, then either
// failed at 1.2 or finished at 1.5 and installed at 2.0. Without a download listener nothing is
// scheduled.
void SimulatedAdNetwork::StartDownload(const std::shared_ptr<AppDownloadListener>& download, bool fails) {
    if (!download) return;
    After(0.2, [download] { download->OnIdle(); });
    After(0.5, [download] { download->OnDownloadActive(8'000'000, 2'000'000, "sample-game.apk", "Sample Game"); });
    if (fails) {
        After(1.2, [download] { download->OnDownloadFailed(8'000'000, 2'000'000, "sample-game.apk", "Sample Game"); });
        return;
    }
    After(1.5, [download] { download->OnDownloadFinished(8'000'000, "sample-game.apk", "Sample Game"); });
    After(2.0, [download] { download->OnInstalled("sample-game.apk", "Sample Game"); });
}

// ---- the splash view ----

void SimulatedAdNetwork::ShowSplash(const std::shared_ptr<Splash>& splash) {
    // Refuses silently when another splash is up or when this one has been shown before, because
    // `onScreen` is not cleared again.
    if (m_splash || splash->onScreen) return;
    m_splash = splash;
    splash->onScreen = true;
    splash->elapsed = 0;
    BuildSplashOverlay(splash->buttonType);
    Post([splash] {
        if (splash->interaction) splash->interaction->OnAdShow(splash->type);
    });
    RefreshSplash();
}

// Removes the splash without an event. Skip and time-over only notify the game, which then has to
// ask for this through the bridge's destroy method.
void SimulatedAdNetwork::DestroySplash() {
    if (!m_splash) return;
    m_splash.reset();
    Cancel(kSplashOwner);
    if (SceneObject* o = m_splashOverlay.Get()) m_world.Destroy(o);
    m_splashOverlay.Reset();
}

void SimulatedAdNetwork::PressSplashSkip() {
    if (!m_splash || m_splash->skipped) return;
    m_splash->skipped = true;
    auto s = m_splash;
    Post([s] {
        if (s->interaction) s->interaction->OnAdSkip();
    });
}

// A click leaves the splash up and may be repeated; each one is reported.
void SimulatedAdNetwork::PressSplash() {
    if (!m_splash) return;
    auto s = m_splash;
    Post([s] {
        if (s->interaction) s->interaction->OnAdClicked(s->type);
    });
    if (s->type == SplashAd::kInteractionDownload) StartDownload(s->download, false);
}

// ---- the frame ----

void SimulatedAdNetwork::Advance(float dt) {
    m_now += dt;
    // The local copy keeps the video alive for the rest of the block, although skipping, closing
    // or ending it resets `m_video`.
    if (auto v = m_video) {
        v->elapsed += dt;
        v->phaseElapsed += dt;
        switch (v->phase) {
        case Video::Phase::Playing:
            // The scripted ending is tested before the full length, so after a long frame that
            // passes both points a Skip or Fail video still ends as planned.
            if (v->end == Video::End::Skip && v->elapsed >= m_times.skipAfter) PressVideoSkip();
            else if (v->end == Video::End::Fail && v->elapsed >= m_times.failAfter) {
                v->phase = Video::Phase::Failed;
                v->phaseElapsed = 0;
                Tell(v, &FullScreenAdInteractionListener::OnVideoError, &RewardAdInteractionListener::OnVideoError);
            } else if (v->elapsed >= m_times.video) FinishVideo();
            break;
        case Video::Phase::PlayAgain:
            if (v->phaseElapsed >= kPlayAgainSeconds) {
                // The extra clip ends on the same end card, and its listener gets the verdict that
                // the main video had.
                v->phase = Video::Phase::EndCard;
                v->phaseElapsed = 0;
                Post([v] {
                    if (!v->again) return;
                    v->again->OnVideoComplete();
                    v->again->OnRewardVerify(v->verify, 1, "reward");
                });
            }
            break;
        case Video::Phase::EndCard:
            if (v->phaseElapsed >= m_times.endCard) PressVideoClose();
            break;
        case Video::Phase::Failed:
            // The player stops; a viewer may still close what is left of it.
            if (v->phaseElapsed >= kFailedViewSeconds) {
                // With `closeAfterFail` the listener gets OnAdClose after OnVideoError; otherwise
                // the error is the last event it hears, so the game must not wait for a close.
                if (v->closeAfterFail) PressVideoClose();
                else EndVideo();
            }
            break;
        default: break;
        }
    }
    if (auto s = m_splash) {
        s->elapsed += dt;
        // In Skip mode this runs each frame once the time is reached; the `skipped` flag lets only
        // the first one through.
        if (m_mode == AdMode::Skip && s->elapsed >= m_times.splashSkipAfter) PressSplashSkip();
        if (s->elapsed >= m_times.splash && !s->timeOver && !s->skipped) {
            s->timeOver = true;
            Post([s] {
                if (s->interaction) s->interaction->OnAdTimeOver();
            });
        }
    }
    // Due timers, earliest first; each runs in this frame's turn of the queue.
    // Taken out in one pass: erasing one by one moves every later timer each time.
    const auto firstLater = std::stable_partition(m_timers.begin(), m_timers.end(), [this](const Timer& t) { return t.at <= m_now + 1e-9; });
    // The due timers are moved out before the range is erased, as `firstLater` is no longer valid
    // after that.
    std::vector<Timer> due(std::make_move_iterator(m_timers.begin()), std::make_move_iterator(firstLater));
    m_timers.erase(m_timers.begin(), firstLater);
    // One long frame can make several timers due. If time jumps from 0.9 to 1.5, an ad due at 1.0
    // is still posted before its cached event at 1.3; equal times keep the order in which they
    // were added.
    std::sort(due.begin(), due.end(), [](const Timer& a, const Timer& b) { return std::tie(a.at, a.order) < std::tie(b.at, b.order); });
    for (auto& t : due) Post(std::move(t.fn));
    RefreshVideo();
    RefreshSplash();
}

// ---- the overlays ----

void SimulatedAdNetwork::BuildVideoOverlay(bool fullScreen) {
    if (SceneObject* old = m_videoOverlay.Get()) m_world.DestroyNow(old);
    SceneObject* root = MakeCanvas(m_world, kOverlay, 30000);
    m_videoOverlay = Ref<SceneObject>(root);
    // The opaque backdrop takes touches, so the game underneath gets none while the video is up.
    Paint(Stretch(m_world, "AdBackdrop", root), {0.06f, 0.06f, 0.09f, 1}, true);
    SceneObject* safe = SafePart(m_world, root);
    SceneObject* screen = At(m_world, "AdScreen", safe, {0.5f, 0.55f}, {0, 0}, {1080, 608});
    Paint(screen, Hue(0));
    Paint(At(m_world, "AdGround", screen, {0.5f, 0.0f}, {0, 70}, {1080, 140}), {0.2f, 0.55f, 0.25f, 1});
    Paint(At(m_world, "AdBall", screen, {0.5f, 0.5f}, {0, 0}, {120, 120}), {1, 0.92f, 0.3f, 1});
    Label(At(m_world, "AdTitle", screen, {0.5f, 0.8f}, {0, 0}, {1000, 110}), fullScreen ? "Sponsored video" : "Watch to earn your reward", 56);
    Label(At(m_world, "AdBadge", safe, {0.0f, 1.0f}, {90, -90}, {120, 70}), "AD", 40, {1, 0.85f, 0.2f, 1});
    Label(At(m_world, "AdCountdown", safe, {1.0f, 1.0f}, {-400, -90}, {420, 90}), "", 46);
    SceneObject* bar = At(m_world, "AdProgress", safe, {0.5f, 0.55f}, {0, -340}, {960, 24});
    Paint(bar, {1, 1, 1, 0.25f});
    Image* fill = Paint(Stretch(m_world, "ProgressFill", bar), {1, 0.85f, 0.2f, 1});
    fill->imageType = ImageType::Filled;
    fill->SetFillAmount(0);
    Label(At(m_world, "AdMessage", safe, {0.5f, 0.55f}, {0, -440}, {1000, 100}), "", 48);
    MakeButton(m_world, kSkipButton, safe, {0.5f, 0.0f}, {0, 320}, {460, 140}, {0.25f, 0.25f, 0.3f, 1}, "", 52, [this] { PressVideoSkip(); });
    Button* close = MakeButton(m_world, kCloseButton, safe, {1.0f, 1.0f}, {-90, -90}, {120, 120}, {0.25f, 0.25f, 0.3f, 1}, "X", 60,
                               [this] { PressVideoClose(); });
    close->Owner().SetActive(false);
    Button* install = MakeButton(m_world, kInstallButton, safe, {0.5f, 0.0f}, {0, 380}, {520, 150}, {0.2f, 0.6f, 1, 1}, "Install", 60,
                                 [this] { PressInstall(); });
    // Install overlaps the skip button's place. That works because skip shows only while playing
    // and install only on the end card.
    install->Owner().SetActive(false);
}

// Derives the whole picture from the video's state and changes none of that state, so it can be
// called at any time; without a video or overlay it does nothing.
void SimulatedAdNetwork::RefreshVideo() {
    if (!m_video || !m_videoOverlay) return;
    const Video& v = *m_video;
    const bool playing = v.phase == Video::Phase::Playing || v.phase == Video::Phase::PlayAgain;
    const double length = v.phase == Video::Phase::PlayAgain ? kPlayAgainSeconds : m_times.video;
    const double at = v.phase == Video::Phase::PlayAgain ? v.phaseElapsed : v.elapsed;
    const float progress = static_cast<float>(std::clamp(at / length, 0.0, 1.0));
    if (SceneObject* screen = Find(m_videoOverlay, "AdScreen")) {
        screen->GetComponent<Image>()->color = v.phase == Video::Phase::Failed ? Color{0.15f, 0.15f, 0.18f, 1} : Hue(progress * 0.8f);
        if (SceneObject* ball = Find(m_videoOverlay, "AdBall")) {
            // A ball bouncing across the picture: enough to see that it plays.
            const float x = -420 + 840 * progress;
            // The height swings between -80 and 140, touching the bottom about every 1.05 s. With
            // a radius of 60 the ball stays above the ground strip and inside the 608-unit
            // picture.
            const float y = -80 + 220 * std::abs(std::sin(static_cast<float>(at) * 3.0f));
            ball->GetComponent<RectTransform>()->SetAnchoredPosition({x, y});
            ball->SetActive(v.phase != Video::Phase::Failed);
        }
    }
    if (SceneObject* fill = Find(m_videoOverlay, "ProgressFill")) fill->GetComponent<Image>()->SetFillAmount(progress);
    // Rounds up so that 2.3 seconds left reads 3 and 0 appears only at the end. The tiny
    // subtraction stops a rounding error such as 3.0000001 from showing as 4.
    const int left = static_cast<int>(std::ceil(std::max(0.0, length - at) - 1e-6));
    std::string countdown;
    if (playing) countdown = v.fullScreen ? std::to_string(left) + " s" : "Reward in " + std::to_string(left) + " s";
    else if (v.phase == Video::Phase::EndCard) countdown = v.fullScreen ? "" : "Reward earned";
    if (SceneObject* c = Find(m_videoOverlay, "AdCountdown")) c->GetComponent<Text>()->text = countdown;
    if (SceneObject* m = Find(m_videoOverlay, "AdMessage"))
        m->GetComponent<Text>()->text = v.phase == Video::Phase::Failed ? "The video could not be played"
                                        : v.phase == Video::Phase::EndCard ? "Thanks for watching!"
                                        : v.phase == Video::Phase::PlayAgain ? "One more clip" : "";
    if (SceneObject* skip = Find(m_videoOverlay, kSkipButton)) {
        // No skip button during the extra clip, matching PressVideoSkip, which accepts only the
        // Playing phase.
        skip->SetActive(v.phase == Video::Phase::Playing);
        const int wait = static_cast<int>(std::ceil(m_times.skipAfter - v.elapsed - 1e-6));
        const bool may = v.elapsed >= m_times.skipAfter;
        skip->GetComponent<Button>()->SetInteractable(may);
        if (Text* t = LabelOf(skip)) t->text = may ? "Skip" : "Skip in " + std::to_string(wait);
    }
    // A failed video without `closeAfterFail` offers no close button, since it goes away by itself
    // without a close event.
    const bool closable = v.phase == Video::Phase::EndCard || (v.phase == Video::Phase::Failed && v.closeAfterFail);
    if (SceneObject* close = Find(m_videoOverlay, kCloseButton)) close->SetActive(closable);
    if (SceneObject* install = Find(m_videoOverlay, kInstallButton)) install->SetActive(v.phase == Video::Phase::EndCard);
}

void SimulatedAdNetwork::BuildSplashOverlay(int buttonType) {
    if (SceneObject* old = m_splashOverlay.Get()) m_world.DestroyNow(old);
    SceneObject* root = MakeCanvas(m_world, kSplashOverlay, 30001);
    m_splashOverlay = Ref<SceneObject>(root);
    // The whole picture is the click area, or only a download bar when the slot asks for one.
    SceneObject* body = Stretch(m_world, buttonType == 2 ? "AdPicture" : kSplashBody, root);
    Paint(body, {1.0f, 0.62f, 0.25f, 1}, true);
    if (buttonType != 2) body->AddComponent<Button>()->onClick.AddListener([this] { PressSplash(); });
    SceneObject* safe = SafePart(m_world, root);
    Paint(At(m_world, "AdSun", safe, {0.5f, 0.62f}, {0, 0}, {520, 520}), {1, 0.9f, 0.35f, 1});
    Label(At(m_world, "AdBrand", safe, {0.5f, 0.62f}, {0, 0}, {1000, 140}), "Fruit Frenzy", 110, Color::White());
    Label(At(m_world, "AdTagline", safe, {0.5f, 0.45f}, {0, 0}, {1000, 90}), "Match, pop and win!", 56);
    Label(At(m_world, "AdSponsored", safe, {0.0f, 1.0f}, {170, -110}, {260, 70}), "Sponsored", 38);
    if (buttonType != 2) Label(At(m_world, "AdHint", safe, {0.5f, 0.0f}, {0, 240}, {1000, 80}), "Tap to find out more", 48);
    if (buttonType == 2)
        MakeButton(m_world, kSplashBody, safe, {0.5f, 0.0f}, {0, 260}, {760, 150}, {0.2f, 0.6f, 1, 1}, "Download", 60, [this] { PressSplash(); });
    MakeButton(m_world, kSplashSkipButton, safe, {1.0f, 1.0f}, {-170, -110}, {260, 100}, {0, 0, 0, 0.45f}, "", 44,
               [this] { PressSplashSkip(); });
}

void SimulatedAdNetwork::RefreshSplash() {
    if (!m_splash || !m_splashOverlay) return;
    // Rounds up like the video countdown: with 5 seconds in total and 1.2 elapsed, 3.8 are left
    // and the button reads "Skip 4". After the time is over it stays at "Skip 0".
    const int left = static_cast<int>(std::ceil(std::max(0.0, m_times.splash - m_splash->elapsed) - 1e-6));
    if (SceneObject* skip = Find(m_splashOverlay, kSplashSkipButton))
        if (Text* t = LabelOf(skip)) t->text = "Skip " + std::to_string(left);
}

void SimulatedAdNetwork::AddToDump(nlohmann::json& section) const {
    // A view that is not on screen appears as null, so readers of the dump can tell it from one
    // with no time left.
    nlohmann::json video = nullptr, splash = nullptr;
    if (m_video) {
        static const char* kPhases[] = {"waiting", "playing", "playAgain", "endCard", "failed"};
        video = {{"phase", kPhases[static_cast<int>(m_video->phase)]}, {"left", VideoLeft()}, {"fullScreen", m_video->fullScreen}};
    }
    if (m_splash) splash = {{"left", std::max(0.0, m_times.splash - m_splash->elapsed)}, {"type", m_splash->type}};
    // Replaces whatever the section held before.
    section = {{"mode", ModeName(m_mode)}, {"started", m_started}, {"loads", m_loads}, {"shows", m_shows}, {"video", video}, {"splash", splash}};
}

} // namespace mp
