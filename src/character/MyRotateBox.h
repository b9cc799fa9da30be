// A rotating obstacle: turns about its own vertical axis a fixed step every frame.
#pragma once
#include "character/FrameSpin.h"

class MyRotateBox : public FrameSpinner {
    MP_COMPONENT(MyRotateBox)
public:
    template <class V>
    void Fields(V& v) { v("rotateSpeed", rotateSpeed); }
};
