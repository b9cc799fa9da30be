// The slow floor: texture scroll, and the drain of food on entering and every further second on it.
#include "character/MySlowFloor.h"

#include "character/MyCharacterControl.h"
#include "engine/assets/Fields.h"
#include "engine/scene/World.h"
#include "game/MyGameLogic.h"

using namespace mp;

// Drains the runner's food on entry and again whenever more than a second has passed since the
// last drain, while Update scrolls the texture. TriggerEnter and TriggerExit keep the flag and
// time stamp that PostUpdate tests. Drains are timed by unscaled time, the scroll by deltaTime, so
// only the scroll follows the time scale.
MP_REGISTER_COMPONENT(MySlowFloor);

namespace {
constexpr float kDrain = 10;
float RealNow(const World& world) { return static_cast<float>(world.Time().unscaledTime); }
} // namespace

void MySlowFloor::TriggerEnter() {
    m_bstay = true;
    ChangeFoodValue();
}

void MySlowFloor::TriggerExit() {
    m_bstay = false;
    m_stayTime = 0;
}

void MySlowFloor::ChangeFoodValue() {
    // Restarts the one-second wait, on entry as well as on each repeat.
    m_stayTime = RealNow(GetWorld());
    MyCharacterControl::Instance()->PushBoxValue(static_cast<int>(kDrain));
    if (MyGameLogic::Instance()->m_curStageFood <= 0) GetWorld().Destroy(&Owner());
}

void MySlowFloor::Update() {
    if (!floor_mat) return;
    m_offsetY -= scroll_speed * GetWorld().Time().deltaTime;
    floor_mat->SetTextureOffset(Material::kMainTex, {0, m_offsetY});
}

void MySlowFloor::PostUpdate() {
    if (m_bstay && m_stayTime > 0 && RealNow(GetWorld()) - m_stayTime > 1.0f) ChangeFoodValue();
}
