// The result panel of a won stage: fades and zoom, the base payment with flying coins, the swinging rate arrow.
#pragma once
#include "engine/coro/Sequence.h"
#include "engine/scene/Component.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

class MySuccessPanel : public mp::Component {
    MP_COMPONENT(MySuccessPanel)
public:
    static inline const mp::Color color_alpha{1, 1, 1, 0};
    static constexpr int COIN_COUNT = 12;
    static constexpr float ARROW_END_X = -180;  // the swing's far end; the arrow's place in the scene is the other

    mp::Ref<mp::Text> successStageText;
    mp::Ref<mp::Text> successGoldText;
    mp::Ref<mp::Image> successImage;
    mp::Ref<mp::Image> rateArrow;
    mp::Ref<mp::SceneObject> awardBtn;
    mp::Ref<mp::SceneObject> nextBtn;
    mp::Ref<mp::SceneObject> centerPanel;
    mp::Ref<mp::RectTransform> goldEnd;
    mp::TweenHandle rateArrowTweener;

    template <class V>
    void Fields(V& v) {
        v("successStageText", successStageText);
        v("successGoldText", successGoldText);
        v("successImage", successImage);
        v("rateArrow", rateArrow);
        v("awardBtn", awardBtn);
        v("nextBtn", nextBtn);
        v("centerPanel", centerPanel);
        v("goldEnd", goldEnd);
    }

    void ShowPanel(bool bShow);
    // Stops the arrow and shows the bonus its rate would pay; the buttons hide while the video plays.
    void PauseRate();
    // Pays the bonus of the rate under the arrow, then goes on to the next stage.
    void AwardAdGold();
    // After a video that paid nothing: the base gold again and the way on (the award stays hidden).
    void ResumeAfterFailedAd();

    int CheckRate() const;
    // The rate of an arrow standing at local x.
    static int RateAt(float x);
    // Gold the stage pays: multiplier times stage gold, truncated toward zero.
    static int StageReward(float multiple, int stageGold);

    // The base payment of the open panel, 0 until it is made and again once the panel has closed.
    int PaidGold() const { return m_paidGold; }
    bool BasePaid() const { return m_bBasePaid; }

    void AddToDump(nlohmann::json& section) override;

private:
    void OpenPanel();
    void ClosePanel();
    void TweenRateArrow();
    void ToFadeSuccessImage();
    void ToShowCenterPanel();
    void ToActiveNextBtn();
    void PayBase();
    mp::Sequence ShowAddGold(int nGold, bool bRate);

    bool m_bOpen = false;
    bool m_bBasePaid = false;
    int m_paidGold = 0;
};
