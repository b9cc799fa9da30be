// The shop's window side: tab toggles, the cells of every tab, opening and refreshing, the dump section.
#include "engine/assets/SceneLoader.h"
#include "engine/scene/World.h"
#include "game/MyGameLogic.h"
#include "shop/MyShopItem.h"
#include "shop/MyShopPanel.h"
#include "shop/MyUICharactor.h"

using namespace mp;
using nlohmann::json;

// Builds the shop's cells from the catalogue and keeps them in step with the saved state. The
// cells of all tabs live side by side in one list, and changing tab only switches which of them
// are active. Opening the window, or a change to the saved state, runs UpdateSkinItems, which
// pushes fresh values into the cells. The catalogue, the state and the cell template must be
// loaded before this runs, which OnCreate does.
void MyShopPanel::OnStart() {
    InitToggles();
    InitShopItems();
}

void MyShopPanel::InitToggles() {
    m_toggles.clear();
    ToggleGroup* group = shopToggleGroup.Get();
    if (!group) return;
    // The listener holds a Ref instead of a bare pointer, so a toggle that fires after the panel
    // is gone finds null and does nothing.
    Ref<MyShopPanel> self(this);
    // The order in which the toggles are found gives each its tab number.
    for (Toggle* toggle : group->Owner().GetComponentsInChildren<Toggle>(true)) {
        m_toggles.emplace_back(toggle);
        toggle->onValueChanged.AddListener([self](bool isOn) {
            if (MyShopPanel* shop = self.Get()) shop->OnTabChange(isOn);
        });
    }
}

void MyShopPanel::OnTabChange(bool /*isOn*/) {
    // Called by the toggle going off and by the one coming on: acts once, on the one that is on.
    for (size_t i = 0; i < m_toggles.size(); ++i) {
        const Toggle* toggle = m_toggles[i].Get();
        if (!toggle || !toggle->IsOn()) continue;
        // With tab 0 current and toggle 2 now on, the first call stores 2 and switches the cells;
        // the second finds 2 already current and just returns.
        if (static_cast<int>(i) != m_curTab) {
            m_curTab = static_cast<int>(i);
            SwtichItems();
        }
        return;
    }
}

void MyShopPanel::InitShopItems() {
    // Cells already made are given the new skins in order (building one is the costly part); more are made
    // as needed and the rest go.
    std::vector<Ref<MyShopItem>> made = std::move(m_shopItemList);
    m_shopItemList.clear();
    size_t next = 0;
    // Hands out the next old cell that still exists and builds one only when they run out. With 5
    // old cells, 7 skins reuse 5 and build 2, while 3 skins leave 2 for the last loop to destroy.
    auto reuse = [&]() -> MyShopItem* {
        while (next < made.size())
            if (MyShopItem* item = made[next++].Get()) return item;
        return AddShopItem();
    };
    for (int t = 0; t < TabCount(); ++t) {
        // value() returns a copy, which the const reference keeps alive for the loop; a missing
        // tab gives an empty array and no cells.
        const json& skins = m_shopData.value("tab_" + std::to_string(t), json::array());
        for (size_t i = 0; i < skins.size(); ++i) {
            MyShopItem* item = reuse();
            if (!item) break;
            // Named by place, so scripts and testers can tap a given skin.
            item->Owner().SetName("ShopItem_" + std::to_string(t) + "_" + std::to_string(i));
            item->InitItem(skins[i].value("icon", ""), static_cast<int>(i), t);
            m_shopItemList.emplace_back(item);
        }
    }
    for (; next < made.size(); ++next)
        if (MyShopItem* item = made[next].Get()) GetWorld().DestroyNow(&item->Owner());
    // Reused cells keep the active state of their former tab, so visibility is set again here.
    SwtichItems();
}

MyShopItem* MyShopPanel::AddShopItem() {
    if (!m_itemPrefab) return nullptr;
    SceneObject* made = SceneLoader::Instantiate(GetWorld(), *m_itemPrefab, shopItemList.Get(), false);
    return made ? made->GetComponent<MyShopItem>() : nullptr;
}

void MyShopPanel::SwtichItems() {
    for (const Ref<MyShopItem>& ref : m_shopItemList)
        if (MyShopItem* item = ref.Get()) item->Owner().SetActive(item->Tab() == m_curTab);
}

// Takes no argument because it flips the window. Values are pushed on opening only, after the
// flip.
void MyShopPanel::SetActive() {
    SceneObject* panel = shopPanel.Get();
    if (!panel) return;
    panel->SetActive(!panel->ActiveSelf());
    if (panel->ActiveSelf()) UpdateSkinItems();
}

void MyShopPanel::UpdateSkinItems() {
    const int purse = MyGameLogic::Instance()->m_curGold;
    for (const Ref<MyShopItem>& ref : m_shopItemList) {
        MyShopItem* item = ref.Get();
        if (!item) continue;
        const int t = item->Tab(), i = item->Idx();
        const json* entry = Entry(t, i);
        // A cell without a catalogue entry keeps the values it had.
        if (!entry) continue;
        const int atype = entry->value("atype", 0);
        // The number to hold against avalue depends on atype: a gold skin at 500 with 300 in the
        // purse gets 300, a video skin gets its own watched count.
        const int curvalue = atype == 2 ? GetAdValue(t, i) : atype == 1 ? purse : 0;
        item->UpdateItemInfo(UsedIndex(t) == i, atype, entry->value("avalue", 0), curvalue);
    }
}

void MyShopPanel::AddToDump(json& section) {
    section["open"] = shopPanel && shopPanel->ActiveInHierarchy();
    section["saveData"] = m_saveData;
    json cells = json::array();
    for (const Ref<MyShopItem>& ref : m_shopItemList) {
        MyShopItem* item = ref.Get();
        // Only the current tab's cells are dumped.
        if (!item || item->Tab() != m_curTab) continue;
        json cell = {{"tab", item->m_tab}, {"idx", item->m_idx}, {"used", item->m_used}, {"atype", item->m_atype},
                     {"avalue", item->m_avalue}, {"curvalue", item->m_curvalue}};
        item->AddToDump(cell);
        cells.push_back(std::move(cell));
    }
    section["cells"] = std::move(cells);
    if (const MyUICharactor* preview = uiCharactor.Get())
        section["preview"] = {{"hair", preview->m_curHairName}, {"clothes", preview->m_curClothes},
                              {"pants", preview->m_curPants}, {"shoes", preview->m_curShoes}};
}
