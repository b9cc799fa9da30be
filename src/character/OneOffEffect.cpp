// One-off effects at a world position.
#include "character/OneOffEffect.h"

#include "engine/assets/SceneLoader.h"
#include "engine/scene/World.h"

using namespace mp;

// Instantiates the effect's template, then sets scale and position, replacing whatever the
// template's root holds for both; its rotation is left as built.
void ShowOneOffEffect(World& world, const std::string& effectName, const Vec3& position) {
    auto effect = LoadAsset<TemplateAsset>("Effects/" + effectName);
    if (!effect) return;
    SceneObject* e = SceneLoader::Instantiate(world, *effect, nullptr, false);
    if (!e) return;
    e->GetTransform().SetLocalScale({1, 1, 1});
    e->GetTransform().SetPosition(position);
}
