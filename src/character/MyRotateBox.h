// A rotating obstacle: turns about its own vertical axis a fixed step every frame.
#pragma once
#include "character/FrameSpin.h"
#include "engine/scene/Component.h"

class MyRotateBox : public mp::Component {
    MP_COMPONENT(MyRotateBox)
public:
    float rotateSpeed = 0.5f;  // degrees per frame

    template <class V>
    void Fields(V& v) { v("rotateSpeed", rotateSpeed); }

    // Far from the viewer the bar sleeps and catches up when it comes back in reach (UpdateCulling).
    void OnCreate() override { SetUpdateCulling(true); }
    void Update() override;
    void CatchUp(int frames, float) override;

private:
    FrameSpin m_spin;
};
