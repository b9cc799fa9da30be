// Component enable state, its sequences, and the registry of component types by name.
#include "engine/scene/Component.h"

#include "engine/coro/Sequence.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"

#include <map>

namespace mp {

Component::~Component() = default;

// The flag is stored before the world is told, so code run by that call already reads the new
// state. Before creation, after destruction or on an inactive object only the flag changes.
void Component::SetEnabled(bool enabled) {
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    if (!m_created || m_destroyed || !m_owner->ActiveInHierarchy()) return;
    if (enabled)
        GetWorld().CallEnable(*this);
    else
        GetWorld().CallDisable(*this);
}

// Does nothing for a type whose hooks lack Update, so the world hears only of real changes to
// components that it updates.
void Component::SetUpdateCulling(bool culled) {
    if (m_updateCulled == culled || m_destroyed || !(m_type->hooks & hook::Update)) return;
    m_updateCulled = culled;
    GetWorld().UpdateCullingChanged(*this);
}

SequenceHandle Component::StartSequence(Sequence sequence) {
    // An inactive object cannot start a sequence.
    if (m_destroyed || !m_owner->ActiveInHierarchy()) return {};
    // The enabled flag plays no part here: a disabled component on an active object can still
    // start a sequence.
    return GetWorld().Sequences().Start(*this, std::move(sequence));
}

void Component::StopAllSequences() { GetWorld().Sequences().StopAll(*this); }

namespace {
// Built on first use because registrations run from static initialisers in other .cpp files, whose
// order is not fixed. std::less<> lets Find search by string_view without making a string.
std::map<std::string, const ComponentType*, std::less<>>& Types() {
    static std::map<std::string, const ComponentType*, std::less<>> types;
    return types;
}
} // namespace

const ComponentType* ComponentRegistry::Find(std::string_view name) {
    auto& types = Types();
    auto it = types.find(name);
    return it == types.end() ? nullptr : it->second;
}

bool ComponentRegistry::Register(const ComponentType* type) {
    // The first record under a name stays. Registering the same record again just returns false; a
    // different one is also logged. The map keeps the pointer, so the record must outlive it.
    auto [it, inserted] = Types().emplace(type->name, type);
    if (!inserted && it->second != type) Log::Error("component type registered twice: " + type->name);
    return inserted;
}

} // namespace mp
