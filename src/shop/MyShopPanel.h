// The skin shop: the catalogue, the saved skin state, the shop window with its tabs and cells, the preview.
#pragma once
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"
#include "game/SingletonComponent.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace mp {
struct TemplateAsset;
}
class MyShopItem;
class MyUICharactor;

class MyShopPanel : public mp::SingletonComponent<MyShopPanel> {
    MP_COMPONENT(MyShopPanel)
public:
    static inline const std::string SAVE_KEY = "ShopSave";
    // Where a stored state that is not a JSON object is kept for a look by hand.
    static inline const std::string BROKEN_SAVE_KEY = "ShopSave.broken";
    static inline const std::string CATALOGUE = "Configs/shop";
    static inline const std::string ITEM_TEMPLATE = "UIPrefabs/ShopItem";

    // Scene settings.
    mp::Ref<MyUICharactor> uiCharactor;
    mp::Ref<mp::SceneObject> shopPanel;
    mp::Ref<mp::ToggleGroup> shopToggleGroup;
    mp::Ref<mp::SceneObject> shopItemList;

    int m_curTab = 0;
    std::vector<mp::Ref<MyShopItem>> m_shopItemList;
    std::vector<mp::Ref<mp::Toggle>> m_toggles;
    std::shared_ptr<mp::TemplateAsset> m_itemPrefab;

    template <class V>
    void Fields(V& v) {
        v("uiCharactor", uiCharactor);
        v("shopPanel", shopPanel);
        v("shopToggleGroup", shopToggleGroup);
        v("shopItemList", shopItemList);
        v("m_curTab", m_curTab);
    }
    static void Methods(mp::MethodTable& m);

    const nlohmann::json& shopData() const { return m_shopData; }
    const nlohmann::json& saveData() const { return m_saveData; }

    void OnCreate() override;
    void OnStart() override;
    void AddToDump(nlohmann::json& section) override;

    // The catalogue and the saved state.
    // Reads the catalogue with every field the shop uses checked (one line for each bad one).
    void LoadCatalogue();
    // Reads the catalogue and the stored state again and fills the cells anew (the cells it has are reused).
    void Reload();
    void LoadData();
    void SaveData();
    int GetSkinAmount(int tab, int idx) const;
    void AddSkinAmount(int tab, int idx);
    int GetAdValue(int tab, int idx) const;
    void AddAdValue(int tab, int idx);
    void UseSkin(int tab, int idx);
    // The preview tries skin idx of the tab on.
    void UpdateSkin(int tab, int idx);
    // The preview wears the skins in use.
    void UpdateSkins();
    int TabCount() const;
    // The catalogue entry of a skin, or null when the catalogue has none there.
    const nlohmann::json* Entry(int tab, int idx) const;
    // The index in use on a tab.
    int UsedIndex(int tab) const;
    // Pays for a gold skin and owns it; the purse and the skin reach the disk in one write.
    void BuySkin(int tab, int idx, int price);

    // The window.
    void SetActive();
    void UpdateSkinItems();
    void OnTabChange(bool isOn);

private:
    void InitToggles();
    void InitShopItems();
    void SwtichItems();
    MyShopItem* AddShopItem();
    nlohmann::json DefaultState() const;
    // Gives tabs the catalogue has but the state lacks (or names a skin no longer sold) their default.
    void RepairState();

    nlohmann::json m_shopData = nlohmann::json::object();
    nlohmann::json m_saveData = nlohmann::json::object();
};
