// Base of every component, its lifecycle hooks, and the per-type record (name, factory, used hooks, fields).
#pragma once
#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace mp {

class Collider;
struct ControllerColliderHit;
class FieldReader;
class FieldReplayer;
class FieldWriter;
class MethodTable;
class Sequence;
class SequenceHandle;

namespace hook {
enum : uint32_t {
    FixedUpdate = 1u << 0,
    Update = 1u << 1,
    PostUpdate = 1u << 2,
};
}

struct ComponentType {
    std::string name;
    std::function<std::unique_ptr<Component>()> create;  // null for types that cannot be built from data
    uint32_t hooks = 0;
    void (*readFields)(Component&, FieldReader&) = nullptr;
    void (*writeFields)(Component&, FieldWriter&) = nullptr;
    void (*replayFields)(Component&, FieldReplayer&) = nullptr;
    void (*methods)(MethodTable&) = nullptr;
};

class Component : public Object {
public:
    ~Component() override;

    SceneObject& Owner() const { return *m_owner; }
    Transform& GetTransform() const { return m_owner->GetTransform(); }
    World& GetWorld() const { return m_owner->GetWorld(); }
    const ComponentType& Type() const { return *m_type; }
    const std::string& Name() const { return m_owner->Name(); }
    bool CompareTag(std::string_view tag) const { return m_owner->CompareTag(tag); }

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const { return m_enabled && m_owner->ActiveInHierarchy() && !m_owner->m_dormant; }
    bool IsDestroyed() const { return m_destroyed; }

    template <class T>
    T* GetComponent() const { return m_owner->GetComponent<T>(); }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const { return m_owner->GetComponentInChildren<T>(includeInactive); }
    template <class T>
    T* GetComponentInParent() const { return m_owner->GetComponentInParent<T>(); }

    // Update only while near the world's focus, catching up on waking (see UpdateCulling). For types that
    // override Update; others ignore it.
    void SetUpdateCulling(bool culled);
    bool UpdateCulled() const { return m_updateCulled; }

    // Runs a timed sequence owned by this component; it stops when the object is destroyed or deactivated.
    SequenceHandle StartSequence(Sequence sequence);
    void StopAllSequences();

    // Lifecycle, called by the engine.
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnStart() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void PostUpdate() {}
    // Before the first Update after a culled sleep: the frames and scaled seconds it slept through.
    virtual void CatchUp(int /*frames*/, float /*seconds*/) {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    // Contacts, called by the physics.
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnControllerColliderHit(const ControllerColliderHit&) {}
    // Adds derived state (world position, the clip playing...) to this component's dump section.
    virtual void AddToDump(nlohmann::json& /*section*/) {}

private:
    friend class SceneObject;
    friend class World;
    friend class UpdateCulling;
    SceneObject* m_owner = nullptr;
    const ComponentType* m_type = nullptr;
    bool m_enabled = true;
    bool m_created = false;
    bool m_started = false;
    bool m_queuedStart = false;  // in the world's list of components waiting for OnStart
    bool m_enabledCalled = false;
    bool m_destroyed = false;
    bool m_updateCulled = false;
    int32_t m_cullCell = -1;  // UpdateCulling's bookkeeping
    int32_t m_cullIndex = -1;
    long m_updatedFrame = -1;  // the frame of its last Update: never two in one frame
};

// Registry of component types by name, for scene and template files.
class ComponentRegistry {
public:
    static const ComponentType* Find(std::string_view name);
    static bool Register(const ComponentType* type);
};

// The record of a concrete component type T. Types declared with MP_COMPONENT carry their name and hooks.
template <class T>
const ComponentType& TypeOf();

namespace detail {
template <class T>
ComponentType MakeComponentType(const char* name, uint32_t hooks) {
    ComponentType type;
    type.name = name;
    if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
        type.create = [] { return std::unique_ptr<Component>(new T()); };
    type.hooks = hooks;
    return type;
}
} // namespace detail

// Field and method access are bound by MP_REGISTER_COMPONENT, in the type's own .cpp file.
template <class T>
ComponentType& MutableTypeOf() {
    static ComponentType type = detail::MakeComponentType<T>(T::StaticTypeName(), T::StaticHooks());
    return type;
}

template <class T>
const ComponentType& TypeOf() {
    return MutableTypeOf<T>();
}

template <class T>
T* SceneObject::GetComponent() const {
    for (const auto& c : m_components)
        if (!c->IsDestroyed())
            if (T* found = dynamic_cast<T*>(c.get())) return found;
    return nullptr;
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !m_activeInHierarchy) return nullptr;
    if (T* found = GetComponent<T>()) return found;
    for (const auto& child : m_children)
        if (T* found = child->GetComponentInChildren<T>(includeInactive)) return found;
    return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    auto visit = [&](auto& self, const SceneObject& o) -> void {
        if (!includeInactive && !o.m_activeInHierarchy) return;
        for (const auto& c : o.m_components)
            if (!c->IsDestroyed())
                if (T* found = dynamic_cast<T*>(c.get())) out.push_back(found);
        for (const auto& child : o.m_children) self(self, *child);
    };
    visit(visit, *this);
    return out;
}

template <class T>
T* SceneObject::GetComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->m_parent)
        if (T* found = o->GetComponent<T>()) return found;
    return nullptr;
}

template <class T, class... Args>
T* SceneObject::AddComponent(Args&&... args) {
    return static_cast<T*>(Attach(std::make_unique<T>(std::forward<Args>(args)...), TypeOf<T>()));
}

} // namespace mp

// Declares a component type inside its class: its name for data files and which hooks it uses (so the
// engine calls only those).
#define MP_COMPONENT(TypeName)                                                                           \
public:                                                                                                  \
    static const char* StaticTypeName() { return #TypeName; }                                            \
    static uint32_t StaticHooks() {                                                                      \
        uint32_t h = 0;                                                                                  \
        if (!std::is_same_v<decltype(&TypeName::FixedUpdate), void (::mp::Component::*)()>)              \
            h |= ::mp::hook::FixedUpdate;                                                                \
        if (!std::is_same_v<decltype(&TypeName::Update), void (::mp::Component::*)()>)                   \
            h |= ::mp::hook::Update;                                                                     \
        if (!std::is_same_v<decltype(&TypeName::PostUpdate), void (::mp::Component::*)()>)               \
            h |= ::mp::hook::PostUpdate;                                                                 \
        return h;                                                                                        \
    }                                                                                                    \
                                                                                                         \
public:

// Registers a component type by name for scene and template files, with its declared fields and
// methods; put it in the type's .cpp file after including "engine/assets/Fields.h".
#define MP_REGISTER_COMPONENT(TypeName) \
    static const bool s_mpRegistered_##TypeName = ::mp::RegisterComponent<TypeName>()
