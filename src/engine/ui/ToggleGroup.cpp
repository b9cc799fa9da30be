// ToggleGroup: finding the group's toggles and keeping at most one on.
#include "engine/ui/ToggleGroup.h"

#include "engine/assets/Fields.h"
#include "engine/ui/Toggle.h"

namespace mp {

MP_REGISTER_COMPONENT(ToggleGroup);

namespace {
// Listeners may destroy toggles while others are being switched; hold handles, not pointers.
void SwitchOff(const std::vector<Toggle*>& toggles, const Toggle* except, bool notify) {
    std::vector<Ref<Toggle>> targets;
    for (Toggle* t : toggles)
        if (t != except && t->IsOn()) targets.emplace_back(t);
    for (auto& r : targets) {
        Toggle* t = r.Get();
        if (!t) continue;
        if (notify)
            t->SetIsOn(false);
        else
            t->SetIsOnWithoutNotify(false);
    }
}
} // namespace

std::vector<Toggle*> ToggleGroup::Toggles() const {
    // Toggles name their group, not the other way round, so the group finds them; this runs only when a
    // grouped toggle turns on.
    std::vector<Toggle*> out;
    for (const auto& root : GetWorld().Roots()) {
        if (root->IsDestroyed()) continue;
        for (Toggle* t : root->GetComponentsInChildren<Toggle>(true))
            if (t->Group() == this) out.push_back(t);
    }
    return out;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (Toggle* t : Toggles())
        if (t->IsOn()) out.push_back(t);
    return out;
}

void ToggleGroup::SetAllTogglesOff(bool notify) { SwitchOff(Toggles(), nullptr, notify); }

void ToggleGroup::TurnOthersOff(const Toggle& on, bool notify) { SwitchOff(Toggles(), &on, notify); }

} // namespace mp
