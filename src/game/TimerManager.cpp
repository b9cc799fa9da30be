// Timer items, their keys, and the manager's physics step and merge.
#include "game/TimerManager.h"

#include "engine/assets/Fields.h"
#include "engine/scene/World.h"

#include <vector>

namespace mp {

MP_REGISTER_COMPONENT(TimerManager);

void TimerCallback::SetIdentity(const void* object, std::type_index type, const void* bytes, size_t size) {
    m_identity.assign(reinterpret_cast<const char*>(&object), sizeof(object));
    m_identity.append(type.name());
    m_identity.push_back('\0');
    m_identity.append(static_cast<const char*>(bytes), size);
}

int TimerManager::KeyOf(const TimerCallback& handle) {
    if (!handle) return 1;
    auto [it, inserted] = m_keys.emplace(handle.Identity(), static_cast<int>(m_keys.size()) + 2);
    return it->second;
}

void TimerItem::Reset() {
    _bOver = false;
    _dTime = _eTime;
    _escapeTime = 0;
}

void TimerItem::UpdateTime(float dt) {
    _dTime -= dt;
    _escapeTime += dt;
    if (_dTime > 0) return;
    // The overshoot is dropped: the next interval starts whole.
    _dTime = _eTime;
    mIntervalHandler();
}

std::shared_ptr<TimerItem> TimerManager::Add(float eTime, TimerCallback handle) {
    const int key = KeyOf(handle);
    std::shared_ptr<TimerItem> item = GetTimersDic(key);
    // A dead timer of the same key (its object went, another came at its address) is not this one.
    if (!item || item->mIntervalHandler.Dead()) {
        timersDic.erase(key);
        item = std::make_shared<TimerItem>(eTime);
        item->_key = key;
        item->mIntervalHandler = std::move(handle);
        timerTempDic[key] = item;
        return item;
    }
    item->Reset();
    return item;
}

void TimerManager::Remove(const TimerCallback& handle) {
    if (auto it = timersDic.find(KeyOf(handle)); it != timersDic.end()) it->second->over(true);
}

std::shared_ptr<TimerItem> TimerManager::GetTimersDic(int key) const {
    if (auto it = timersDic.find(key); it != timersDic.end()) return it->second;
    if (auto it = timerTempDic.find(key); it != timerTempDic.end()) return it->second;
    return nullptr;
}

void TimerManager::FixedUpdate() {
    if (timersDic.empty() && timerTempDic.empty()) return;
    const float step = GetWorld().Time().fixedDeltaTime;
    std::vector<int> finished;
    // A callback may add or remove timers; walk a copy so the map never changes under the walk.
    auto active = timersDic;
    for (auto& [key, item] : active) {
        // A timer whose object was destroyed is skipped and dropped.
        if (item->mIntervalHandler.Dead()) {
            finished.push_back(key);
            continue;
        }
        item->UpdateTime(step);
        if (item->over()) finished.push_back(item->Key());
    }
    for (int key : finished) timersDic.erase(key);
    StartSequence(Merge());
}

Sequence TimerManager::Merge() {
    co_await NextFrame{};
    for (auto& [key, item] : timerTempDic)
        if (!item->mIntervalHandler.Dead()) timersDic.emplace(key, item);  // an active key keeps its timer
    timerTempDic.clear();
}

} // namespace mp
