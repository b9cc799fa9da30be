// Floating text: the pop, the rise and the fade of a TextMesh.
#include "engine/fx/FloatingText.h"

#include "engine/assets/Fields.h"
#include "engine/fx/TextMesh.h"
#include "engine/scene/World.h"

#include <algorithm>
#include <cmath>

namespace mp {

MP_REGISTER_COMPONENT(FloatingText);

float FloatingText::PopAt(float age) const {
    if (popTime <= 0 || age >= popTime) return 1;
    const float t = std::max(0.0f, age / popTime);
    // Out-back: past the full size just before settling on it.
    const float s = 1.70158f;
    const float u = t - 1;
    return 0.4f + 0.6f * (1 + (s + 1) * u * u * u + s * u * u);
}

float FloatingText::AlphaAt(float age) const {
    if (lifetime <= 0) return 0;
    const float fadeStart = lifetime * (1 - std::clamp(fadeShare, 0.0f, 1.0f));
    if (age <= fadeStart) return 1;
    return std::clamp(1 - (age - fadeStart) / std::max(lifetime - fadeStart, 1e-4f), 0.0f, 1.0f);
}

void FloatingText::OnStart() {
    m_started = true;
    m_start = GetTransform().LocalPosition();
    m_scale = GetTransform().LocalScale();
    if (const TextMesh* text = GetComponent<TextMesh>()) {
        m_color = text->color;
        m_outline = text->outlineColor;
    }
    Apply();
}

void FloatingText::Apply() {
    Transform& t = GetTransform();
    const float share = lifetime > 0 ? std::min(m_age / lifetime, 1.0f) : 1.0f;
    // Quick at first, then slowing: it jumps out and hangs a moment before it goes.
    const float up = rise * (1 - (1 - share) * (1 - share));
    t.SetLocalPosition(m_start + Vec3(0, up, 0));
    t.SetLocalScale(m_scale * PopAt(m_age));
    if (TextMesh* text = GetComponent<TextMesh>()) {
        const float a = AlphaAt(m_age);
        text->color = Color(m_color.r, m_color.g, m_color.b, m_color.a * a);
        text->outlineColor = Color(m_outline.r, m_outline.g, m_outline.b, m_outline.a * a);
    }
}

void FloatingText::Update() {
    if (!m_started) return;
    m_age += GetWorld().Time().deltaTime;
    Apply();
    if (m_age >= lifetime && destroyWhenDone) GetWorld().Destroy(&Owner());
}

} // namespace mp
