// Base of the scene-wide components: one registered instance per type, reachable through Instance().
#pragma once
#include "engine/scene/Component.h"

namespace mp {

template <class T>
class SingletonComponent : public Component {
public:
    // The registered instance, or null. Never creates one.
    static T* Instance() { return s_instance.Get(); }
    // True while a registered instance is alive.
    static bool Exists() { return s_exists && s_instance.Get() != nullptr; }

    // Creation step: a later instance of the same type stays alive but is not registered.
    void OnCreate() override {
        m_survivesSceneLoads = true;
        if (s_instance.Get()) return;
        s_instance = Ref<T>(static_cast<T*>(this));
        s_exists = true;
    }
    // Destruction step: only the registered instance unregisters.
    void OnDestroy() override {
        if (s_instance.Get() != static_cast<T*>(this)) return;
        s_instance.Reset();
        s_exists = false;
    }
    bool SurvivesSceneLoads() const { return m_survivesSceneLoads; }

protected:
    // The component of type U on this object, added if there is none.
    template <class U>
    U* AddComponent() {
        if (U* existing = Owner().template GetComponent<U>()) return existing;
        return Owner().template AddComponent<U>();
    }

private:
    // The game loads one scene only; the flag records the intent for any later scene change.
    bool m_survivesSceneLoads = false;
    static inline Ref<T> s_instance;
    static inline bool s_exists = false;
};

} // namespace mp
