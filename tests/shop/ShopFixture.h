// The real game with its shop: stored state prepared before start-up, the shop opened, cells found by place.
#pragma once
#include "GameWorld.h"

#include "engine/store/Settings.h"
#include "game/MyGameLogic.h"
#include "shop/MyShopItem.h"
#include "shop/MyShopPanel.h"
#include "shop/MyUICharactor.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace mp::test {

struct StoredValues {
    std::optional<int> gold = std::nullopt;
    std::optional<std::string> shopSave = std::nullopt;
};

// Writes values into a settings folder as an earlier run would have left them.
inline void StoreBeforeStart(const std::filesystem::path& dir, const StoredValues& v) {
    auto s = Settings::Open(dir);
    if (v.gold) s->SetInt("curgold", *v.gold);
    if (v.shopSave) s->SetString("ShopSave", *v.shopSave);
    s->Save();
}

class ShopGame {
public:
    explicit ShopGame(const StoredValues& stored = {}, std::vector<std::string> overlays = {}) {
        StoreBeforeStart(dir.Path(), stored);
        game = std::make_unique<GameWorld>(std::vector<std::pair<std::string, std::string>>{}, dir.Path(), std::move(overlays));
        game->Frame();
    }
    MyShopPanel& Shop() const { return *MyShopPanel::Instance(); }
    MyUICharactor& Preview() const { return *Shop().uiCharactor.Get(); }
    bool IsOpen() const { return Shop().shopPanel->ActiveInHierarchy(); }
    void Open() {
        if (!IsOpen()) game->Press("shopBtn");
    }
    void Tab(int t) { game->Press("Tab" + std::to_string(t)); }
    // Taps the cell of skin `idx` on tab `tab`, switching to that tab first.
    void Tap(int tab, int idx) {
        Open();
        if (Shop().m_curTab != tab) Tab(tab);
        game->Press(CellName(tab, idx));
    }
    MyShopItem& Cell(int tab, int idx) const {
        for (const auto& ref : Shop().m_shopItemList)
            if (ref->Tab() == tab && ref->Idx() == idx) return *ref.Get();
        throw std::out_of_range("no cell " + CellName(tab, idx));
    }
    static std::string CellName(int tab, int idx) { return "ShopItem_" + std::to_string(tab) + "_" + std::to_string(idx); }
    // What the settings file holds now: what a killed process would leave behind.
    std::string OnDisk(const char* key) const { return Settings::Open(dir.Path())->GetString(key, "<absent>"); }
    int OnDiskInt(const char* key) const { return Settings::Open(dir.Path())->GetInt(key, -1); }
    nlohmann::json SavedState() const { return nlohmann::json::parse(OnDisk("ShopSave")); }
    // The first skin of a tab with the given way of getting it ("atype"), after `after`.
    int FirstOfKind(int tab, int atype, int after = -1) const {
        const auto& skins = Shop().shopData().at("tab_" + std::to_string(tab));
        for (int i = after + 1; i < static_cast<int>(skins.size()); ++i)
            if (skins[i].at("atype").get<int>() == atype) return i;
        throw std::out_of_range("no skin of that kind");
    }
    int Price(int tab, int idx) const {
        return Shop().shopData().at("tab_" + std::to_string(tab)).at(idx).at("avalue").get<int>();
    }
    std::string SkinName(int tab, int idx) const {
        return Shop().shopData().at("tab_" + std::to_string(tab)).at(idx).at("name").get<std::string>();
    }

    TempDir dir;
    std::unique_ptr<GameWorld> game;
};

} // namespace mp::test
