// Turns its object at a steady rate: scenery, idle props and the benchmark's spinners.
#pragma once
#include "engine/scene/Component.h"

namespace mp {

class Rotator : public Component {
    MP_COMPONENT(Rotator)
public:
    Vec3 degreesPerSecond{0, 90, 0};  // Euler rates about X, Y, Z
    bool useRealTime = false;

    template <class V>
    void Fields(V& v) {
        v("degreesPerSecond", degreesPerSecond);
        v("useRealTime", useRealTime);
    }
    void Update() override;
    void AddToDump(nlohmann::json& section) override;

private:
    // Steady frame times give the same step every frame; keep it instead of recomputing the sines.
    float m_stepDt = -1;
    Vec3 m_stepRates{0};
    Quat m_step{1, 0, 0, 0};
};

} // namespace mp
