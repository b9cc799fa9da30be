// Selectable: interactable state and the target graphic's tint.
#include "engine/ui/Selectable.h"

namespace mp {

// Turns the interactable and pressed flags into one tint. SetInteractable, the pointer hooks and
// enabling all go through ApplyTint, where not being interactable outranks being pressed;
// disabling drops the press and leaves the graphic white.
Graphic* Selectable::TargetGraphic() const {
    if (Graphic* g = targetGraphic.Get()) return g;
    return GetComponent<Graphic>();
}

void Selectable::SetInteractable(bool interactable) {
    m_interactable = interactable;
    // Without this, a widget made interactable again would come back in pressedColor.
    if (!interactable) m_pressed = false;
    ApplyTint();
}

void Selectable::ApplyTint() {
    Graphic* g = TargetGraphic();
    if (!g) return;
    g->SetTint(!m_interactable ? disabledColor : m_pressed ? pressedColor : normalColor);
}

void Selectable::OnPointerDown(Vec2) {
    m_pressed = true;
    ApplyTint();
}

void Selectable::OnPointerUp(Vec2) {
    m_pressed = false;
    ApplyTint();
}

void Selectable::OnDisable() {
    m_pressed = false;
    if (Graphic* g = TargetGraphic()) g->SetTint(Color::White());
}

} // namespace mp
