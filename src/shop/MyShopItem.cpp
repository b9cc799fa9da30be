// A shop cell: drawing its state and the tap that tries on, puts on, buys or unlocks by video.
#include "shop/MyShopItem.h"

#include "ads/AdSdkManager.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/Fields.h"
#include "engine/render/Texture.h"
#include "game/MyGameLogic.h"
#include "shop/MyShopPanel.h"
#include "ui/MainUI.h"

#include <nlohmann/json.hpp>

using namespace mp;

// Draws one shop cell and turns a tap on it into a request to the shop panel or an ad. InitItem
// has to come before UpdateItemInfo, because the redraw asks the panel for the owned amount by tab
// and index. Taps judge by the values last handed to UpdateItemInfo, while the owned amount is
// asked for afresh. For a video skin, the ad's callback comes back to the cell, which passes a
// completed view on to the panel.
MP_REGISTER_COMPONENT(MyShopItem);

namespace {
void ShowSprite(const Ref<Image>& image, const std::string& path) {
    if (Image* i = image.Get()) i->overrideSprite = LoadAsset<Sprite>(path);
}
void Show(const Ref<Image>& image, bool bShow) {
    if (Image* i = image.Get()) i->Owner().SetActive(bShow);
}
void ShowWaitPanel(bool bShow) {
    if (MainUI* ui = MainUI::Instance())
        if (SceneObject* panel = ui->waitAdPanel.Get()) panel->SetActive(bShow);
}
std::string SpriteName(const Ref<Image>& image) {
    const Image* i = image.Get();
    if (!i || !i->Owner().ActiveSelf() || !i->ActiveSprite()) return "";  // hidden parts show as ""
    return i->ActiveSprite()->path;
}
} // namespace

void MyShopItem::OnStart() {
    m_button = GetComponent<Button>();
    if (Button* button = m_button.Get()) {
        // The listener holds a handle instead of `this`, so a click after the cell is gone does
        // nothing.
        Ref<MyShopItem> self(this);
        button->onClick.AddListener([self] {
            if (MyShopItem* item = self.Get()) item->OnClickItem();
        });
    }
}

void MyShopItem::InitItem(const std::string& iconName, int idx, int tab) {
    m_idx = idx;
    m_tab = tab;
    ShowSprite(iconImage, "Icons/" + iconName);
}

void MyShopItem::UpdateItemInfo(bool used, int atype, int avalue, int curvalue) {
    m_used = used;
    m_atype = atype;
    m_avalue = avalue;
    m_curvalue = curvalue;
    UpdateItem();
}

void MyShopItem::UpdateItem() {
    MyShopPanel* shop = MyShopPanel::Instance();
    // With no panel the skin counts as not owned, so the cell still draws.
    const int amount = shop ? shop->GetSkinAmount(m_tab, m_idx) : 0;
    if (amount <= 0) {
        Show(activeImage, true);
        Show(stateImage, false);
        // Type 3 has no price or progress to show, so the lock takes the place of the active
        // image.
        if (m_atype == 3) {
            Show(activeImage, false);
            Show(stateImage, true);
            ShowSprite(stateImage, "UI/Font/lock");
            if (Text* t = amountText.Get()) t->text = "";
        } else if (m_atype == 2) {
            ShowSprite(activeImage, "UI/Movie_ICON");
            if (Text* t = activeText.Get()) {
                // Progress towards the unlock: 1 of 3 videos reads "1 / 3".
                t->text = std::to_string(m_curvalue) + " / " + std::to_string(m_avalue);
                t->color = Color::White();
            }
        } else if (m_atype == 1) {
            ShowSprite(activeImage, "UI/Shop_Gold");
            if (Text* t = activeText.Get()) {
                t->text = std::to_string(m_avalue);
                // Red marks a price out of reach: 99 against 100 is red, 100 against 100 is white
                // and can be bought.
                t->color = m_curvalue < m_avalue ? Color(1, 0, 0, 1) : Color::White();
            }
        }
    } else {
        Show(activeImage, false);
        Show(stateImage, true);
        ShowSprite(stateImage, m_used ? "UI/Font/Use" : "UI/Font/Unlock");
        // Only a skin the shop does not sell shows how many are owned.
        if (Text* t = amountText.Get()) t->text = m_atype == 3 ? "x" + std::to_string(amount) : "";
    }
    ShowSprite(baseImage, m_used ? "UI/Shop_UseBG" : "UI/Shop_NoUseBG");
}

void MyShopItem::OnClickItem() {
    MyShopPanel* shop = MyShopPanel::Instance();
    // Read before UpdateSkin, so the tap is judged by what was owned when it came.
    const int amount = shop->GetSkinAmount(m_tab, m_idx);
    shop->UpdateSkin(m_tab, m_idx);
    if (amount > 0) {
        if (!m_used) shop->UseSkin(m_tab, m_idx);
        return;
    }
    // Type 3 matches neither branch, so tapping an unowned one goes no further than UpdateSkin.
    if (m_atype == 2) AdActiveSkin();
    else if (m_atype == 1 && m_curvalue >= m_avalue) shop->BuySkin(m_tab, m_idx, m_avalue);
}

void MyShopItem::AdActiveSkin() {
    if (m_curvalue >= m_avalue) return;
    AdSdkManager* ads = AdSdkManager::Instance();
    if (!ads) return;
    ShowWaitPanel(true);
    // The slot holds a handle to the cell, not the cell: a result after the cell is gone reaches nobody.
    Ref<MyShopItem> self(this);
    // Set before the load is requested, so that even a result arriving during that call finds its
    // handler. The assignment replaces the handler of whichever cell asked before.
    ads->AdsCallBackHandle = [self](const std::string& callName, const std::string& message) {
        if (MyShopItem* item = self.Get()) item->OnRewardAdCallBack(callName, message);
    };
    ads->LoadExpressRewardAd();
}

void MyShopItem::OnRewardAdCallBack(const std::string& callName, const std::string& message) {
    AdSdkManager* ads = AdSdkManager::Instance();
    // A loaded ad is only the halfway point: it is shown, and the wait panel and the handler stay
    // for the final result.
    if (callName == "RewardLoad" && message == "Loaded") {
        if (ads) ads->ShowExpressRewardAd();
        return;
    }
    ShowWaitPanel(false);
    if (ads) ads->AdsCallBackHandle = nullptr;
    // Only a completed view counts; other results just end the wait.
    if (callName == "RewardAds" && message == "Complete") MyShopPanel::Instance()->AddAdValue(m_tab, m_idx);
}

void MyShopItem::AddToDump(nlohmann::json& section) {
    section["name"] = Name();
    section["amount"] = MyShopPanel::Instance() ? MyShopPanel::Instance()->GetSkinAmount(m_tab, m_idx) : 0;
    section["base"] = SpriteName(baseImage);
    section["active"] = SpriteName(activeImage);
    section["state"] = SpriteName(stateImage);
    section["activeText"] = activeText ? activeText->text : "";
    section["amountText"] = amountText ? amountText->text : "";
}
