// The result panel: its opening chain, base and bonus payments, coin shower and the rate arrow's zones.
#include "finish/MySuccessPanel.h"

#include "engine/assets/Fields.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "engine/tween/TweenShortcuts.h"
#include "engine/ui/UiTweens.h"
#include "game/MyGameLogic.h"
#include "ui/MainUI.h"

#include <cmath>

using namespace mp;

// Runs the result panel as a chain of tween completions: stage text, image, centre panel, then the
// base payment and the next button. A step whose object is not set calls the following step
// directly, so the payment is still reached. PauseRate, AwardAdGold and ResumeAfterFailedAd handle
// the bonus video. PayBase and the bonus both read the stage counters in MyGameLogic, which
// ResetStage zeroes, so they must run before the next stage is set up.
MP_REGISTER_COMPONENT(MySuccessPanel);

// Each zone includes its left edge and excludes its right: -32 gives 5, 28 gives 4, and 200 gives
// 1. The swing's far end at -180 lies between -200 and -151 and gives 2.
int MySuccessPanel::RateAt(float x) {
    if (x >= -32 && x < 28) return 5;
    if ((x >= -91 && x < -32) || (x >= 28 && x < 88)) return 4;
    if ((x >= -151 && x < -91) || (x >= 88 && x < 149)) return 3;
    if ((x >= -200 && x < -151) || (x >= 149 && x < 200)) return 2;
    return 1;
}

// A multiple of 1.5 on 7 gold is 10.5 and pays 10; a multiple of 0 pays nothing.
int MySuccessPanel::StageReward(float multiple, int stageGold) {
    return static_cast<int>(std::trunc(multiple * static_cast<float>(stageGold)));
}

int MySuccessPanel::CheckRate() const { return rateArrow ? RateAt(rateArrow->GetTransform().LocalPosition().x) : 1; }

void MySuccessPanel::ShowPanel(bool bShow) {
    if (bShow) OpenPanel();
    else ClosePanel();
}

void MySuccessPanel::OpenPanel() {
    MyGameLogic* logic = MyGameLogic::Instance();
    m_bOpen = true;
    m_bBasePaid = false;
    m_paidGold = 0;
    if (successStageText) successStageText->text = MainUI::STAGE_STR + std::to_string(logic->m_curStage);
    if (successGoldText) successGoldText->text = "0";
    TweenRateArrow();
    // Text, image, centre panel and next button are made invisible before the object is switched
    // on, so the look of the last opening does not show.
    if (successStageText) successStageText->color = color_alpha;
    if (successImage) successImage->color = color_alpha;
    if (centerPanel) centerPanel->GetTransform().SetLocalScale({0, 0, 0});
    if (nextBtn) nextBtn->GetTransform().SetLocalScale({0, 0, 0});
    Owner().SetActive(true);
    if (awardBtn) awardBtn->SetActive(true);
    if (nextBtn) nextBtn->SetActive(true);
    if (Tween* arrow = rateArrowTweener.Get()) arrow->Play();
    if (successStageText) DOFade(*successStageText, 1, 0.5f).OnComplete([this] { ToFadeSuccessImage(); });
    else ToFadeSuccessImage();
}

void MySuccessPanel::ToFadeSuccessImage() {
    if (successImage) DOFade(*successImage, 1, 0.5f).OnComplete([this] { ToShowCenterPanel(); });
    else ToShowCenterPanel();
}

void MySuccessPanel::ToShowCenterPanel() {
    if (centerPanel) DOScale(centerPanel->GetTransform(), 1, 0.5f).SetEase(Ease::InCubic).OnComplete([this] { ToActiveNextBtn(); });
    else ToActiveNextBtn();
}

void MySuccessPanel::ToActiveNextBtn() {
    PayBase();
    // The button is active but has zero scale until now; it pops to full size three seconds after
    // the base payment.
    if (nextBtn) DOScale(nextBtn->GetTransform(), 1, 0.01f).SetDelay(3);
}

void MySuccessPanel::PayBase() {
    // Both the opening chain and ClosePanel come here; the flag lets only the first of them pay.
    if (m_bBasePaid) return;
    m_bBasePaid = true;
    const MyGameLogic* logic = MyGameLogic::Instance();
    m_paidGold = StageReward(logic->m_curStageMultiple, logic->m_curStageGold);
    if (successGoldText) successGoldText->text = std::to_string(m_paidGold);
    StartSequence(ShowAddGold(m_paidGold, false));
}

void MySuccessPanel::TweenRateArrow() {
    if (!rateArrow) return;
    // The endless swing is created once and reused. A new tween would take the arrow's current
    // place as its near end and shorten the swing.
    if (!rateArrowTweener.IsActive())
        rateArrowTweener = DOLocalMoveX(rateArrow->GetTransform(), ARROW_END_X, 1).SetLoops(-1, LoopType::Yoyo).SetEase(Ease::InOutCubic);
    if (Tween* arrow = rateArrowTweener.Get()) arrow->Play();
}

void MySuccessPanel::PauseRate() {
    if (awardBtn) awardBtn->SetActive(false);
    if (nextBtn) nextBtn->SetActive(false);
    // AwardAdGold reads the arrow again later, so it must stand still for the payment to match the
    // amount shown. At x = 40 with 25 stage gold, both are 4 * 25 = 100.
    if (Tween* arrow = rateArrowTweener.Get()) arrow->Pause();
    if (successGoldText) successGoldText->text = std::to_string(CheckRate() * MyGameLogic::Instance()->m_curStageGold);
}

void MySuccessPanel::AwardAdGold() {
    const int rate = CheckRate();
    Log::Info("Rate:" + std::to_string(rate));
    StartSequence(ShowAddGold(rate * MyGameLogic::Instance()->m_curStageGold, true));
}

void MySuccessPanel::ResumeAfterFailedAd() {
    if (!m_bOpen) return;
    // If the base is not paid yet, the text is left for PayBase to fill in when the chain gets
    // there.
    if (successGoldText && m_bBasePaid) successGoldText->text = std::to_string(m_paidGold);
    if (nextBtn) {
        nextBtn->SetActive(true);
        // Drops the delayed zoom from ToActiveNextBtn, since the button is shown at full size at
        // once.
        DOKill(*nextBtn);
        nextBtn->GetTransform().SetLocalScale({1, 1, 1});
    }
}

Sequence MySuccessPanel::ShowAddGold(int nGold, bool bRate) {
    SceneObject* canvas = MainUI::Exists() ? &MainUI::Instance()->Owner() : nullptr;
    auto coin = LoadAsset<TemplateAsset>("Effects/GoldImage");
    const Vec3 end = goldEnd ? goldEnd->GetTransform().LocalPosition() : Vec3(0);
    Random& rng = GetWorld().Rng();
    // The coins are only for show: without the template or the canvas none fly, but the gold below
    // is still added.
    for (int i = 0; coin && canvas && i < COIN_COUNT; ++i) {
        SceneObject* c = SceneLoader::Instantiate(GetWorld(), *coin, canvas, false);
        if (!c) continue;
        const float r1 = rng.Range(-3.0f, 3.0f), r2 = rng.Range(-3.0f, 3.0f);
        c->GetTransform().SetLocalPosition({r1 * 40, r2 * 40, 0});
        Ref<SceneObject> flying(c);
        DOLocalMove(c->GetTransform(), end, 0.3f).SetDelay(0.3f).SetEase(Ease::OutCubic).OnComplete([flying] {
            if (SceneObject* o = flying.Get()) o->GetWorld().Destroy(o);
        });
    }
    MyGameLogic::Instance()->UpdateGold(nGold);
    if (!bRate) co_return;
    // The coins need 0.3 s of delay and 0.3 s of flight, so they have landed before the next stage
    // is asked for.
    co_await Seconds(1);
    MainUI::Instance()->OnNextBtnClick();
}

void MySuccessPanel::ClosePanel() {
    // Leaving before the chain reached the payment (a video that came back at once) still pays the base.
    if (m_bOpen && !m_bBasePaid) {
        // The chain has to be stopped before paying. m_bBasePaid is cleared below, so a step still
        // running could reach PayBase again and pay a second time.
        for (Component* c : std::initializer_list<Component*>{successStageText.Get(), successImage.Get()})
            if (c) DOKill(*c);
        if (centerPanel) DOKill(*centerPanel);
        PayBase();
    }
    m_bOpen = false;
    m_bBasePaid = false;
    m_paidGold = 0;
    Owner().SetActive(false);
}

void MySuccessPanel::AddToDump(nlohmann::json& section) {
    section["open"] = m_bOpen;
    section["rate"] = CheckRate();
    section["paidGold"] = m_paidGold;
    if (rateArrow) section["arrowX"] = rateArrow->GetTransform().LocalPosition().x;
    if (successGoldText) section["successGoldText"] = successGoldText->text;
    if (successStageText) section["successStageText"] = successStageText->text;
    if (awardBtn) section["awardBtn"] = awardBtn->ActiveInHierarchy();
    if (nextBtn) {
        section["nextBtn"] = nextBtn->ActiveInHierarchy();
        section["nextBtnScale"] = nextBtn->GetTransform().LocalScale().x;
    }
}
