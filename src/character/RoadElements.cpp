// The small components of road pieces: food pickups, rotating and lifting obstacles.
#include "character/MyFood.h"
#include "character/MyLiftingBox.h"
#include "character/MyRotateBox.h"
#include "engine/assets/Fields.h"
#include "engine/scene/World.h"

using namespace mp;

MP_REGISTER_COMPONENT(MyFood);
MP_REGISTER_COMPONENT(MyRotateBox);
MP_REGISTER_COMPONENT(MyLiftingBox);

void MyFood::RandomType() {
    if (m_listFoods.empty()) return;  // a template fault: nothing to show
    auto model = [this](int i) { return i >= 0 && i < static_cast<int>(m_listFoods.size()) ? m_listFoods[i].Get() : nullptr; };
    if (SceneObject* shown = model(m_curTypeIdx)) shown->SetActive(false);
    m_curTypeIdx = GetWorld().Rng().Range(0, static_cast<int>(m_listFoods.size()));
    if (SceneObject* shown = model(m_curTypeIdx)) shown->SetActive(true);
}

namespace {
// A spin of `degrees` about the local vertical, with the quaternion kept while the speed stays.
void Spin(Transform& t, float degrees, float& cachedDegrees, Quat& cachedStep) {
    if (degrees != cachedDegrees) {
        cachedDegrees = degrees;
        cachedStep = EulerToQuat({0, degrees, 0});
    }
    t.SetLocalRotation(t.LocalRotation() * cachedStep);
}
} // namespace

void MyFood::Update() { Spin(GetTransform(), rotateSpeed, m_spinDegrees, m_spinStep); }

void MyRotateBox::Update() { Spin(GetTransform(), rotateSpeed, m_spinDegrees, m_spinStep); }
