// Dressing shared by the runner and the shop's preview: the hair model on the head, the body textures.
#pragma once
#include "engine/render/Material.h"
#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"

#include <memory>
#include <string>

namespace mp {
class SkinnedMeshRenderer;
}

namespace skins {

// The three dressed materials of a figure: 2 clothes, 3 trousers, 4 shoes of its first skinned mesh.
struct BodyMaterials {
    std::shared_ptr<mp::Material> clothes, pants, shoes;
};
BodyMaterials TakeBodyMaterials(mp::SkinnedMeshRenderer* body);

// Puts "Hairs/<skinName>" on `head` in place of `curHair`. A name already worn does nothing; a
// template that does not load leaves the figure as it was, with one warning. `layer` >= 0 puts the new
// model's own object on that layer. Returns whether the hair changed.
bool WearHair(mp::SceneObject* head, mp::Ref<mp::SceneObject>& curHair, std::string& curHairName, const std::string& skinName,
              int layer = -1);

// Lays "Skins/<skinName>" on `material` as its main texture. A name already worn does nothing; a
// texture that does not load leaves the material as it was, with one warning. Returns whether it changed.
bool WearTexture(mp::Material* material, std::string& curName, const std::string& skinName);

// Hands a skin to the figure's dressing operation for its tab: 0 hair, 1 clothes, 2 trousers, 3 shoes;
// other tabs dress nothing.
template <class Figure>
void DressTab(Figure& figure, int tab, const std::string& skinName) {
    switch (tab) {
        case 0: figure.UpdateHair(skinName); break;
        case 1: figure.UpdateClothes(skinName); break;
        case 2: figure.UpdatePants(skinName); break;
        case 3: figure.UpdateShoes(skinName); break;
        default: break;
    }
}

} // namespace skins
