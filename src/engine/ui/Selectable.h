// Base of the widgets a press acts on (buttons, toggles, sliders): interactable state, the tint of the
// target graphic (normal, pressed, disabled) and the pointer hooks the event system calls.
#pragma once
#include "engine/scene/Component.h"
#include "engine/ui/Graphic.h"

namespace mp {

class Selectable : public Component {
public:
    // Tinted while pressed or not interactable; the Graphic on the same object when not set.
    Ref<Graphic> targetGraphic;
    Color normalColor = Color::White();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    bool Interactable() const { return m_interactable; }
    void SetInteractable(bool interactable);
    // Interactable, enabled and on an active object.
    bool IsInteractable() const { return m_interactable && IsActiveAndEnabled(); }
    bool IsPressed() const { return m_pressed; }
    Graphic* TargetGraphic() const;

    // Called by the event system for the widget a press went down on.
    virtual void OnPointerDown(Vec2 screen);
    virtual void OnDrag(Vec2 /*screen*/) {}
    virtual void OnPointerUp(Vec2 screen);
    // The press went up over the same widget.
    virtual void OnClick() {}

    void OnEnable() override { ApplyTint(); }
    void OnDisable() override;

protected:
    template <class V>
    void SelectableFields(V& v) {
        v("interactable", m_interactable);
        v("targetGraphic", targetGraphic);
        v("normalColor", normalColor);
        v("pressedColor", pressedColor);
        v("disabledColor", disabledColor);
    }
    void ApplyTint();

private:
    bool m_interactable = true;
    bool m_pressed = false;
};

} // namespace mp
