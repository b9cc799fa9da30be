// The world's frame loop, object creation and destruction, and the lifecycle calls in their order.
#include "engine/scene/World.h"

#include "engine/assets/AssetDatabase.h"
#include "engine/coro/Sequence.h"
#include "engine/core/Log.h"
#include "engine/scene/UpdateCulling.h"
#include "engine/store/Settings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_map>

namespace mp {
namespace {
// Runs a world's frames and owns its objects from creation to freeing. Step advances the clock,
// then runs fixed steps, starts, updates, culled updates, sequences, post-updates and queued
// destroys, in that order. The phase lists hold plain pointers, so destruction has two stages: the
// hooks run and the object is flagged, then CollectGarbage purges the lists and frees memory once
// m_iterating is back to 0. The current world is kept per thread, and Scope switches it for the
// duration of a call.
thread_local World* t_current = nullptr;
// The worlds made on this thread, oldest first: when the current one goes, the newest left takes over.
thread_local std::vector<World*> t_made;
// Fixed-step catch-up tolerates float drift in the accumulator.
constexpr double kStepEpsilon = 1e-7;
} // namespace

World::World()
    : m_sequences(std::make_unique<SequenceScheduler>(*this)), m_culling(std::make_unique<UpdateCulling>(*this)),
      m_assets(std::make_unique<AssetDatabase>()) {
    t_made.push_back(this);
    t_current = this;
}

World::~World() {
    {
        Scope scope(*this);  // the last OnDestroy calls still reach this world's singletons and assets
        Teardown();
    }
    std::erase(t_made, this);
    // The Scope above has already restored the previous current world, so a replacement is needed
    // only if that was this one. With A, B and C made in that order and C current, destroying C
    // makes B current.
    if (t_current == this) t_current = t_made.empty() ? nullptr : t_made.back();
}

void World::Teardown() {
    ++m_iterating;  // nothing is freed until every hook has run
    // All trees are retired before any root leaves m_roots, so a late hook can still reach the
    // other objects.
    for (auto& root : m_roots) RetireTree(*root);
    for (auto& root : m_roots) m_deadObjects.push_back(std::move(root));
    m_roots.clear();
    --m_iterating;
    // Must come after the hooks, since RetireComponent stops each component's sequences through
    // it. The systems are released only after the objects are freed.
    m_sequences.reset();
    m_deadObjects.clear();
    m_deadComponents.clear();
    m_systems.clear();
    m_settings.reset();  // saves what is pending
    m_singletons.clear();
}

// Scopes nest and must close in reverse order: inside a scope for A, one for B makes B current,
// and A is current again when it ends.
World::Scope::Scope(World& world) : m_previous(t_current) { t_current = &world; }
World::Scope::~Scope() { t_current = m_previous; }

// Returns a reference, so with no world it logs and ends the process. Code that may run without
// one should ask HasCurrent first.
World& World::Current() {
    if (!t_current) {
        Log::Error("no world exists on this thread");
        std::terminate();
    }
    return *t_current;
}

bool World::HasCurrent() { return t_current != nullptr; }

size_t World::SingletonSlot(std::type_index type) {
    // Worlds on several threads (the windowed start) may number a type for the first time together.
    static std::mutex lock;
    static std::unordered_map<std::type_index, size_t> slots;
    const std::lock_guard<std::mutex> guard(lock);
    // A type seen for the first time gets the next number (0, 1, 2 and so on) and a known one
    // keeps its own. The numbering is shared by all worlds, so a world's m_singletons may have
    // empty slots.
    return slots.emplace(type, slots.size()).first->second;
}

bool World::RegisterSingleton(size_t slot, Component& component) {
    if (slot >= m_singletons.size()) m_singletons.resize(slot + 1);
    Ref<Component>& place = m_singletons[slot];
    // The first live component keeps the slot; a later one is refused until the holder is gone or
    // unregistered.
    if (place.Get()) return false;
    place = Ref<Component>(&component);
    return true;
}

void World::UnregisterSingleton(size_t slot, const Component& component) {
    // Compares the holder, so a refused duplicate that goes away does not unregister the one in
    // use.
    if (slot < m_singletons.size() && m_singletons[slot].Get() == &component) m_singletons[slot].Reset();
}

void World::SetSettings(std::unique_ptr<Settings> settings) { m_settings = std::move(settings); }

Rect World::SafeArea() const {
    // Returns start and length along one axis. Size 1000 with insets 50 and 30 gives 50 and 920;
    // insets 600 and 500 leave nothing, so it gives 499.5 and 1.
    auto span = [](float size, float low, float high) {
        size = std::max(size, 0.0f);
        // Insets that leave nothing free keep the middle pixel: the interface still has a place to lay out.
        if (low + high >= size) return std::pair(std::max(0.0f, size * 0.5f - 0.5f), std::min(size, 1.0f));
        return std::pair(low, size - low - high);
    };
    const auto [x, width] = span(m_screenSize.x, m_safeInsets.x, m_safeInsets.z);
    const auto [y, height] = span(m_screenSize.y, m_safeInsets.y, m_safeInsets.w);
    return {x, y, width, height};
}

Settings& World::Prefs() {
    if (!m_settings) {
        // Nobody chose a place: keep the values in a private temporary folder rather than a user's data.
        std::error_code ec;
        // The world's address is part of the name, so two worlds alive in one process do not share
        // a folder.
        auto dir = std::filesystem::temp_directory_path(ec) / ("munchpunch-unsaved-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
        Log::Warning("no settings store was set; using " + dir.string());
        m_settings = Settings::Open(dir);
    }
    return *m_settings;
}

SceneObject* World::CreateObject(std::string name, SceneObject* parent) {
    auto object = std::make_unique<SceneObject>(*this, std::move(name));
    SceneObject* raw = object.get();
    // An object made under a dormant parent is dormant too, so its components stay silent until
    // Awaken clears the whole tree.
    raw->m_dormant = m_dormantDepth > 0 || (parent && parent->m_dormant);
    raw->m_parent = parent;
    raw->m_activeInHierarchy = parent ? parent->m_activeInHierarchy : true;
    (parent ? parent->m_children : m_roots).push_back(std::move(object));
    return raw;
}

SceneObject* World::Find(std::string_view pathOrName) const {
    if (pathOrName.empty()) return nullptr;
    // "/Root/Arm/Hand" picks the root named Root and asks it for "Arm/Hand"; "/Root" returns the
    // root itself. The first living root of that name decides, and later ones of the same name are
    // not tried.
    if (pathOrName.front() == '/') {
        std::string_view rest = pathOrName.substr(1);
        const size_t slash = rest.find('/');
        const std::string_view rootName = rest.substr(0, slash);
        for (const auto& root : m_roots)
            if (!root->IsDestroyed() && root->Name() == rootName)
                return slash == std::string_view::npos ? root.get() : root->Find(rest.substr(slash + 1));
        return nullptr;
    }
    for (const auto& root : m_roots)
        if (SceneObject* found = root->FindInDescendants(pathOrName); found && !found->IsDestroyed()) return found;
    return nullptr;
}

std::vector<SceneObject*> World::FindObjectsWithTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    auto visit = [&](auto& self, SceneObject& o) -> void {
        // An inactive or destroyed object hides its whole subtree, whatever tags its children
        // have.
        if (o.IsDestroyed() || !o.ActiveInHierarchy()) return;
        if (o.CompareTag(tag)) out.push_back(&o);
        for (const auto& child : o.Children()) self(self, *child);
    };
    for (const auto& root : m_roots) visit(visit, *root);
    return out;
}

// ---- lifecycle --------------------------------------------------------------------------------------

void World::Attached(Component& c) {
    if (c.m_type->hooks & hook::FixedUpdate) m_fixedUpdate.push_back(&c);
    if (c.m_type->hooks & hook::Update) m_update.push_back(&c);
    if (c.m_type->hooks & hook::PostUpdate) m_postUpdate.push_back(&c);
    // Queued even when the object is dormant or off: RunStarts drops it then, and CallEnable
    // queues it again later.
    c.m_queuedStart = true;
    m_pendingStart.push_back(&c);
    SceneObject& o = *c.m_owner;
    if (o.m_dormant || !o.m_activeInHierarchy) return;
    CallCreate(c);
    // Checked again because OnCreate may have disabled or destroyed the component, or switched its
    // object off.
    if (c.m_enabled && !c.m_destroyed && o.m_activeInHierarchy) CallEnable(c);
}

void World::UpdateCullingChanged(Component& c) {
    if (c.m_updateCulled) {
        m_culling->Add(c);
        // The component is not taken out here because m_update may be in the middle of a walk,
        // where erasing would shift entries; RunPhase skips it meanwhile.
        m_updateListHasCulled = true;  // leaves m_update before its next walk
    } else {
        m_culling->Remove(c);
        // A component culled and unculled before the list was cleaned is still in it; a second
        // entry would update it twice a frame.
        if (std::find(m_update.begin(), m_update.end(), &c) == m_update.end()) m_update.push_back(&c);
    }
}

void World::CallCreate(Component& c) {
    if (c.m_created) return;
    // Set before the hook, so an activation change made inside OnCreate cannot call it again.
    c.m_created = true;
    c.OnCreate();
}

void World::CallEnable(Component& c) {
    if (c.m_enabledCalled || c.m_destroyed) return;
    c.m_enabledCalled = true;
    if (!c.m_started && !c.m_queuedStart) {
        c.m_queuedStart = true;
        m_pendingStart.push_back(&c);
    }
    c.OnEnable();
}

void World::CallDisable(Component& c) {
    // Keeps the hooks paired: OnDisable runs only after an OnEnable, and once for each.
    if (!c.m_enabledCalled) return;
    c.m_enabledCalled = false;
    c.OnDisable();
}

void World::OnActivationChanged(SceneObject& object, bool active) {
    if (object.m_dormant || object.m_destroyed) return;
    // Index loop: a hook may add components to this object.
    for (size_t i = 0; i < object.m_components.size(); ++i) {
        Component& c = *object.m_components[i];
        if (c.m_destroyed) continue;
        if (active) {
            CallCreate(c);
            if (c.m_enabled && object.m_activeInHierarchy) CallEnable(c);
        } else {
            CallDisable(c);
            // Switching the object off also ends its components' sequences; switching it on again
            // does not resume them.
            m_sequences->StopAll(c);
        }
    }
}

void World::Awaken(SceneObject* root) {
    if (!root) return;
    Scope scope(*this);
    auto clear = [](auto& self, SceneObject& o) -> void {
        o.m_dormant = false;
        for (const auto& child : o.m_children) self(self, *child);
    };
    // The whole tree is cleared before the first hook runs; otherwise objects a hook creates below
    // a still dormant child would inherit its dormancy and miss their hooks.
    clear(clear, *root);
    AwakenTree(*root);
}

void World::AwakenTree(SceneObject& object) {
    // Inactive branches are left without OnCreate; they get it when they are first activated.
    if (object.m_destroyed || !object.m_activeInHierarchy) return;
    OnActivationChanged(object, true);
    for (size_t i = 0; i < object.m_children.size(); ++i) AwakenTree(*object.m_children[i]);
}

// ---- destruction ------------------------------------------------------------------------------------

void World::Destroy(SceneObject* object) {
    // Only queues: the hooks run in FlushDestroys, so the object stays usable for the rest of the
    // frame's phases. The flag stops a second entry.
    if (object && !object->m_destroyed && !object->m_destroyQueued) {
        object->m_destroyQueued = true;
        m_destroyQueue.emplace_back(object);
    }
}

void World::Destroy(Component* component) {
    if (component && !component->m_destroyed) m_componentDestroyQueue.emplace_back(component);
}

void World::RetireComponent(Component& c) {
    if (c.m_destroyed) return;
    CallDisable(c);
    m_sequences->StopAll(c);
    // Set after OnDisable but before OnDestroy, so a hook that destroys the component again
    // returns at the first check.
    c.m_destroyed = true;
    if (c.m_updateCulled) m_culling->Remove(c);
    // A component that was never created, such as one on an object that stayed inactive, gets no
    // OnDestroy.
    if (c.m_created) c.OnDestroy();
    c.Kill();
}

void World::RetireTree(SceneObject& object) {
    if (object.m_destroyed) return;
    object.m_destroyed = true;
    // Systems hear of each object before its components' hooks run, and a parent is retired before
    // its children.
    for (auto& [type, system] : m_systems) system->BeforeDestroy(object);
    for (size_t i = 0; i < object.m_components.size(); ++i) RetireComponent(*object.m_components[i]);
    for (size_t i = 0; i < object.m_children.size(); ++i) RetireTree(*object.m_children[i]);
    object.Kill();
}

void World::DestroyNow(SceneObject* object) {
    if (!object || object->m_destroyed) return;
    // Holds off freeing while hooks run, since a nested DestroyNow would otherwise free objects
    // these loops still use. Called from an Update, the count goes 1, 2, 1 and the memory is kept
    // until the phase ends.
    ++m_iterating;
    RetireTree(*object);
    --m_iterating;
    // Hooks may have moved the object; detach it from wherever it is now.
    auto& siblings = object->m_parent ? object->m_parent->m_children : m_roots;
    auto it = std::find_if(siblings.begin(), siblings.end(), [object](const auto& p) { return p.get() == object; });
    if (it != siblings.end()) {
        std::unique_ptr<SceneObject> owned = std::move(*it);
        siblings.erase(it);
        m_deadObjects.push_back(std::move(owned));
    }
    CollectGarbage();
}

void World::DestroyNow(Component* component) {
    if (!component || component->m_destroyed) return;
    ++m_iterating;
    RetireComponent(*component);
    --m_iterating;
    auto& list = component->m_owner->m_components;
    auto it = std::find_if(list.begin(), list.end(), [component](const auto& p) { return p.get() == component; });
    if (it != list.end()) {
        std::unique_ptr<Component> owned = std::move(*it);
        list.erase(it);
        m_deadComponents.push_back(std::move(owned));
    }
    CollectGarbage();
}

void World::CollectGarbage() {
    if (m_iterating > 0 || (m_deadObjects.empty() && m_deadComponents.empty())) return;
    auto gone = [](Component* c) { return c->m_destroyed; };
    // The lists must be purged before anything is freed, because the test reads the component
    // itself. RunPhase and RunStarts rely on this not happening during their walks.
    for (auto* list : {&m_fixedUpdate, &m_update, &m_postUpdate, &m_pendingStart})
        list->erase(std::remove_if(list->begin(), list->end(), gone), list->end());
    // Freeing may run destructors that destroy more; swap first.
    auto objects = std::move(m_deadObjects);
    auto components = std::move(m_deadComponents);
    m_deadObjects.clear();
    m_deadComponents.clear();
    objects.clear();
    components.clear();
}

void World::FlushDestroys() {
    // OnDestroy hooks may queue more, so it repeats until both queues are empty instead of leaving
    // them for the next frame.
    while (!m_destroyQueue.empty() || !m_componentDestroyQueue.empty()) {
        auto objects = std::move(m_destroyQueue);
        auto components = std::move(m_componentDestroyQueue);
        m_destroyQueue.clear();
        m_componentDestroyQueue.clear();
        for (auto& c : components) DestroyNow(c.Get());
        for (auto& o : objects) DestroyNow(o.Get());
    }
}

// ---- the frame --------------------------------------------------------------------------------------

void World::RunStarts() {
    ++m_iterating;
    // Index loop: OnStart may add components, which start in this same pass.
    for (size_t i = 0; i < m_pendingStart.size(); ++i) {
        Component* c = m_pendingStart[i];
        if (c->m_destroyed || c->m_started) continue;
        // One that an OnStart later in this pass enables is queued again at the end and still
        // starts now.
        if (!c->IsActiveAndEnabled()) {
            // Off for now: it is queued again when it is enabled, so sleeping objects cost nothing here.
            c->m_queuedStart = false;
            continue;
        }
        c->m_started = true;
        c->OnStart();
    }
    m_pendingStart.clear();
    --m_iterating;
    CollectGarbage();
}

void World::RunPhase(std::vector<Component*>& list, void (Component::*hookFn)(), bool skipCulled) {
    ++m_iterating;
    // The list may grow and reallocate during the walk, so it goes by index; entries are not
    // erased until the phase is over.
    const size_t count = list.size();  // components added during the phase wait for the next frame
    for (size_t i = 0; i < count; ++i) {
        if (i + 2 * kPrefetchAhead < count) __builtin_prefetch(list[i + 2 * kPrefetchAhead]);
        if (i + kPrefetchAhead < count) PrefetchForUpdate(*list[i + kPrefetchAhead]);
        Component* c = list[i];
        // A component culled during this walk is run by the culling from now on.
        if (skipCulled && c->m_updateCulled) continue;
        if (c->m_started && !c->m_destroyed && c->IsActiveAndEnabled()) {
            // Stamped before the hook: if Update turns culling on for its own component, the
            // culled run later this frame sees the stamp and does not update it twice.
            if (skipCulled) c->m_updatedFrame = m_clock.frameCount;
            (c->*hookFn)();
        }
    }
    --m_iterating;
    CollectGarbage();
}

void World::RunCulledUpdates() {
    ++m_iterating;
    m_culling->Run();
    --m_iterating;
    CollectGarbage();
}

void World::SetPaused(bool paused) {
    if (paused == m_paused) return;
    m_paused = paused;
    // Saves only on the change from running to paused, and only an existing store; pausing does
    // not create one through Prefs.
    if (paused && m_settings && m_settings->IsPersistent() && !m_settings->Save()) Log::Warning("settings not stored on pause; they stay in memory");
}

void World::Step(float unscaledDeltaTime) {
    if (m_paused) return;
    Scope scope(*this);
    Clock& clock = m_clock;
    clock.unscaledDeltaTime = unscaledDeltaTime;
    clock.deltaTime = unscaledDeltaTime * clock.timeScale;
    clock.unscaledTime += unscaledDeltaTime;
    clock.time += clock.deltaTime;
    ++clock.frameCount;
    for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i].second->BeginFrame();

    // The cap limits how many fixed steps one long frame can demand; time above it is dropped from
    // the fixed steps, though clock.time keeps it.
    m_fixedAccumulator += std::min(clock.deltaTime, clock.maximumDeltaTime);
    // A step of zero or less would never drain the accumulator, so fixed steps are skipped
    // altogether.
    if (clock.fixedDeltaTime > 0) {
        const float frameDelta = clock.deltaTime;
        clock.inFixedStep = true;
        // FixedUpdate reads the fixed step as deltaTime; the frame's own value is put back after
        // the loop.
        clock.deltaTime = clock.fixedDeltaTime;
        // With a step of 0.02 and 0.05 accumulated, two steps run and 0.01 carries over to the
        // next frame. The epsilon lets a sum that rounding left just below 0.02 still count as a
        // step.
        while (m_fixedAccumulator + kStepEpsilon >= clock.fixedDeltaTime) {
            RunPhase(m_fixedUpdate, &Component::FixedUpdate);
            // Index loops: a contact handler may create a system.
            for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i].second->FixedStep(clock.fixedDeltaTime);
            for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i].second->AfterFixedStep(clock.fixedDeltaTime);
            m_fixedAccumulator -= clock.fixedDeltaTime;
        }
        clock.inFixedStep = false;
        clock.deltaTime = frameDelta;
    }

    // Before the Update phase, so OnStart comes before a component's first Update. Fixed steps
    // have already run, so a component started here gets its first FixedUpdate in a later frame.
    RunStarts();
    // Index loop: a widget handler may create a system.
    for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i].second->BeforeUpdate();
    if (m_updateListHasCulled) {
        // Done between walks, when no loop holds an index into m_update.
        std::erase_if(m_update, [](const Component* c) { return c->m_updateCulled; });
        m_updateListHasCulled = false;
    }
    RunPhase(m_update, &Component::Update, true);
    RunCulledUpdates();
    m_sequences->RunFrame();
    for (size_t i = 0; i < m_systems.size(); ++i) m_systems[i].second->AfterSequences();
    RunPhase(m_postUpdate, &Component::PostUpdate);
    // Last, so objects queued for destruction during the frame still take part in its PostUpdate.
    FlushDestroys();
}

void World::EndOfFrame() {
    Scope scope(*this);
    m_sequences->RunEndOfFrame();
    // A second flush, so what the end-of-frame sequences queued does not last into the next frame.
    // Unlike Step, this method does not check for pause.
    FlushDestroys();
}

} // namespace mp
