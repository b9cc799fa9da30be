// Slider: clamping, the fill, and setting the value from a press.
#include "engine/ui/Slider.h"

#include "engine/assets/Fields.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransformUtility.h"

#include <cmath>

namespace mp {

// Keeps a number inside a range and mirrors it in the fill and the handle. Value setters, range
// changes and presses all end in Set, which clamps, redraws and then notifies; enabling clamps and
// redraws without notifying. A press becomes a fraction of the slider's own rectangle, and that
// fraction becomes a value.
MP_REGISTER_COMPONENT(Slider);

float Slider::Clamped(float v) const {
    // A reversed range clamps to its lower end, as an empty one does.
    float c = std::clamp(v, m_minValue, std::max(m_minValue, m_maxValue));
    if (wholeNumbers) c = std::round(c);
    return c;
}

void Slider::Set(float v, bool notify) {
    const float before = m_value;
    m_value = Clamped(v);
    ShowFill();
    // The comparison uses the clamped value, so in a range of 0..1 a slider at 1 that is set to
    // 1.5 stays at 1 and tells nobody.
    if (notify && m_value != before) onValueChanged.Invoke(m_value);
}

void Slider::SetMinValue(float v) {
    m_minValue = v;
    Set(m_value, true);
}

void Slider::SetMaxValue(float v) {
    m_maxValue = v;
    Set(m_value, true);
}

float Slider::NormalizedValue() const {
    const float range = m_maxValue - m_minValue;
    // In a range of 10..20 the value 15 gives 5 / 10 = 0.5. An empty or reversed range gives 0,
    // which also avoids dividing by zero.
    return range > 0 ? (Value() - m_minValue) / range : 0.0f;
}

void Slider::SetNormalizedValue(float t) { SetValue(m_minValue + (m_maxValue - m_minValue) * Clamp01(t)); }

void Slider::ShowFill() {
    const float t = NormalizedValue();
    if (RectTransform* handle = handleRect.Get(); handle && (handle->AnchorMin().x != t || handle->AnchorMax().x != t)) {
        handle->SetAnchorMin({t, handle->AnchorMin().y});
        handle->SetAnchorMax({t, handle->AnchorMax().y});
    }
    RectTransform* fill = fillRect.Get();
    if (!fill) return;
    // A filled image shows the value through its fill amount, so its rectangle keeps its anchors.
    if (Image* image = fill->GetComponent<Image>(); image && image->imageType == ImageType::Filled) {
        image->SetFillAmount(t);
        return;
    }
    fill->SetAnchorMin({0, fill->AnchorMin().y});
    fill->SetAnchorMax({t, fill->AnchorMax().y});
}

void Slider::SetFromScreen(Vec2 screen) {
    RectTransform* rt = GetComponent<RectTransform>();
    const Canvas* canvas = rt ? rt->RootCanvas() : nullptr;
    if (!rt || !canvas) return;
    Vec2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, screen, canvas->EventCamera(), local)) return;
    const Rect r = rt->GetRect();
    // Subtracting r.x measures from the left edge: with r.x = -50 and a width of 200, local.x = 0
    // gives 50 / 200 = 0.25. A drag past either end is clamped by SetNormalizedValue.
    if (r.width > 0) SetNormalizedValue((local.x - r.x) / r.width);
}

void Slider::OnPointerDown(Vec2 screen) {
    Selectable::OnPointerDown(screen);
    if (IsInteractable()) SetFromScreen(screen);
}

void Slider::OnDrag(Vec2 screen) {
    if (IsInteractable()) SetFromScreen(screen);
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    // A value from a scene file may lie outside its range.
    m_value = Clamped(m_value);
    ShowFill();
}

} // namespace mp
