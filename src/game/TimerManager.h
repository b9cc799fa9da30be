// Repeating timers driven by the physics step, identified by their callback.
#pragma once
#include "engine/coro/Sequence.h"
#include "game/SingletonComponent.h"

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <typeindex>

namespace mp {

// A callback with an identity: the same method on the same object (or the same free function) always
// makes an equal TimerCallback, and equal callbacks share one key of their world's timer manager.
// A callback on a scene object or component holds a Ref: once its object is destroyed it is dead, calls
// nothing, and its timer is dropped.
class TimerCallback {
public:
    TimerCallback() = default;
    template <class T>
    TimerCallback(T* object, void (T::*method)()) {
        if (!object || !method) return;
        if constexpr (std::is_base_of_v<Object, T>) {
            m_owner = object->Life();
            m_call = [ref = Ref<T>(object), method] {
                if (T* alive = ref.Get()) (alive->*method)();
            };
        } else {
            m_call = [object, method] { (object->*method)(); };
        }
        SetIdentity(object, std::type_index(typeid(T)), &method, sizeof(method));
    }
    TimerCallback(void (*function)()) {
        if (!function) return;
        m_call = function;
        SetIdentity(nullptr, std::type_index(typeid(void)), &function, sizeof(function));
    }

    explicit operator bool() const { return static_cast<bool>(m_call); }
    void operator()() const {
        if (m_call && !Dead()) m_call();
    }
    // Its object was destroyed.
    bool Dead() const { return m_owner && !m_owner->target; }
    // Object address, type and pointer bytes; empty for an empty callback.
    const std::string& Identity() const { return m_identity; }

private:
    void SetIdentity(const void* object, std::type_index type, const void* bytes, size_t size);
    std::function<void()> m_call;
    std::shared_ptr<LifeToken> m_owner;  // for callbacks on scene objects
    std::string m_identity;  // object address, type and pointer bytes
};

class TimerItem {
public:
    explicit TimerItem(float eTime) : _eTime(eTime), _dTime(eTime) {}

    TimerCallback mIntervalHandler;

    float eTime() const { return _eTime; }
    float dTime() const { return _dTime; }
    float escapeTime() const { return _escapeTime; }
    bool over() const { return _bOver; }
    void over(bool value) { _bOver = value; }
    // Its manager's key for the callback; 1 (no callback) for an item no manager made.
    int Key() const { return _key; }

    void Reset();
    void UpdateTime(float dt);

private:
    friend class TimerManager;
    int _key = 1;
    float _eTime;
    float _dTime;
    float _escapeTime = 0;
    bool _bOver = false;
};

class TimerManager : public SingletonComponent<TimerManager> {
    MP_COMPONENT(TimerManager)
public:
    // Items are shared so that a returned item stays valid while the caller holds it.
    std::map<int, std::shared_ptr<TimerItem>> timersDic;
    std::map<int, std::shared_ptr<TimerItem>> timerTempDic;

    // Registers the timer of `handle`, or restarts an existing one (keeping its first interval).
    std::shared_ptr<TimerItem> Add(float eTime, TimerCallback handle);
    // Marks the active timer of `handle` for removal; pending timers are not marked.
    void Remove(const TimerCallback& handle);
    std::shared_ptr<TimerItem> GetTimersDic(int key) const;
    // The key of a callback in this world: a number given to each distinct identity the first time this
    // manager sees it (from 2 on; 1 stands for "no callback"), so different callbacks never share a key,
    // which a plain hash could not promise.
    int KeyOf(const TimerCallback& handle);

    void FixedUpdate() override;

private:
    Sequence Merge();
    std::map<std::string, int> m_keys;  // identity to key
};

} // namespace mp
