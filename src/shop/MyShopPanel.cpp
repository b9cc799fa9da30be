// The shop's data side: the catalogue, the saved skin state and the operations that read and change it.
#include "shop/MyShopPanel.h"

#include "character/MyCharacterControl.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/Fields.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "engine/store/Settings.h"
#include "game/MyGameLogic.h"
#include "shop/MyShopItem.h"
#include "shop/MyUICharactor.h"
#include "shop/SkinDressing.h"
#include "ui/MainUI.h"

using namespace mp;
using nlohmann::json;

MP_REGISTER_COMPONENT(MyShopPanel);

namespace {
std::string TabKey(int tab) { return "tab_" + std::to_string(tab); }
std::string SkinKey(const char* prefix, int tab, int idx) { return prefix + std::to_string(tab) + "-" + std::to_string(idx); }

// An integer member, or `def` when it is absent or not a whole number.
int IntAt(const json& object, const std::string& key, int def) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return def;
    return it->get<int>();
}
} // namespace

void MyShopPanel::Methods(MethodTable& m) {
    m("SetActive", &MyShopPanel::SetActive);
    m("OnTabChange", &MyShopPanel::OnTabChange);
}

void MyShopPanel::OnCreate() {
    SingletonComponent::OnCreate();
    if (const auto text = LoadAsset<TextAsset>(CATALOGUE)) {
        m_shopData = json::parse(text->text, nullptr, false);
        if (!m_shopData.is_object()) {
            Log::Error("the shop catalogue \"" + CATALOGUE + "\" is not a JSON object; the shop is empty");
            m_shopData = json::object();
        }
    }
    m_itemPrefab = LoadAsset<TemplateAsset>(ITEM_TEMPLATE);
    LoadData();
}

int MyShopPanel::TabCount() const { return IntAt(m_shopData, "tabcount", 0); }

const json* MyShopPanel::Entry(int tab, int idx) const {
    const auto it = m_shopData.find(TabKey(tab));
    if (it == m_shopData.end() || !it->is_array() || idx < 0 || idx >= static_cast<int>(it->size())) return nullptr;
    const json& entry = (*it)[static_cast<size_t>(idx)];
    return entry.is_object() ? &entry : nullptr;
}

json MyShopPanel::DefaultState() const {
    // Every tab starts with its first skin owned and in use.
    json state = json::object();
    for (int t = 0; t < TabCount(); ++t) {
        state[TabKey(t)] = 0;
        state[SkinKey("am_", t, 0)] = 1;
    }
    return state;
}

void MyShopPanel::LoadData() {
    Settings& prefs = GetWorld().Prefs();
    const std::string defaultText = DefaultState().dump();
    const std::string text = prefs.GetString(SAVE_KEY, defaultText);
    m_saveData = json::parse(text, nullptr, false);
    if (!m_saveData.is_object()) {
        // A damaged state is kept for a look by hand; the player starts from the default rather than
        // losing the shop.
        Log::Warning("stored skin state is not a JSON object; kept under \"" + BROKEN_SAVE_KEY + "\", starting from the default");
        prefs.SetString(BROKEN_SAVE_KEY, text);
        prefs.DeleteKey(SAVE_KEY);
        prefs.Save();
        m_saveData = json::parse(defaultText);
        return;
    }
    RepairState();
}

void MyShopPanel::RepairState() {
    for (int t = 0; t < TabCount(); ++t) {
        const int used = IntAt(m_saveData, TabKey(t), -1);
        if (Entry(t, used)) continue;
        m_saveData[TabKey(t)] = 0;
        if (GetSkinAmount(t, 0) < 1) m_saveData[SkinKey("am_", t, 0)] = 1;
    }
}

void MyShopPanel::SaveData() {
    Settings& prefs = GetWorld().Prefs();
    prefs.SetString(SAVE_KEY, m_saveData.dump());
    prefs.Save();
}

int MyShopPanel::GetSkinAmount(int tab, int idx) const { return IntAt(m_saveData, SkinKey("am_", tab, idx), 0); }
int MyShopPanel::GetAdValue(int tab, int idx) const { return IntAt(m_saveData, SkinKey("ad_", tab, idx), 0); }
int MyShopPanel::UsedIndex(int tab) const { return IntAt(m_saveData, TabKey(tab), 0); }

void MyShopPanel::AddSkinAmount(int tab, int idx) {
    m_saveData[SkinKey("am_", tab, idx)] = GetSkinAmount(tab, idx) + 1;
    SaveData();
    UpdateSkinItems();
}

void MyShopPanel::AddAdValue(int tab, int idx) {
    const int n = GetAdValue(tab, idx) + 1;
    m_saveData[SkinKey("ad_", tab, idx)] = n;
    const json* entry = Entry(tab, idx);
    // The last video and the skin it earns are stored in one write: a game killed between two writes
    // would keep a count that asks for no more videos and a skin never owned.
    if (!entry || n >= IntAt(*entry, "avalue", 0)) m_saveData[SkinKey("am_", tab, idx)] = GetSkinAmount(tab, idx) + 1;
    SaveData();
    UpdateSkinItems();
}

void MyShopPanel::BuySkin(int tab, int idx, int price) {
    MyGameLogic* logic = MyGameLogic::Instance();
    logic->m_curGold -= price;
    // The purse is set now and written by the skin's own save, in the same transaction: a game killed
    // right after a purchase keeps both or neither.
    Settings::Batch together(GetWorld().Prefs());
    GetWorld().Prefs().SetInt("curgold", logic->m_curGold);
    MainUI::Instance()->UpdateGold(false);
    AddSkinAmount(tab, idx);
}

void MyShopPanel::UseSkin(int tab, int idx) {
    if (IntAt(m_saveData, TabKey(tab), -1) == idx) return;
    m_saveData[TabKey(tab)] = idx;
    SaveData();
    UpdateSkinItems();
    MyCharacterControl::Instance()->UpdateSkin(tab, idx);
}

void MyShopPanel::UpdateSkin(int tab, int idx) {
    MyUICharactor* preview = uiCharactor.Get();
    const json* entry = Entry(tab, idx);
    if (!preview || !entry) return;
    skins::DressTab(*preview, tab, entry->value("name", ""));
}

void MyShopPanel::UpdateSkins() {
    for (int t = 0; t < TabCount(); ++t) UpdateSkin(t, UsedIndex(t));
}
