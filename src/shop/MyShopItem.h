// One cell of the shop: a skin's icon and state, and what a tap on it does.
#pragma once
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/scene/Component.h"

#include <string>

// Holds a shop cell's place in the catalogue, the values last handed to it and links to the
// widgets of its template. The panel gives a cell its tab and index through InitItem, then pushes
// use, price kind, price and progress through UpdateItemInfo; these are copies, and the saved
// state itself stays with the panel. The Used and curValue setters store and then call UpdateItem,
// which a direct write to the fields does not do.
class MyShopItem : public mp::Component {
    MP_COMPONENT(MyShopItem)
public:
    // Template settings.
    mp::Ref<mp::Image> baseImage;
    mp::Ref<mp::Image> iconImage;
    mp::Ref<mp::Image> activeImage;
    mp::Ref<mp::Text> activeText;
    mp::Ref<mp::Text> amountText;
    mp::Ref<mp::Image> stateImage;

    // Counts from 0 within the tab; together with m_tab it is the key to the catalogue entry and
    // the saved counts.
    int m_idx = 0;
    int m_tab = 0;
    bool m_used = false;
    // 1 is sold for gold, 2 for watched videos, 3 is not sold.
    int m_atype = 0;
    int m_avalue = 0;
    // The player's gold when m_atype is 1, the videos watched so far when it is 2, otherwise 0.
    int m_curvalue = 0;
    mp::Ref<mp::Button> m_button;

    template <class V>
    void Fields(V& v) {
        v("baseImage", baseImage);
        v("iconImage", iconImage);
        v("activeImage", activeImage);
        v("activeText", activeText);
        v("amountText", amountText);
        v("stateImage", stateImage);
        v("m_idx", m_idx);
        v("m_tab", m_tab);
        v("m_used", m_used);
        v("m_atype", m_atype);
        v("m_avalue", m_avalue);
        v("m_curvalue", m_curvalue);
    }

    int Idx() const { return m_idx; }
    int Tab() const { return m_tab; }
    bool Used() const { return m_used; }
    void Used(bool used) {
        m_used = used;
        UpdateItem();
    }
    int curValue() const { return m_curvalue; }
    void curValue(int value) {
        m_curvalue = value;
        UpdateItem();
    }

    void OnStart() override;
    void AddToDump(nlohmann::json& section) override;

    void InitItem(const std::string& iconName, int idx, int tab);
    void UpdateItemInfo(bool used, int atype, int avalue, int curvalue);
    void UpdateItem();
    void OnClickItem();
    void OnRewardAdCallBack(const std::string& callName, const std::string& message);

private:
    void AdActiveSkin();
};
