// A gold coin on the road: spins in place and adds its value to the stage gold when collected.
#pragma once
#include "character/FrameSpin.h"

class MyGold : public FrameSpinner {
    MP_COMPONENT(MyGold)
public:
    int goldValue = 1;

    template <class V>
    void Fields(V& v) {
        v("rotateSpeed", rotateSpeed);
        v("goldValue", goldValue);
    }
};
