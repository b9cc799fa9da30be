// Events of widgets (a button's click, a toggle's change): listeners bound by name in scene files and
// listeners added by code. Bound listeners call a component method registered in the type's method table.
#pragma once
#include "engine/scene/Component.h"

#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace mp {

// The methods a component type offers to scene bindings, by name.
class MethodTable {
public:
    using NoArg = std::function<void(Component&)>;
    using BoolArg = std::function<void(Component&, bool)>;
    using FloatArg = std::function<void(Component&, float)>;
    using Invoker = std::variant<NoArg, BoolArg, FloatArg>;

    template <class T>
    void operator()(const std::string& name, void (T::*method)()) {
        m_methods[name] = NoArg([method](Component& c) { (static_cast<T&>(c).*method)(); });
    }
    template <class T>
    void operator()(const std::string& name, void (T::*method)(bool)) {
        m_methods[name] = BoolArg([method](Component& c, bool v) { (static_cast<T&>(c).*method)(v); });
    }
    template <class T>
    void operator()(const std::string& name, void (T::*method)(float)) {
        m_methods[name] = FloatArg([method](Component& c, float v) { (static_cast<T&>(c).*method)(v); });
    }
    const Invoker* Find(const std::string& name) const {
        auto it = m_methods.find(name);
        return it == m_methods.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, Invoker> m_methods;
};

// A listener bound in data: a component (found by type on an object) and a method name.
struct BoundListener {
    Ref<Component> target;
    std::string targetPath;  // as written, for the dump
    std::string method;      // "Type.Method"
    MethodTable::Invoker invoker;
};

template <class... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;
    void AddListener(Listener l) { m_listeners.push_back({std::move(l), nullptr}); }
    // A listener that belongs to an object (it captures it): skipped and dropped once the object is gone.
    void AddListener(const Object& owner, Listener l) { m_listeners.push_back({std::move(l), owner.Life()}); }
    void RemoveAllListeners() { m_listeners.clear(); }
    void Invoke(Args... args) {
        // Copies: a listener may change the lists.
        auto bound = m_bound;
        for (auto& b : bound) {
            Component* c = b.target.Get();
            if (!c) continue;
            std::visit(
                [&](auto& fn) {
                    using Fn = std::decay_t<decltype(fn)>;
                    if constexpr (std::is_same_v<Fn, MethodTable::NoArg>) fn(*c);
                    else if constexpr (sizeof...(Args) == 1) {
                        if constexpr (std::is_same_v<Fn, MethodTable::BoolArg>) fn(*c, static_cast<bool>((args, ...)));
                        else fn(*c, static_cast<float>((args, ...)));
                    }
                },
                b.invoker);
        }
        std::erase_if(m_listeners, [](const Owned& l) { return l.owner && !l.owner->target; });
        auto listeners = m_listeners;
        for (auto& l : listeners)
            if (!l.owner || l.owner->target) l.fn(args...);  // an earlier listener may have destroyed it
    }
    std::vector<BoundListener>& Bound() { return m_bound; }
    const std::vector<BoundListener>& Bound() const { return m_bound; }
    size_t ListenerCount() const { return m_listeners.size() + m_bound.size(); }

private:
    struct Owned {
        Listener fn;
        std::shared_ptr<LifeToken> owner;  // null: a listener of nobody's, kept until removed
    };
    std::vector<BoundListener> m_bound;
    std::vector<Owned> m_listeners;
};

} // namespace mp
