// Dressing shared by the runner and the shop's preview.
#include "shop/SkinDressing.h"

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Log.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/World.h"

using namespace mp;

namespace skins {

// Puts skins on a figure by name: hair as a model made under the head, the rest as textures on the
// body materials picked here by slot, with null for a slot the mesh lacks. The caller keeps the
// record of what is worn and passes it by reference. Both Wear functions compare with that record
// first, load the asset before changing the figure, and store the new name only when the skin is
// on.
BodyMaterials TakeBodyMaterials(SkinnedMeshRenderer* body) {
    BodyMaterials m;
    if (!body) return m;
    const auto& list = body->Materials();
    auto at = [&](size_t i) { return i < list.size() ? list[i] : nullptr; };
    m.clothes = at(2);
    m.pants = at(3);
    m.shoes = at(4);
    return m;
}

bool WearHair(SceneObject* head, Ref<SceneObject>& curHair, std::string& curHairName, const std::string& skinName, int layer) {
    if (skinName == curHairName) return false;
    // Loaded before anything goes, so a missing model never leaves the figure bald.
    const std::string path = "Hairs/" + skinName;
    const auto hair = LoadAsset<TemplateAsset>(path);
    if (!hair || !head) {
        Log::Warning("hair skin \"" + path + "\" " + (hair ? "has no head to sit on" : "is missing") + "; keeping \"" +
                     curHairName + "\"");
        return false;
    }
    World& world = head->GetWorld();
    // The old model goes before the new one is made, so the head never carries two.
    if (SceneObject* old = curHair.Get()) world.DestroyNow(old);
    curHair.Reset();
    SceneObject* made = SceneLoader::Instantiate(world, *hair, head, false);
    if (!made) {
        Log::Warning("hair skin \"" + path + "\" could not be made");
        // The old hair is already gone. Keeping its name would make a later request for it count
        // as already worn and bring nothing back.
        curHairName.clear();
        return false;
    }
    // Position and scale are set relative to the head point, overriding any offset in the
    // template; rotation is left alone.
    made->GetTransform().SetLocalPosition({0, 0, 0});
    made->GetTransform().SetLocalScale({1, 1, 1});
    if (layer >= 0) made->SetLayer(layer);
    curHair = Ref<SceneObject>(made);
    curHairName = skinName;
    return true;
}

bool WearTexture(Material* material, std::string& curName, const std::string& skinName) {
    if (skinName == curName) return false;
    const std::string path = "Skins/" + skinName;
    const auto texture = LoadAsset<Texture>(path);
    if (!texture || !material) {
        Log::Warning("skin texture \"" + path + "\" " + (texture ? "has no material to go on" : "is missing") + "; keeping \"" +
                     curName + "\"");
        return false;
    }
    material->SetTexture("_MainTex", texture);
    curName = skinName;
    return true;
}

} // namespace skins
