// Toggle: the state, its graphic and its listeners.
#include "engine/ui/Toggle.h"

#include "engine/assets/Fields.h"
#include "engine/ui/ToggleGroup.h"

namespace mp {

// Funnels clicks and both setters into Set, which stores the state, has the group switch its other
// toggles off, updates the graphic and notifies last. Enabling only refreshes the tint and the
// graphic.
MP_REGISTER_COMPONENT(Toggle);

void Toggle::SetIsOn(bool on) { Set(on, true); }

void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

void Toggle::Set(bool on, bool notify) {
    if (on == m_isOn) {
        ShowGraphic();  // the check mark may have been set since
        return;
    }
    // Stored before the group is called, so listeners of the toggles being switched off already
    // see this one on.
    m_isOn = on;
    if (on)
        if (ToggleGroup* group = m_group.Get()) group->TurnOthersOff(*this, notify);
    ShowGraphic();
    if (notify) onValueChanged.Invoke(on);
}

void Toggle::SetGroup(ToggleGroup* group) {
    m_group = Ref<ToggleGroup>(group);
    if (group && m_isOn) group->TurnOthersOff(*this, true);
}

void Toggle::OnClick() {
    if (!IsInteractable()) return;
    const ToggleGroup* group = m_group.Get();
    if (m_isOn && group && !group->allowSwitchOff) return;
    SetIsOn(!m_isOn);
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    ShowGraphic();
}

void Toggle::ShowGraphic() {
    if (Graphic* g = graphic.Get()) g->SetEnabled(m_isOn);
}

} // namespace mp
