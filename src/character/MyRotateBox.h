// A rotating obstacle: turns about its own vertical axis a fixed step every frame.
#pragma once
#include "engine/scene/Component.h"

class MyRotateBox : public mp::Component {
    MP_COMPONENT(MyRotateBox)
public:
    float rotateSpeed = 0.5f;  // degrees per frame

    template <class V>
    void Fields(V& v) { v("rotateSpeed", rotateSpeed); }

    void Update() override;

private:
    float m_spinDegrees = 0;
    mp::Quat m_spinStep{1, 0, 0, 0};
};
