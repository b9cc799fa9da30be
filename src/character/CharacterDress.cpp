// The runner's dressing: the skins in use from the shop's saved state, worn on the head and the body.
#include "character/MyCharacterControl.h"

#include "shop/MyShopPanel.h"
#include "shop/SkinDressing.h"

// Passes each shop tab with its used index to UpdateSkin, so the runner's look follows the shop's
// state at the moment of the call. Without a shop instance the runner keeps what it wears.
void MyCharacterControl::UpdateSkins() {
    const MyShopPanel* shop = MyShopPanel::Instance();
    if (!shop) return;
    for (int t = 0; t < shop->TabCount(); ++t) UpdateSkin(t, shop->UsedIndex(t));
}

void MyCharacterControl::UpdateSkin(int tab, int idx) {
    const MyShopPanel* shop = MyShopPanel::Instance();
    // A missing shop and a null entry end the same way: this tab's dressing stays as it is, and
    // the other tabs are still handled.
    const nlohmann::json* entry = shop ? shop->Entry(tab, idx) : nullptr;
    if (!entry) return;
    skins::DressTab(*this, tab, entry->value("name", ""));
}

void MyCharacterControl::UpdateHair(const std::string& skinName) {
    skins::WearHair(hairTransform.Get(), m_curHair, m_curHairName, skinName);
}
void MyCharacterControl::UpdateClothes(const std::string& skinName) { skins::WearTexture(m_clothes.get(), m_curClothes, skinName); }
void MyCharacterControl::UpdatePants(const std::string& skinName) { skins::WearTexture(m_pants.get(), m_curPants, skinName); }
void MyCharacterControl::UpdateShoes(const std::string& skinName) { skins::WearTexture(m_shoes.get(), m_curShoes, skinName); }
