// The shop's data side: the catalogue, the saved skin state and the operations that read and change it.
#include "shop/MyShopPanel.h"

#include "character/MyCharacterControl.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/Fields.h"
#include "engine/assets/JsonText.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "engine/store/Settings.h"
#include "game/MyGameLogic.h"
#include "shop/MyShopItem.h"
#include "shop/MyUICharactor.h"
#include "shop/SkinDressing.h"
#include "ui/MainUI.h"

#include <optional>

using namespace mp;
using nlohmann::json;

MP_REGISTER_COMPONENT(MyShopPanel);
MP_SCENE_NEEDS(MyShopPanel);

namespace {
std::string TabKey(int tab) { return "tab_" + std::to_string(tab); }
std::string SkinKey(const char* prefix, int tab, int idx) { return prefix + std::to_string(tab) + "-" + std::to_string(idx); }

// A catalogue has a handful of tabs of a few skins each; these bounds keep a broken one from building
// thousands of cells. Prices and stored counts stay far from where adding to them would overflow.
constexpr int kMaxTabs = 16;
constexpr int kMaxSkinsPerTab = 64;
constexpr long long kMaxPrice = 1000000000;
constexpr long long kMaxCount = 1000000;

// An integer member, or `def` when it is absent or not a whole number that fits an int.
int IntAt(const json& object, const std::string& key, int def) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer()) return def;
    if (it->is_number_unsigned()) return it->get<unsigned long long>() <= 0x7fffffffULL ? it->get<int>() : def;
    const long long v = it->get<long long>();
    return v >= -0x7fffffffLL - 1 && v <= 0x7fffffffLL ? static_cast<int>(v) : def;
}

// A whole number within [low, high], or nothing.
std::optional<long long> WholeIn(const json& j, long long low, long long high) {
    if (!j.is_number_integer()) return std::nullopt;
    if (j.is_number_unsigned() && j.get<unsigned long long>() > static_cast<unsigned long long>(high)) return std::nullopt;
    const long long v = j.get<long long>();
    if (v < low || v > high) return std::nullopt;
    return v;
}

// One skin as the shop reads it: a string name and icon, atype 1 (gold), 2 (videos) or 3 (not sold) and a
// whole avalue from 0 to kMaxPrice. A bad field gets one line naming it; the skin is then not sold, so the
// stored state's indices keep meaning the skins they meant.
json CleanSkin(const json& raw, const std::string& where) {
    json skin = {{"name", ""}, {"icon", ""}, {"atype", 3}, {"avalue", 0}};
    if (!raw.is_object()) {
        Log::Warning(where + ": expected an object, got " + raw.type_name() + "; the skin is not sold");
        return skin;
    }
    for (const char* key : {"name", "icon"}) {
        const auto it = raw.find(key);
        if (it == raw.end()) continue;
        if (it->is_string()) skin[key] = *it;
        else Log::Warning(where + "." + key + ": expected a string, got " + it->type_name() + "; left empty");
    }
    const auto atype = raw.find("atype");
    const auto avalue = raw.find("avalue");
    const std::optional<long long> type = atype == raw.end() ? std::nullopt : WholeIn(*atype, 1, 3);
    const std::optional<long long> value = avalue == raw.end() ? std::optional<long long>(0) : WholeIn(*avalue, 0, kMaxPrice);
    if (!type) {
        Log::Warning(where + ".atype: " + (atype == raw.end() ? std::string("missing") : atype->dump()) +
                     " is not 1 (gold), 2 (videos) or 3 (not sold); the skin is not sold");
    } else if (!value) {
        Log::Warning(where + ".avalue: " + avalue->dump() + " is not a whole number from 0 to " + std::to_string(kMaxPrice) +
                     "; the skin is not sold");
    } else {
        skin["atype"] = *type;
        skin["avalue"] = *value;
    }
    return skin;
}

// The catalogue with every field the shop reads checked: tabcount from 0 to kMaxTabs, each tab an array of at
// most kMaxSkinsPerTab skins. Tabs beyond the count are dropped, as nothing checked them; other members are
// kept as they are.
json CleanCatalogue(const json& raw, const std::string& file) {
    json clean = json::object();
    for (auto it = raw.begin(); it != raw.end(); ++it)
        if (it.key().rfind("tab_", 0) != 0) clean[it.key()] = *it;
    const auto count = raw.find("tabcount");
    std::optional<long long> tabs = count == raw.end() ? std::optional<long long>(0) : WholeIn(*count, 0, kMaxTabs);
    if (!tabs) {
        Log::Warning(file + ": tabcount: " + count->dump() + " is not a whole number from 0 to " + std::to_string(kMaxTabs) +
                     "; the shop has no tabs");
        tabs = 0;
    }
    clean["tabcount"] = *tabs;
    for (int t = 0; t < *tabs; ++t) {
        const std::string key = "tab_" + std::to_string(t);
        const auto tab = raw.find(key);
        json skins = json::array();
        if (tab == raw.end() || !tab->is_array()) {
            Log::Warning(file + ": " + key + ": expected an array of skins, got " +
                         (tab == raw.end() ? std::string("nothing") : std::string(tab->type_name())) + "; the tab is empty");
        } else {
            if (tab->size() > static_cast<size_t>(kMaxSkinsPerTab))
                Log::Warning(file + ": " + key + ": " + std::to_string(tab->size()) + " skins, more than " +
                             std::to_string(kMaxSkinsPerTab) + "; the rest are left out");
            for (size_t i = 0; i < tab->size() && i < static_cast<size_t>(kMaxSkinsPerTab); ++i)
                skins.push_back(CleanSkin((*tab)[i], file + ": " + key + "[" + std::to_string(i) + "]"));
        }
        clean[key] = std::move(skins);
    }
    return clean;
}
} // namespace

void MyShopPanel::Methods(MethodTable& m) {
    m("SetActive", &MyShopPanel::SetActive);
    m("OnTabChange", &MyShopPanel::OnTabChange);
}

void MyShopPanel::OnCreate() {
    SingletonComponent::OnCreate();
    LoadCatalogue();
    m_itemPrefab = LoadAsset<TemplateAsset>(ITEM_TEMPLATE);
    LoadData();
}

void MyShopPanel::LoadCatalogue() {
    m_shopData = json::object();
    const auto text = LoadAsset<TextAsset>(CATALOGUE);
    if (!text) return;
    std::string error;
    const json raw = ParseJsonText(text->text, error);
    if (!raw.is_object()) {
        Log::Error("the shop catalogue \"" + CATALOGUE + "\" is " + (error.empty() ? std::string("not a JSON object") : error) +
                   "; the shop is empty");
        return;
    }
    m_shopData = CleanCatalogue(raw, CATALOGUE);
}

void MyShopPanel::Reload() {
    m_curTab = 0;
    LoadCatalogue();
    LoadData();
    InitShopItems();
    UpdateSkins();
    if (MyCharacterControl* runner = MyCharacterControl::Instance()) runner->UpdateSkins();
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
    std::string error;
    m_saveData = ParseJsonText(text, error);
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
    // Counts a flipped bit took out of range: below 0 is none, beyond kMaxCount is kMaxCount (an owned skin stays owned).
    bool repaired = false;
    for (auto it = m_saveData.begin(); it != m_saveData.end(); ++it) {
        const std::string& key = it.key();
        if (key.rfind("am_", 0) != 0 && key.rfind("ad_", 0) != 0) continue;
        if (WholeIn(*it, 0, kMaxCount)) continue;
        const double was = it->is_number() ? it->get<double>() : 0;
        const long long fixed = was > kMaxCount ? kMaxCount : was > 0 ? 1 : 0;
        Log::Warning("stored skin state: " + key + " = " + it->dump() + " is not a count from 0 to " + std::to_string(kMaxCount) +
                     "; set to " + std::to_string(fixed));
        *it = fixed;
        repaired = true;
    }
    for (int t = 0; t < TabCount(); ++t) {
        const int used = IntAt(m_saveData, TabKey(t), -1);
        if (Entry(t, used)) continue;
        m_saveData[TabKey(t)] = 0;
        if (GetSkinAmount(t, 0) < 1) m_saveData[SkinKey("am_", t, 0)] = 1;
    }
    if (repaired) SaveData();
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
