// Rotator: one local rotation step per frame.
#include "engine/scene/Rotator.h"

#include "engine/assets/Fields.h"
#include "engine/scene/World.h"

namespace mp {

MP_REGISTER_COMPONENT(Rotator);

void Rotator::Update() {
    const Clock& clock = GetWorld().Time();
    const float dt = useRealTime ? clock.unscaledDeltaTime : clock.deltaTime;
    GetTransform().Rotate(degreesPerSecond * dt);
}

void Rotator::AddToDump(nlohmann::json& section) {
    section["euler"] = FieldCodec<Vec3>::Write(GetTransform().LocalEulerAngles());
}

} // namespace mp
