// A short-lived 3D word or number ("+10", "-80") that pops up, drifts upward and fades, then removes itself.
#pragma once
#include "engine/scene/Component.h"

namespace mp {

// Works on the TextMesh of its own object: grows in with a little overshoot, rises by `rise` over its
// lifetime and fades out over the last part of it.
class FloatingText : public Component {
    MP_COMPONENT(FloatingText)
public:
    float lifetime = 0.8f;        // seconds
    float rise = 0.8f;            // scene units, upward from where it starts (in its parent's space)
    float popTime = 0.15f;        // the grow-in, seconds
    float fadeShare = 0.4f;       // the last share of the lifetime fades
    bool destroyWhenDone = true;

    template <class V>
    void Fields(V& v) {
        v("lifetime", lifetime);
        v("rise", rise);
        v("popTime", popTime);
        v("fadeShare", fadeShare);
        v("destroyWhenDone", destroyWhenDone);
    }

    float Age() const { return m_age; }
    // Size against the object's own scale at an age: 0.4 up past 1.2 and back to 1 over popTime.
    float PopAt(float age) const;
    // Opacity at an age: 1, then down to 0 over the last `fadeShare` of the lifetime.
    float AlphaAt(float age) const;

    void OnStart() override;
    void Update() override;

private:
    void Apply();

    float m_age = 0;
    bool m_started = false;
    Vec3 m_start{0};
    Vec3 m_scale{1};
    Color m_color, m_outline;
};

} // namespace mp
