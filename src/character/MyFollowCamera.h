// The main camera's follow: behind and above a followed object, gliding toward wanted distance, height and tilt.
#pragma once
#include "game/SingletonComponent.h"

class MyFollowCamera : public mp::SingletonComponent<MyFollowCamera> {
    MP_COMPONENT(MyFollowCamera)
public:
    mp::Ref<mp::SceneObject> _target;
    float wantedHeight = 0.8f;
    float wantedDistance = 9;
    float wantedFocusAngle = 32;
    float wantedRotationAngleY = 0;

    template <class V>
    void Fields(V& v) {
        v("_target", _target);
        v("wantedHeight", wantedHeight);
        v("wantedDistance", wantedDistance);
        v("wantedFocusAngle", wantedFocusAngle);
        v("wantedRotationAngleY", wantedRotationAngleY);
    }

    // Follows `targetObj` and places the camera at once; with no object nothing changes.
    void SetTarget(mp::SceneObject* targetObj);
    // The next placement shows the wanted framing without a glide.
    void UpdatePositoinFast();
    void UpdatePosition();

    float CurrentHeight() const { return _curHeight; }
    float CurrentDistance() const { return _curDistance; }
    float CurrentFocusAngle() const { return _curFocusAngle; }

    void OnStart() override;
    void PostUpdate() override;
    void AddToDump(nlohmann::json& section) override;

private:
    float _curHeight = 0.8f;
    float _curDistance = 9;
    float _curFocusAngle = 32;
    float _distanceDamping = 5;
};
