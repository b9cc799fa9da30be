// Fuzz target: the shop's catalogue with the stored skin state, in the real game. The input is the catalogue,
// then a NUL byte and the stored state (without one, nothing is stored); the shop reads both, opens, and
// every cell is tapped twice with a purse of 2,000, while the runner and the preview wear what it picks. The
// game and its cells are made once: a reload fills the cells it has and makes only the ones missing.
#include "FuzzSupport.h"

#include "engine/store/Settings.h"
#include "game/MyGameLogic.h"
#include "shop/MyShopItem.h"
#include "shop/MyShopPanel.h"

#include <cstring>

using namespace mp;

namespace {
World* g_world = nullptr;

void Frame() { fuzz::Frame(*g_world); }
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    g_world = fuzz::LoadGame("shop");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const World::Scope scope(*g_world);
    const std::string_view input = fuzz::AsText(data, size);
    const size_t split = input.find('\0');
    fuzz::WriteFile(fuzz::Scratch() / "shop" / "Configs" / "shop.json", input.substr(0, split));
    AssetDatabase::Get().Forget<TextAsset>(MyShopPanel::CATALOGUE);
    Settings& prefs = g_world->Prefs();
    {
        Settings::Batch together(prefs);
        prefs.DeleteAll();
        if (split != std::string_view::npos) prefs.SetString(MyShopPanel::SAVE_KEY, input.substr(split + 1));
    }
    MyShopPanel* shop = MyShopPanel::Instance();
    MyGameLogic::Instance()->m_curGold = 2000;
    shop->Reload();
    shop->SetActive();
    Frame();
    for (int t = 0; t < shop->TabCount(); ++t) {
        shop->m_curTab = t;
        shop->UpdateSkinItems();
        for (const auto& ref : shop->m_shopItemList)
            if (MyShopItem* item = ref.Get(); item && item->Tab() == t) {
                item->OnClickItem();
                item->OnClickItem();
            }
    }
    nlohmann::json section;
    shop->AddToDump(section);
    shop->SetActive();
    Frame();
    return 0;
}
