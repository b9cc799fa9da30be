// A food pickup: spins, shows one of its models at random, and feeds the runner when eaten.
#pragma once
#include "character/FrameSpin.h"

#include <vector>

class MyFood : public FrameSpinner {
    MP_COMPONENT(MyFood)
public:
    int foodValue = 10;
    std::vector<mp::Ref<mp::SceneObject>> m_listFoods;
    int m_curTypeIdx = 0;

    template <class V>
    void Fields(V& v) {
        v("rotateSpeed", rotateSpeed);
        v("foodValue", foodValue);
        v("m_listFoods", m_listFoods);
        v("m_curTypeIdx", m_curTypeIdx);
    }

    void RandomType();
    void OnStart() override { RandomType(); }
};
