// A toggle: an on/off state flipped by a click, a graphic shown while on, an optional group in which
// only one toggle is on, and listeners told of every change.
#pragma once
#include "engine/scene/Event.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/ToggleGroup.h"

namespace mp {

class Toggle : public Selectable {
    MP_COMPONENT(Toggle)
public:
    // Called with the new state, only when it changes.
    Event<bool> onValueChanged;
    // Enabled while on, disabled while off (a check mark).
    Ref<Graphic> graphic;

    template <class V>
    void Fields(V& v) {
        SelectableFields(v);
        v("isOn", m_isOn);
        v("group", m_group);
        v("graphic", graphic);
        v("onValueChanged", onValueChanged);
    }

    bool IsOn() const { return m_isOn; }
    // Turning on turns the other toggles of the group off first (each telling its listeners), then tells
    // this toggle's listeners. Setting the current state again does nothing.
    void SetIsOn(bool on);
    // The same without telling anyone (the group is still kept to one toggle on).
    void SetIsOnWithoutNotify(bool on);
    ToggleGroup* Group() const { return m_group.Get(); }
    // Joining a group while on turns the group's other toggles off.
    void SetGroup(ToggleGroup* group);

    // A click flips the state, except that the only toggle on in a group that must keep one stays on.
    void OnClick() override;
    void OnEnable() override;

private:
    void Set(bool on, bool notify);
    void ShowGraphic();

    bool m_isOn = false;
    Ref<ToggleGroup> m_group;
};

} // namespace mp
