// Base of everything in a scene that can be referred to, and Ref<T>, the handle that reads as absent once
// its target is destroyed.
#pragma once
#include <memory>

namespace mp {

class Object;

// Shared between an object and every handle to it; the object clears it when it dies.
struct LifeToken {
    Object* target;
};

class Object {
public:
    Object() : m_life(std::make_shared<LifeToken>(LifeToken{this})) {}
    virtual ~Object() { m_life->target = nullptr; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::shared_ptr<LifeToken>& Life() const { return m_life; }

protected:
    // Makes every handle read as absent before the memory goes (destroyed objects linger to frame end).
    void Kill() { m_life->target = nullptr; }

private:
    std::shared_ptr<LifeToken> m_life;
};

// A handle to a scene object or component. Keeps nothing alive; Get() is null once the target is gone.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : m_life(target ? static_cast<const Object*>(target)->Life() : nullptr) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}

    T* Get() const { return m_life && m_life->target ? static_cast<T*>(m_life->target) : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& other) const { return Get() == other.Get(); }
    bool operator==(const T* other) const { return Get() == other; }
    void Reset() { m_life.reset(); }

private:
    std::shared_ptr<LifeToken> m_life;
};

} // namespace mp
