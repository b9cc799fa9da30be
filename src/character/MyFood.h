// A food pickup: spins, shows one of its models at random, and feeds the runner when eaten.
#pragma once
#include "character/FrameSpin.h"
#include "engine/scene/Component.h"

#include <vector>

class MyFood : public mp::Component {
    MP_COMPONENT(MyFood)
public:
    float rotateSpeed = 0.5f;  // degrees per frame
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
    // The spin only shows near the viewer: far away it sleeps and catches up (UpdateCulling).
    void OnCreate() override { SetUpdateCulling(true); }
    void OnStart() override { RandomType(); }
    void Update() override;
    void CatchUp(int frames, float) override;

private:
    FrameSpin m_spin;
};
