// A slider: a value clamped to a range, shown by a fill rectangle, told to listeners when it changes,
// and set by pressing and dragging along it (left is the minimum) while interactable.
#pragma once
#include "engine/scene/Event.h"
#include "engine/ui/Selectable.h"

namespace mp {

class Slider : public Selectable {
    MP_COMPONENT(Slider)
public:
    Event<float> onValueChanged;
    // Stretched from the left edge to the value (its anchors' x), or filled if it carries a filled Image.
    Ref<RectTransform> fillRect;
    // Placed at the value along its parent (its anchors' x), like a knob riding on the fill.
    Ref<RectTransform> handleRect;
    bool wholeNumbers = false;

    template <class V>
    void Fields(V& v) {
        SelectableFields(v);
        v("minValue", m_minValue);
        v("maxValue", m_maxValue);
        v("wholeNumbers", wholeNumbers);
        v("value", m_value);
        v("fillRect", fillRect);
        v("handleRect", handleRect);
        v("onValueChanged", onValueChanged);
    }

    float MinValue() const { return m_minValue; }
    float MaxValue() const { return m_maxValue; }
    // Changing the range clamps the value into it (telling the listeners if that moves it).
    void SetMinValue(float v);
    void SetMaxValue(float v);
    float Value() const { return Clamped(m_value); }
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    // Where the value sits in the range, 0..1 (0 for an empty range).
    float NormalizedValue() const;
    void SetNormalizedValue(float t);

    void OnPointerDown(Vec2 screen) override;
    void OnDrag(Vec2 screen) override;
    void OnEnable() override;

private:
    float Clamped(float v) const;
    void Set(float v, bool notify);
    void SetFromScreen(Vec2 screen);
    void ShowFill();

    float m_minValue = 0;
    float m_maxValue = 1;
    float m_value = 0;
};

} // namespace mp
