// Rotator: one local rotation step per frame.
#include "engine/scene/Rotator.h"

#include "engine/assets/Fields.h"
#include "engine/scene/World.h"

namespace mp {

MP_REGISTER_COMPONENT(Rotator);

void Rotator::Update() {
    const Clock& clock = GetWorld().Time();
    const float dt = useRealTime ? clock.unscaledDeltaTime : clock.deltaTime;
    // The cached step starts with a frame time of -1, so the first ordinary frame computes it.
    if (dt != m_stepDt || degreesPerSecond != m_stepRates) {
        m_stepDt = dt;
        m_stepRates = degreesPerSecond;
        m_step = EulerToQuat(degreesPerSecond * dt);
    }
    // Multiplying on the right turns the object about its own current axes, not its parent's. At
    // 90 degrees per second and a 0.02 s frame the step is 1.8 degrees.
    GetTransform().SetLocalRotation(GetTransform().LocalRotation() * m_step);
}

void Rotator::AddToDump(nlohmann::json& section) {
    section["euler"] = FieldCodec<Vec3>::Write(GetTransform().LocalEulerAngles());
}

} // namespace mp
