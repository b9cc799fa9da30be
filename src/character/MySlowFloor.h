// A slow floor: a strip with a scrolling texture that slows the runner and drains its food once a second.
#pragma once
#include "engine/render/Material.h"
#include "engine/scene/Component.h"

#include <memory>

class MySlowFloor : public mp::Component {
    MP_COMPONENT(MySlowFloor)
public:
    // Every floor writes the same offset into the one shared material, so floors built together scroll as one.
    std::shared_ptr<mp::Material> floor_mat;
    float scroll_speed = 1;  // texture units per second
    float m_offsetY = 0;
    float m_stayTime = 0;    // real time of the last drain; 0 while the runner is off the floor
    bool m_bstay = false;

    template <class V>
    void Fields(V& v) {
        v("floor_mat", floor_mat);
        v("scroll_speed", scroll_speed);
        v("m_offsetY", m_offsetY);
        v("m_stayTime", m_stayTime);
        v("m_bstay", m_bstay);
    }

    // The runner is on / off the floor.
    void TriggerEnter();
    void TriggerExit();
    // One drain of 10 food; a floor that empties the runner removes itself.
    void ChangeFoodValue();

    void Update() override;
    void PostUpdate() override;
};
