// Follow camera placement: the framing is built from the runner's own right and forward directions.
#include "character/MyFollowCamera.h"

#include "character/MyCharacterControl.h"
#include "engine/assets/Fields.h"
#include "engine/assets/SceneLoader.h"
#include "engine/scene/World.h"

#include <algorithm>

using namespace mp;

// Holds the camera behind and above a target, easing distance, height and tilt toward the public
// wanted values. OnStart sets the eased values equal to the wanted ones, and PostUpdate then runs
// UpdatePosition every frame while there is a target. SetTarget calls UpdatePosition too, so it
// also advances the easing by one step.
MP_REGISTER_COMPONENT(MyFollowCamera);
MP_SCENE_NEEDS(MyFollowCamera);

void MyFollowCamera::SetTarget(SceneObject* targetObj) {
    if (!targetObj) return;
    _target = targetObj;
    UpdatePosition();
}

void MyFollowCamera::UpdatePositoinFast() {
    _curDistance = wantedDistance;
    _curHeight = wantedHeight;
    _curFocusAngle = wantedFocusAngle;
}

void MyFollowCamera::OnStart() { UpdatePositoinFast(); }

void MyFollowCamera::PostUpdate() {
    if (_target) UpdatePosition();
}

void MyFollowCamera::UpdatePosition() {
    SceneObject* target = _target.Get();
    if (!target) return;
    // With a damping of 5 and a 0.02 s frame k is 0.1, so a distance of 9 wanted at 19 becomes 10.
    // The clamp makes a frame longer than 0.2 s land on the wanted value instead of overshooting
    // it.
    const float k = std::clamp(_distanceDamping * GetWorld().Time().deltaTime, 0.0f, 1.0f);
    _curDistance += (wantedDistance - _curDistance) * k;
    _curHeight += (wantedHeight - _curHeight) * k;
    _curFocusAngle += (wantedFocusAngle - _curFocusAngle) * k;

    // Without a runner (a bare test scene) the followed object's own axes stand in for it.
    const Transform& runner = MyCharacterControl::Exists() ? MyCharacterControl::Instance()->GetTransform() : target->GetTransform();
    // With Right() at (1, 0, 0) the tilt is all in x; a turned runner spreads it over x and z. The
    // Y angle is not eased.
    const Vec3 e = runner.Right() * _curFocusAngle + Vec3(0, wantedRotationAngleY, 0);
    const Quat q = EulerToQuat(e);
    const Vec3 p = target->GetTransform().Position() + Vec3(0, _curHeight, 0);
    // _curHeight lifts the point looked at, not the camera itself. The position must be set before
    // LookAt, which aims from there.
    GetTransform().SetPosition(p - (q * runner.Forward()) * _curDistance);
    GetTransform().LookAt(p, axis::Up);
}

void MyFollowCamera::AddToDump(nlohmann::json& section) {
    section["position"] = FieldCodec<Vec3>::Write(GetTransform().Position());
    section["curDistance"] = _curDistance;
    section["curHeight"] = _curHeight;
    section["curFocusAngle"] = _curFocusAngle;
    section["target"] = _target ? nlohmann::json(_target->Path()) : nlohmann::json(nullptr);
}
