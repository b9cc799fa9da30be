// The main interface: panels of each phase, the buttons and toggles that drive the stage flow, and the run HUD.
#pragma once
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "finish/MySuccessPanel.h"
#include "game/SingletonComponent.h"

#include <string>
#include <vector>

class MainUI : public mp::SingletonComponent<MainUI> {
    MP_COMPONENT(MainUI)
public:
    static inline const std::string STAGE_STR = "Stage ";
    static constexpr float FOOD_IMAGEWIDTH = 168;

    mp::Ref<mp::Canvas> uiCanvas;
    mp::Ref<mp::Text> stageText;
    mp::Ref<mp::Text> goldText;
    mp::Ref<mp::Text> stageGoldText;
    mp::Ref<mp::Text> stageNumber;
    mp::Ref<mp::Text> restartNumber;
    mp::Ref<mp::Text> failStageText;
    mp::Ref<mp::Image> handImg;
    mp::Ref<mp::Image> startNumber3;
    mp::Ref<mp::Image> startNumber2;
    mp::Ref<mp::Image> startNumber1;
    mp::Ref<mp::Image> foodPrgImage;
    mp::Ref<mp::Image> clickHandImage;
    mp::Ref<mp::Image> circleImage;
    std::vector<mp::Ref<mp::Image>> statusImages;
    mp::Ref<mp::SceneObject> startPanel;
    mp::Ref<mp::SceneObject> runPanel;
    mp::Ref<mp::SceneObject> foodPanel;
    mp::Ref<mp::SceneObject> clickPanel;
    mp::Ref<mp::SceneObject> failPanel;
    mp::Ref<mp::SceneObject> setPanel;
    mp::Ref<mp::SceneObject> goldPanel;
    mp::Ref<mp::SceneObject> restartBtn;
    mp::Ref<mp::SceneObject> rebornBtn;
    mp::Ref<mp::SceneObject> setBtn;
    mp::Ref<mp::Toggle> musicToggle;
    mp::Ref<mp::Toggle> soundToggle;
    mp::Ref<mp::Toggle> shakeToggle;
    mp::Ref<mp::Slider> distanceSlider;
    mp::Ref<mp::Slider> crazySlider;
    mp::Ref<MySuccessPanel> successPanel;
    mp::Ref<mp::SceneObject> waitAdPanel;
    mp::Vec2 prgSize{168, 17};
    int lastStatusIdx = 3;
    bool m_bStageGoldTween = false;
    bool m_bGoldTween = false;

    template <class V>
    void Fields(V& v) {
        v("uiCanvas", uiCanvas);
        v("stageText", stageText);
        v("goldText", goldText);
        v("stageGoldText", stageGoldText);
        v("stageNumber", stageNumber);
        v("restartNumber", restartNumber);
        v("failStageText", failStageText);
        v("handImg", handImg);
        v("startNumber3", startNumber3);
        v("startNumber2", startNumber2);
        v("startNumber1", startNumber1);
        v("foodPrgImage", foodPrgImage);
        v("clickHandImage", clickHandImage);
        v("circleImage", circleImage);
        v("statusImages", statusImages);
        v("startPanel", startPanel);
        v("runPanel", runPanel);
        v("foodPanel", foodPanel);
        v("clickPanel", clickPanel);
        v("failPanel", failPanel);
        v("setPanel", setPanel);
        v("goldPanel", goldPanel);
        v("restartBtn", restartBtn);
        v("rebornBtn", rebornBtn);
        v("setBtn", setBtn);
        v("musicToggle", musicToggle);
        v("soundToggle", soundToggle);
        v("shakeToggle", shakeToggle);
        v("distanceSlider", distanceSlider);
        v("crazySlider", crazySlider);
        v("successPanel", successPanel);
        v("waitAdPanel", waitAdPanel);
        v("prgSize", prgSize);
        v("lastStatusIdx", lastStatusIdx);
        v("m_bStageGoldTween", m_bStageGoldTween);
        v("m_bGoldTween", m_bGoldTween);
    }
    static void Methods(mp::MethodTable& m) {
        m("OnStartBtnClick", &MainUI::OnStartBtnClick);
        m("OnReStartBtnClick", &MainUI::OnReStartBtnClick);
        m("OnRebornBtnClick", &MainUI::OnRebornBtnClick);
        m("RebornCallBack", &MainUI::RebornCallBack);
        m("OnNextBtnClick", &MainUI::OnNextBtnClick);
        m("OnAwardBtnClick", &MainUI::OnAwardBtnClick);
        m("OnSetBtnClick", &MainUI::OnSetBtnClick);
        m("OnShopBtnClick", &MainUI::OnShopBtnClick);
        m("OnMusicToggleChange", &MainUI::OnMusicToggleChange);
        m("OnSoundToggleChange", &MainUI::OnSoundToggleChange);
        m("OnShakeToggleChange", &MainUI::OnShakeToggleChange);
    }

    void OnStart() override;
    void PostUpdate() override;
    void AddToDump(nlohmann::json& section) override;

    // Panels.
    void ShowStartPanel(bool bShow);
    void ShowRunPanel(bool bShow);
    void ShowFailPanel(bool bShow);
    void ShowSuccessPanel(bool bShow);
    void ShowSetPanel(bool bShow);
    void UpdateStage();

    // Handlers bound to the controls of the scene.
    void OnStartBtnClick();
    void OnReStartBtnClick();
    void OnRebornBtnClick();
    void RebornCallBack();
    void OnNextBtnClick();
    void OnAwardBtnClick();
    // The ad layer's answers while an award video is asked for.
    void OnRewardAdCallBack(const std::string& callName, const std::string& message);
    void OnSetBtnClick();
    void OnShopBtnClick();
    void OnMusicToggleChange();
    void OnSoundToggleChange();
    void OnShakeToggleChange();

    // Run HUD.
    void UpdateGold(bool bTween);
    void UpdateStageGold(bool bTween);
    void UpdateStageNumber();
    void UpdateFoodValue();
    void UpdateDistanceSlider();
    void ShowFoodPanel(bool bShow);
    void ShowClickPanel(bool bShow);
    // The face for a food value: 0..6.
    static int StatusIndex(int food, bool angry);
    // What the food panel draws (its rectangle and its children's), in its own units about its pivot.
    static mp::Rect FoodPanelDrawnRect(mp::SceneObject& panel);
    // Canvas units kept free between the food panel and the safe area's edge.
    static constexpr float FOOD_PANEL_MARGIN = 12;

private:
    void OnGoldTweenScale();
    void OnCompeleteGoldTween();
    void OnStageGoldTweenScale();
    void OnCompeleteStageGoldTween();
    void UpdateFoodPanelPosition();
    static void Show(const mp::Ref<mp::SceneObject>& object, bool bShow);
    // The button click of a toggle changed by the player (not by the stored flags at start-up).
    void ToggleClick();
    bool m_bApplyingStoredFlags = false;
};

// Widens the interface camera's view on narrow screens so that at least devWidth units show.
class UICamera : public mp::Component {
    MP_COMPONENT(UICamera)
public:
    static constexpr float devWidth = 6.4f;
    void OnStart() override;
};
