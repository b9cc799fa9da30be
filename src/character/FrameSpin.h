// A turn about the local vertical by a fixed step each frame, for pickups and obstacles that spin in place,
// and the base of the components that do so.
#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

#include <cmath>

class FrameSpin {
public:
    // One frame's turn; the quaternion is kept while the step stays the same.
    void Step(mp::Transform& t, float degrees) {
        if (degrees != m_degrees) {
            m_degrees = degrees;
            m_step = mp::EulerToQuat({0, degrees, 0});
        }
        t.SetLocalRotation(t.LocalRotation() * m_step);
    }
    // The turns of `frames` frames at once: where the spin would be had it never paused.
    static void Skip(mp::Transform& t, float degrees, int frames) {
        t.SetLocalRotation(t.LocalRotation() * mp::EulerToQuat({0, std::fmod(degrees * frames, 360.0f), 0}));
    }

private:
    float m_degrees = 0;
    mp::Quat m_step{1, 0, 0, 0};
};

// Spins its object by `rotateSpeed` degrees a frame. The spin only shows near the viewer: far away it
// sleeps and catches up when it comes back in reach (UpdateCulling).
class FrameSpinner : public mp::Component {
public:
    float rotateSpeed = 0.5f;  // degrees per frame

    void OnCreate() override { SetUpdateCulling(true); }
    void Update() override { m_spin.Step(GetTransform(), rotateSpeed); }
    void CatchUp(int frames, float) override { FrameSpin::Skip(GetTransform(), rotateSpeed, frames); }

private:
    FrameSpin m_spin;
};
