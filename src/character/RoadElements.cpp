// The small components of road pieces: food pickups, gold coins, rotating and lifting obstacles.
#include "character/MyFood.h"
#include "character/MyGold.h"
#include "character/MyLiftingBox.h"
#include "character/MyRotateBox.h"
#include "engine/assets/Fields.h"
#include "engine/scene/World.h"

using namespace mp;

MP_REGISTER_COMPONENT(MyFood);
MP_REGISTER_COMPONENT(MyGold);
MP_REGISTER_COMPONENT(MyRotateBox);
MP_REGISTER_COMPONENT(MyLiftingBox);

void MyFood::RandomType() {
    if (m_listFoods.empty()) return;  // a template fault: nothing to show
    auto model = [this](int i) { return i >= 0 && i < static_cast<int>(m_listFoods.size()) ? m_listFoods[i].Get() : nullptr; };
    if (SceneObject* shown = model(m_curTypeIdx)) shown->SetActive(false);
    m_curTypeIdx = GetWorld().Rng().Range(0, static_cast<int>(m_listFoods.size()));
    if (SceneObject* shown = model(m_curTypeIdx)) shown->SetActive(true);
}
