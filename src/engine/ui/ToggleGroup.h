// A group of toggles of which at most one is on: turning one on turns the others off.
#pragma once
#include "engine/scene/Component.h"

#include <vector>

namespace mp {

class Toggle;

class ToggleGroup : public Component {
    MP_COMPONENT(ToggleGroup)
public:
    // Whether a click may turn off the toggle that is on, leaving none on.
    bool allowSwitchOff = false;

    template <class V>
    void Fields(V& v) {
        v("allowSwitchOff", allowSwitchOff);
    }

    // Every toggle of this group in the world, active or not, in hierarchy order.
    std::vector<Toggle*> Toggles() const;
    std::vector<Toggle*> ActiveToggles() const;  // those that are on
    bool AnyTogglesOn() const { return !ActiveToggles().empty(); }
    // Turns every toggle of the group off, telling their listeners.
    void SetAllTogglesOff(bool notify = true);
    // Turns off every toggle of the group except `on`.
    void TurnOthersOff(const Toggle& on, bool notify);
};

} // namespace mp
