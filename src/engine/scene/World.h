// The world: owns the scene objects, runs the frame in the engine's fixed order, and holds the clocks,
// the pointer, the random source and the engine systems (physics, tweens, audio...).
#pragma once
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Rect.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace mp {

class AssetDatabase;
class SequenceScheduler;
class Settings;
class UpdateCulling;

// Clocks of the current frame. All are virtual in headless mode.
struct Clock {
    float deltaTime = 0;          // scaled frame time (the fixed step inside FixedUpdate)
    float unscaledDeltaTime = 0;  // real frame time
    float timeScale = 1;
    double time = 0;              // scaled time since start
    double unscaledTime = 0;      // real time since start
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;  // longest scaled frame the fixed steps catch up on
    int targetFrameRate = -1;
    long frameCount = 0;
    bool inFixedStep = false;
};

// The primary pointer (mouse or first touch), in pixels with (0,0) at the bottom left.
struct Pointer {
    bool down = false;  // went down this frame
    bool up = false;    // went up this frame
    bool held = false;
    Vec2 position{0, 0};
};

// A part of the engine with its own per-frame work, driven by the world at its place in the frame.
class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    virtual void BeginFrame() {}                   // first of the frame, clocks advanced: input drivers (autoplay)
    virtual void FixedStep(float /*dt*/) {}        // after every FixedUpdate of a step (physics)
    virtual void AfterFixedStep(float /*dt*/) {}   // after the physics step (trigger callbacks)
    virtual void BeforeUpdate() {}                 // after the starts, before Update (pointer on widgets)
    virtual void AfterSequences() {}               // tweens
    virtual void BeforeDestroy(SceneObject&) {}    // an object is about to go
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world game code talks to on this thread: the one stepping or in a Scope, else the newest made
    // on this thread. Two worlds in one process each answer for themselves inside their own frames.
    static World& Current();
    static bool HasCurrent();
    // Makes a world the current one of this thread while it lives (the frame, a test reading one world).
    class Scope {
    public:
        explicit Scope(World& world);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        World* m_previous;
    };

    // Scene-wide components, one per type: the first to register keeps the place until it goes. Each type
    // has a number for the whole process (SingletonSlot), so asking every frame is an index, not a search.
    static size_t SingletonSlot(std::type_index type);
    Component* Singleton(size_t slot) const { return slot < m_singletons.size() ? m_singletons[slot].Get() : nullptr; }
    Component* Singleton(std::type_index type) const { return Singleton(SingletonSlot(type)); }
    bool RegisterSingleton(size_t slot, Component& component);
    void UnregisterSingleton(size_t slot, const Component& component);

    // The assets this world loads from: its search roots and its cache.
    AssetDatabase& Assets() { return *m_assets; }

    // Objects.
    SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr);
    const std::vector<std::unique_ptr<SceneObject>>& Roots() const { return m_roots; }
    // "/A/B" from the roots, or the first object of that name found depth-first.
    SceneObject* Find(std::string_view pathOrName) const;
    std::vector<SceneObject*> FindObjectsWithTag(std::string_view tag) const;
    template <class T>
    T* FindComponent() const;
    // Destroys at the end of this frame's update loop (before rendering).
    void Destroy(SceneObject* object);
    void Destroy(Component* component);
    // Destroys at once.
    void DestroyNow(SceneObject* object);
    void DestroyNow(Component* component);
    // Wakes objects built dormant by a loader: OnCreate and OnEnable in tree order.
    void Awaken(SceneObject* root);

    // The frame, in the engine's order; the render step is the caller's between the two halves. A paused
    // world does not step: no clock moves, nothing updates.
    void Step(float unscaledDeltaTime);
    // The application went to the background (focus lost, minimised) or came back. Pausing stores the
    // settings at once, since a backgrounded game may be ended without another word.
    void SetPaused(bool paused);
    bool Paused() const { return m_paused; }
    void EndOfFrame();

    // A system or tool asks for the run to end after this frame; the headless and desktop loops stop then.
    void RequestQuit() { m_quitRequested = true; }
    bool QuitRequested() const { return m_quitRequested; }
    // A driver that ends the run itself (an autoplayer) holds it open: a headless run without a frame
    // limit then lasts until the quit request rather than one second.
    void SetRunsUntilQuit(bool v) { m_runsUntilQuit = v; }
    bool RunsUntilQuit() const { return m_runsUntilQuit; }

    Clock& Time() { return m_clock; }
    const Clock& Time() const { return m_clock; }
    Pointer& Input() { return m_pointer; }
    Random& Rng() { return m_random; }
    Vec2 ScreenSize() const { return m_screenSize; }
    void SetScreenSize(Vec2 size) { m_screenSize = size; }
    // What the screen's cut-outs and system bars leave free, as pixel insets from its edges (x left,
    // y bottom, z right, w top); the platform sets them (none on the desktop).
    Vec4 SafeInsets() const { return m_safeInsets; }
    void SetSafeInsets(Vec4 insets) { m_safeInsets = glm::max(insets, Vec4(0)); }
    // The free part of the screen in pixels; never empty while the screen is not.
    Rect SafeArea() const;
    SequenceScheduler& Sequences() { return *m_sequences; }
    UpdateCulling& Culling() { return *m_culling; }
    // The stored settings the game reads and writes; the world owns them and saves them when it ends.
    void SetSettings(std::unique_ptr<Settings> settings);
    Settings& Prefs();

    // Systems: one per type, created on first ask.
    template <class T>
    T& System();
    template <class T>
    T* FindSystem() const;

    // Extra state for the dump lines, by section name (sounds, music...).
    using DumpSection = std::function<nlohmann::json()>;
    void SetDumpSection(const std::string& name, DumpSection section) { m_dumpSections[name] = std::move(section); }
    const std::map<std::string, DumpSection>& DumpSections() const { return m_dumpSections; }

    // While a scope lives, created objects are dormant: loaders build whole trees, then call Awaken.
    class DormantScope {
    public:
        explicit DormantScope(World& world) : m_world(world) { ++m_world.m_dormantDepth; }
        ~DormantScope() { --m_world.m_dormantDepth; }
        DormantScope(const DormantScope&) = delete;
        DormantScope& operator=(const DormantScope&) = delete;

    private:
        World& m_world;
    };

    // Counts of the per-phase lists, for tests and the benchmark.
    size_t UpdateListSize() const { return m_update.size(); }

private:
    friend class SceneObject;
    friend class Component;
    void Attached(Component& c);
    void UpdateCullingChanged(Component& c);
    void CallCreate(Component& c);
    void CallEnable(Component& c);
    void CallDisable(Component& c);
    void OnActivationChanged(SceneObject& object, bool active);
    void RetireTree(SceneObject& object);
    void RetireComponent(Component& c);
    void Bury(std::unique_ptr<SceneObject> object);
    void Bury(std::unique_ptr<Component> component);
    void CollectGarbage();
    void RunStarts();
    void RunPhase(std::vector<Component*>& list, void (Component::*hook)(), bool skipCulled = false);
    void RunCulledUpdates();
    void FlushDestroys();
    void AwakenTree(SceneObject& object);
    void Teardown();

    std::vector<std::unique_ptr<SceneObject>> m_roots;
    std::vector<Component*> m_fixedUpdate, m_update, m_postUpdate, m_pendingStart;
    // Destroyed objects wait here until no phase list is being walked.
    std::vector<std::unique_ptr<SceneObject>> m_deadObjects;
    std::vector<std::unique_ptr<Component>> m_deadComponents;
    int m_iterating = 0;
    int m_dormantDepth = 0;
    std::vector<Ref<SceneObject>> m_destroyQueue;
    std::vector<Ref<Component>> m_componentDestroyQueue;
    Clock m_clock;
    Pointer m_pointer;
    Random m_random;
    Vec2 m_screenSize{540, 960};
    Vec4 m_safeInsets{0, 0, 0, 0};
    bool m_paused = false;
    double m_fixedAccumulator = 0;
    std::unique_ptr<SequenceScheduler> m_sequences;
    std::unique_ptr<UpdateCulling> m_culling;
    bool m_updateListHasCulled = false;  // culled components wait to leave m_update
    std::vector<std::pair<std::type_index, std::unique_ptr<WorldSystem>>> m_systems;
    std::map<std::string, DumpSection> m_dumpSections;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<AssetDatabase> m_assets;
    std::vector<Ref<Component>> m_singletons;  // by SingletonSlot
    bool m_quitRequested = false;
    bool m_runsUntilQuit = false;
};

// The components of one update list and their objects lie apart in memory, and waiting for each in
// turn is a large part of what a light update costs: a walk asks for the components twice this far ahead and for
// the objects of those this far ahead (their component has arrived by then).
constexpr size_t kPrefetchAhead = 4;
inline void PrefetchForUpdate(const Component& c) {
    const char* object = reinterpret_cast<const char*>(&c.Owner());
    __builtin_prefetch(object);
    __builtin_prefetch(object + 64);
}

template <class T>
T* World::FindComponent() const {
    for (const auto& root : m_roots)
        if (T* found = root->GetComponentInChildren<T>(true)) return found;
    return nullptr;
}

template <class T>
T& World::System() {
    if (T* found = FindSystem<T>()) return *found;
    m_systems.emplace_back(std::type_index(typeid(T)), std::make_unique<T>(*this));
    return static_cast<T&>(*m_systems.back().second);
}

template <class T>
T* World::FindSystem() const {
    for (const auto& [type, system] : m_systems)
        if (type == std::type_index(typeid(T))) return static_cast<T*>(system.get());
    return nullptr;
}

} // namespace mp
