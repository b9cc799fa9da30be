// The shop's preview figure and its dressing.
#include "shop/MyUICharactor.h"

#include "engine/assets/Fields.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/scene/Layers.h"
#include "shop/MyShopPanel.h"
#include "shop/SkinDressing.h"

// Dresses the shop's preview figure, keeping a record of what each part wears. The body materials
// are taken once in OnCreate, before any texture can be laid on them. Each enabling asks the panel
// for the skins in use, and the panel comes back through DressTab to the Update methods here.
MP_REGISTER_COMPONENT(MyUICharactor);

void MyUICharactor::OnCreate() {
    const skins::BodyMaterials m = skins::TakeBodyMaterials(GetComponentInChildren<mp::SkinnedMeshRenderer>(true));
    m_clothes = m.clothes;
    m_pants = m.pants;
    m_shoes = m.shoes;
}

void MyUICharactor::OnEnable() {
    if (MyShopPanel* shop = MyShopPanel::Instance()) shop->UpdateSkins();
}

void MyUICharactor::UpdateHair(const std::string& skinName) {
    // The interface camera sees only its own layer.
    skins::WearHair(hairTransform.Get(), m_curHair, m_curHairName, skinName, mp::Layers::NameToLayer("UI"));
}

// m_curClothes is passed by reference and takes the new name only once the texture is on.
void MyUICharactor::UpdateClothes(const std::string& skinName) { skins::WearTexture(m_clothes.get(), m_curClothes, skinName); }
void MyUICharactor::UpdatePants(const std::string& skinName) { skins::WearTexture(m_pants.get(), m_curPants, skinName); }
void MyUICharactor::UpdateShoes(const std::string& skinName) { skins::WearTexture(m_shoes.get(), m_curShoes, skinName); }
