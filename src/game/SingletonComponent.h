// Base of the scene-wide components: one registered instance per type and world, reachable through Instance().
#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/World.h"

#include <typeindex>

namespace mp {

template <class T>
class SingletonComponent : public Component {
public:
    // The instance registered in the current world, or null. Never creates one.
    static T* Instance() { return World::HasCurrent() ? InstanceIn(World::Current()) : nullptr; }
    static T* InstanceIn(const World& world) { return static_cast<T*>(world.Singleton(Slot())); }
    // True while the current world has a registered instance.
    static bool Exists() { return Instance() != nullptr; }

    // Creation step: a later instance of the same type in the same world stays alive but is not registered.
    void OnCreate() override {
        m_survivesSceneLoads = true;
        GetWorld().RegisterSingleton(Slot(), *this);
    }
    // Destruction step: only the registered instance unregisters.
    void OnDestroy() override { GetWorld().UnregisterSingleton(Slot(), *this); }
    bool SurvivesSceneLoads() const { return m_survivesSceneLoads; }

protected:
    // The component of type U on this object, added if there is none.
    template <class U>
    U* AddComponent() {
        if (U* existing = Owner().template GetComponent<U>()) return existing;
        return Owner().template AddComponent<U>();
    }

private:
    static size_t Slot() {
        static const size_t slot = World::SingletonSlot(std::type_index(typeid(T)));
        return slot;
    }
    // The game loads one scene only; the flag records the intent for any later scene change.
    bool m_survivesSceneLoads = false;
};

} // namespace mp
