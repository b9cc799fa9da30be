// Body size and food: eating, the thin and fat shapes, the scale and what follows from it.
#include "character/MyCharacterControl.h"

#include "character/MyFood.h"
#include "character/RunFeedback.h"
#include "engine/assets/SceneLoader.h"
#include "engine/physics/CharacterController.h"
#include "engine/scene/World.h"
#include "engine/tween/TweenShortcuts.h"
#include "game/MyGameLogic.h"
#include "game/SoundMusicPlayer.h"

#include <algorithm>

using namespace mp;

namespace {
void Sound(const char* name) { SoundMusicPlayer::Instance()->PlayerSound(name); }
} // namespace

// The pickup's value and bite are taken before the object is destroyed. The effect is a child of
// the runner, 1.8 above its origin, so it moves along with it.
void MyCharacterControl::OnTriggerFood(SceneObject& food) {
    MyFood* pickup = food.GetComponent<MyFood>();
    if (!pickup) return;
    Sound("food");
    MyGameLogic::Instance()->ChangeStageFood(pickup->foodValue);
    feedback::ShowBite(food, Owner(), std::max(m_curScale, MIN_SCALE));
    GetWorld().Destroy(&food);
    if (auto effect = LoadAsset<TemplateAsset>("Effects/chishiwu")) {
        if (SceneObject* e = SceneLoader::Instantiate(GetWorld(), *effect, &Owner(), false))
            e->GetTransform().SetLocalPosition({0, 1.8f, 0});
    }
}

void MyCharacterControl::ShowFoodChange(int delta) { feedback::ShowFoodChange(Owner(), std::max(m_curScale, MIN_SCALE), delta); }

// Food 200 is the neutral body. Food 150 gives thin 20 and fat 0; food 250 gives fat 20 and thin
// 0. Both weights are worked out on every call, so crossing 200 clears the opposite shape.
void MyCharacterControl::UpdateCurBody(int foodValue) {
    const float f = static_cast<float>(foodValue);
    const float thin = foodValue < 200 ? std::min(100.0f, (200 - f) * 0.4f) : 0.0f;
    if (thin != m_curThin) {
        m_curThin = thin;
        if (m_meshRenderer) m_meshRenderer->SetBlendShapeWeight(0, thin);
    }
    const float fat = foodValue > 200 ? std::min(100.0f, (f - 200) * 0.4f) : 0.0f;
    if (fat != m_curFat) {
        m_curFat = fat;
        if (m_meshRenderer) m_meshRenderer->SetBlendShapeWeight(1, fat);
    }
    // Food 250 gives 1.4 before clamping. While angry the fixed angry scale wins, so eating does
    // not shrink the runner.
    const float scale = std::clamp((f - 200) * 0.008f + 1, MIN_SCALE, MAX_SCALE);
    SetScale(m_bAngry ? ANGRY_SCALE : scale);
}

// The body eases to its size over 0.1 s, but the collision radius changes at once: scale 1 gives
// 0.3. The run animation slows with size, from full speed at 0.8 or less to 0.965 at scale 1, and
// never below 0.7.
void MyCharacterControl::SetScale(float fScale) {
    if (fScale == m_curScale) return;
    m_curScale = fScale;
    if (bodyTransform) DOScale(bodyTransform->GetTransform(), fScale, 0.1f);
    if (m_characterController) m_characterController->SetRadius(fScale * 0.3f);
    if (m_animation)
        if (AnimationState* run = m_animation->State("run")) run->speed = std::clamp(1 - 0.175f * (fScale - 0.8f), 0.7f, 1.0f);
}
