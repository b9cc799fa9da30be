// Main interface: phase panels, control handlers, settings toggles, hint animations and the run HUD.
#include "ui/MainUI.h"

#include "ads/AdSdkManager.h"
#include "character/MyCharacterControl.h"
#include "engine/assets/Fields.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/scene/World.h"
#include "engine/store/Settings.h"
#include "engine/tween/TweenShortcuts.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/UiTweens.h"
#include "finish/MySuccessPanel.h"
#include "game/MyGameLogic.h"
#include "game/SoundMusicPlayer.h"
#include "level/MyGameStage.h"
#include "shop/MyShopPanel.h"

#include <algorithm>

using namespace mp;

// Runs the interface around a stage: it switches the phase panels, answers buttons and toggles,
// and mirrors the counters of MyGameLogic in texts and bars. The start, restart and next handlers
// hide the panels of the phase being left, then drive MyGameLogic and MyCharacterControl. A reward
// video goes out through AdSdkManager and its outcome comes back to the result window. The
// handlers use the singletons without a null check, so these must exist before a button can be
// pressed. A small second component fits the interface camera to narrow screens.
MP_REGISTER_COMPONENT(MainUI);
namespace {
// The result window is the only way on from a won stage.
std::string MainUILinks(const Component& live) {
    // static_cast checks nothing, so this function may only be registered for MainUI, as the macro
    // below does.
    const auto& ui = static_cast<const MainUI&>(live);
    return SceneLoader::LinkNeed(ui, "successPanel", ui.successPanel.Get(), MySuccessPanel::StaticTypeName());
}
} // namespace
MP_SCENE_NEEDS_LINKED(MainUI, MainUILinks);
MP_REGISTER_COMPONENT(UICamera);

namespace {
void Click() { SoundMusicPlayer::Instance()->PlayerSound("btnclick"); }
} // namespace

// An unset Ref is skipped, so callers can pass panels that a scene leaves out.
void MainUI::Show(const Ref<SceneObject>& object, bool bShow) {
    if (object) object->SetActive(bShow);
}

// ---- before the first frame ----

void MainUI::OnStart() {
    // The list holds pointers to the members, so each Ref is tested and used in place rather than
    // copied.
    for (auto* img : {&startNumber3, &startNumber2, &startNumber1})
        if (*img) (*img)->SetEnabled(false);

    // A loop count of -1 repeats without end, so these hint animations are started once here and
    // never again.
    if (handImg) DOLocalMoveX(handImg->GetTransform(), -200, 1.2f).SetEase(Ease::InOutCubic).SetLoops(-1, LoopType::Yoyo);
    if (clickHandImage) {
        Transform& hand = clickHandImage->GetTransform();
        DOScale(hand, 1.1f, 0.1f).SetLoops(-1, LoopType::Yoyo);
        // The tween's target is an absolute height, so the offset is taken from where the hand
        // stands: from 100 it swings to 85 and back.
        DOLocalMoveY(hand, hand.LocalPosition().y - 15, 0.1f).SetLoops(-1, LoopType::Yoyo);
    }
    if (circleImage) {
        DOScale(circleImage->GetTransform(), 2.5f, 0.1f).SetLoops(-1, LoopType::Yoyo);
        DOFade(*circleImage, 0.1f, 0.1f).SetLoops(-1, LoopType::Yoyo);
    }

    // A stored flag only ever switches its toggle on; the off state comes from the scene. The handlers
    // apply it, without the click a player's change makes.
    Settings& prefs = GetWorld().Prefs();
    // Setting a toggle can run its change handler, which calls ToggleClick, and that stays silent
    // while this flag is set. It has to be cleared after the last SetIsOn, or the player's own
    // changes would make no sound either.
    m_bApplyingStoredFlags = true;
    if (prefs.GetInt("muteMusic", 0) == 1 && musicToggle) musicToggle->SetIsOn(true);
    if (prefs.GetInt("muteSound", 0) == 1 && soundToggle) soundToggle->SetIsOn(true);
    if (prefs.GetInt("muteShake", 0) == 1 && shakeToggle) shakeToggle->SetIsOn(true);
    m_bApplyingStoredFlags = false;
}

void MainUI::ToggleClick() {
    if (!m_bApplyingStoredFlags) Click();
}

// ---- panels ----

void MainUI::ShowStartPanel(bool bShow) {
    // Stage and gold are read again at each showing, so a caller must change MyGameLogic first and
    // show the panel second, as OnNextBtnClick does.
    if (bShow) {
        UpdateStage();
        UpdateGold(false);
    }
    Show(startPanel, bShow);
    // The gold panel and settings button are shared with the success panel. A handler going from
    // one to the other must hide first and show last, or the hide would take them away again.
    Show(goldPanel, bShow);
    Show(setBtn, bShow);
}

void MainUI::ShowRunPanel(bool bShow) {
    if (bShow) {
        UpdateStageGold(false);
        UpdateStageNumber();
        UpdateFoodValue();
    }
    Show(foodPanel, bShow);
    Show(runPanel, bShow);
}

void MainUI::ShowFailPanel(bool bShow) {
    if (bShow && failStageText) failStageText->text = STAGE_STR + std::to_string(MyGameLogic::Instance()->m_curStage);
    Show(failPanel, bShow);
    Show(setBtn, bShow);
}

void MainUI::ShowSuccessPanel(bool bShow) {
    if (MySuccessPanel* panel = successPanel.Get()) panel->ShowPanel(bShow);
    Show(goldPanel, bShow);
    Show(setBtn, bShow);
}

void MainUI::ShowSetPanel(bool bShow) { Show(setPanel, bShow); }

void MainUI::UpdateStage() {
    if (stageText) stageText->text = STAGE_STR + std::to_string(MyGameLogic::Instance()->m_curStage);
}

// ---- handlers ----

void MainUI::OnStartBtnClick() {
    Click();
    ShowStartPanel(false);
    Show(setPanel, false);
    ShowRunPanel(true);
    MyGameLogic* logic = MyGameLogic::Instance();
    // Refills the revival count that RebornCallBack takes from; restart and next do the same.
    logic->rebornTime = 1;
    MyCharacterControl* character = MyCharacterControl::Instance();
    if (character->success()) {
        // The won stage was never closed: build the next one and run it, rather than leave an idle
        // runner on a run screen with nothing to press.
        ShowSuccessPanel(false);
        logic->NextStage();
        character->ResetRun(false);
        ShowRunPanel(true);  // the new stage's number and counters
    }
    character->StartRun();
}

void MainUI::OnReStartBtnClick() {
    Click();
    ShowFailPanel(false);
    Show(setPanel, false);
    ShowRunPanel(false);
    MyGameLogic* logic = MyGameLogic::Instance();
    logic->rebornTime = 1;
    // The stage is generated again without a call to NextStage, and the player lands on the start
    // panel, so the run begins only with another press of start.
    logic->GenStage();
    MyCharacterControl::Instance()->ResetRun(false);
    ShowStartPanel(true);
}

void MainUI::OnRebornBtnClick() { Click(); }

// Resumes the failed run instead of resetting it: one revival is used up, 1 becoming 0, and
// ContinueRun takes over without a new stage or the start panel.
void MainUI::RebornCallBack() {
    ShowFailPanel(false);
    Show(setPanel, false);
    MyGameLogic::Instance()->rebornTime -= 1;
    MyCharacterControl::Instance()->ContinueRun();
}

void MainUI::OnNextBtnClick() {
    Click();
    ShowSuccessPanel(false);
    Show(setPanel, false);
    ShowRunPanel(false);
    MyGameLogic* logic = MyGameLogic::Instance();
    logic->rebornTime = 1;
    MyCharacterControl::Instance()->ResetRun(false);
    // Must come before ShowStartPanel, which reads the stage number as it opens.
    logic->NextStage();
    ShowStartPanel(true);
}

void MainUI::OnAwardBtnClick() {
    Click();
    // The result window is paused before the request goes out; each final answer in
    // OnRewardAdCallBack releases it, by paying or by resuming.
    if (MySuccessPanel* panel = successPanel.Get()) panel->PauseRate();
    Show(waitAdPanel, true);
    AdSdkManager* ads = AdSdkManager::Instance();
    // Set before the load starts, so an answer that comes at once is not missed. The lambda
    // captures a bare this, so this object has to live until the final answer removes the handler.
    ads->AdsCallBackHandle = [this](const std::string& callName, const std::string& message) { OnRewardAdCallBack(callName, message); };
    ads->LoadExpressRewardAd();
}

void MainUI::OnRewardAdCallBack(const std::string& callName, const std::string& message) {
    // "Loaded" is the one answer that is not final: it starts the video and leaves the handler and
    // wait panel in place. Whatever comes otherwise ends the wait below.
    if (callName == "RewardLoad" && message == "Loaded") {
        AdSdkManager::Instance()->ShowExpressRewardAd();
        return;
    }
    Show(waitAdPanel, false);
    // Removed before the outcome is acted on, so a later message from the same video cannot reach
    // this method and pay twice.
    AdSdkManager::Instance()->AdsCallBackHandle = nullptr;
    MySuccessPanel* panel = successPanel.Get();
    if (!panel) return;
    if (callName == "RewardAds" && message == "Complete") panel->AwardAdGold();
    else panel->ResumeAfterFailedAd();  // a video that pays nothing must not leave the player stuck
}

void MainUI::OnSetBtnClick() {
    Click();
    if (setPanel) setPanel->SetActive(!setPanel->ActiveSelf());
}

void MainUI::OnShopBtnClick() {
    Click();
    MyShopPanel::Instance()->SetActive();
}

void MainUI::OnMusicToggleChange() {
    ToggleClick();
    // The switch being on means muted, so 1 is stored for silence; a missing toggle counts as not
    // muted.
    const int value = musicToggle && musicToggle->IsOn() ? 1 : 0;
    SoundMusicPlayer::Instance()->muteMusic(value);
    GetWorld().Prefs().SetInt("muteMusic", value);
}

void MainUI::OnSoundToggleChange() {
    ToggleClick();
    const int value = soundToggle && soundToggle->IsOn() ? 1 : 0;
    SoundMusicPlayer::Instance()->muteSound(value);
    GetWorld().Prefs().SetInt("muteSound", value);
}

void MainUI::OnShakeToggleChange() {
    ToggleClick();
    const int value = shakeToggle && shakeToggle->IsOn() ? 1 : 0;
    MyGameLogic::Instance()->muteShake = value;
    GetWorld().Prefs().SetInt("muteShake", value);
}

// ---- run HUD ----

void MainUI::UpdateGold(bool bTween) {
    if (!goldText) return;
    goldText->text = std::to_string(MyGameLogic::Instance()->m_curGold);
    // The number is already updated above. While a bounce runs, further gains change only the
    // text, since a second scale tween would fight the first over the same transform.
    if (!bTween || m_bGoldTween) return;
    m_bGoldTween = true;
    // The bounce is a chain: up to 1.2 in 0.1 s, back to 1.0 in 0.05 s, and only then is the flag
    // cleared for the next one. SetLink ties the tween to this component, so its callback does not
    // outlive it.
    DOScale(goldText->GetTransform(), 1.2f, 0.1f).SetLink(*this).OnComplete([this] { OnGoldTweenScale(); });
}

void MainUI::OnGoldTweenScale() {
    if (goldText) DOScale(goldText->GetTransform(), 1.0f, 0.05f).SetLink(*this).OnComplete([this] { OnCompeleteGoldTween(); });
}

void MainUI::OnCompeleteGoldTween() { m_bGoldTween = false; }

void MainUI::UpdateStageGold(bool bTween) {
    if (!stageGoldText) return;
    stageGoldText->text = std::to_string(MyGameLogic::Instance()->m_curStageGold);
    if (!bTween || m_bStageGoldTween) return;
    // A flag of its own lets this bounce overlap the one on the total gold; here both halves take
    // 0.05 s.
    m_bStageGoldTween = true;
    DOScale(stageGoldText->GetTransform(), 1.2f, 0.05f).SetLink(*this).OnComplete([this] { OnStageGoldTweenScale(); });
}

void MainUI::OnStageGoldTweenScale() {
    if (stageGoldText) DOScale(stageGoldText->GetTransform(), 1.0f, 0.05f).SetLink(*this).OnComplete([this] { OnCompeleteStageGoldTween(); });
}

void MainUI::OnCompeleteStageGoldTween() { m_bStageGoldTween = false; }

void MainUI::UpdateStageNumber() {
    if (stageNumber) stageNumber->text = std::to_string(MyGameLogic::Instance()->m_curStage);
}

// Turns the food count into an index into statusImages, with both ends of a range included: 150
// gives 2 and 151 gives 3. At a full 450 the mood decides, 5 when calm and 6 when angry. Counts
// below 0 or above 450 give 0.
int MainUI::StatusIndex(int food, bool angry) {
    if (food == 0) return 0;
    if (food >= 1 && food <= 50) return 1;
    if (food >= 51 && food <= 150) return 2;
    if (food >= 151 && food <= 200) return 3;
    if (food >= 201 && food <= 300) return 4;
    if (food >= 301 && food <= 450 && !angry) return 5;
    if (food == 450 && angry) return 6;
    return 0;
}

void MainUI::UpdateFoodValue() {
    const int food = MyGameLogic::Instance()->m_curStageFood;
    // The old width tells whether the bar changed and in which direction. No punch starts while
    // the panel is still tweening, as it would take a half-bounced scale for its resting one.
    const float was = prgSize.x;
    // 450 is a full bar: a count of 225 gives half of FOOD_IMAGEWIDTH. The cast comes before the
    // division, which would otherwise drop the fraction.
    prgSize.x = static_cast<float>(food) / 450.0f * FOOD_IMAGEWIDTH;
    // The bar bounces with each change it shows: a bite pops it, a loss knocks it harder.
    if (foodPanel && foodPanel->ActiveInHierarchy() && was != prgSize.x && !DOIsTweening(foodPanel->GetTransform()))
        DOPunchScale(foodPanel->GetTransform(), Vec3(prgSize.x > was ? 0.22f : 0.35f) * Vec3(1, 1, 0), 0.3f, 6, 0.5f);
    if (foodPrgImage)
        if (auto* rect = foodPrgImage->GetComponent<RectTransform>()) rect->SetSizeDelta(prgSize);
    // Exists is asked before Instance is used, so a HUD filled without a runner counts as calm.
    const bool angry = MyCharacterControl::Exists() && MyCharacterControl::Instance()->bAngry();
    const int face = StatusIndex(food, angry);
    if (face == lastStatusIdx) return;
    // Gives null for an index outside the list, so a scene with fewer faces shows none for that
    // step instead of reading past the end.
    auto faceAt = [this](int i) -> Image* {
        return i >= 0 && i < static_cast<int>(statusImages.size()) ? statusImages[i].Get() : nullptr;
    };
    if (Image* old = faceAt(lastStatusIdx)) old->SetEnabled(false);
    if (Image* now = faceAt(face)) now->SetEnabled(true);
    lastStatusIdx = face;
}

void MainUI::UpdateDistanceSlider() {
    if (!distanceSlider) return;
    // Held as a float so the division keeps its fraction: trigger 3 on a road of 12 pieces gives
    // 0.25.
    const float pieces = MyGameStage::Instance()->roadCount();
    // An empty road has no progress to show; never divide by zero.
    const float progress = pieces > 0 ? MyGameLogic::Instance()->m_curRoadTrigger / pieces : 0.0f;
    DOValue(*distanceSlider, progress, 0.2f);
}

void MainUI::ShowFoodPanel(bool bShow) { Show(foodPanel, bShow); }
void MainUI::ShowClickPanel(bool bShow) { Show(clickPanel, bShow); }

void MainUI::PostUpdate() { UpdateFoodPanelPosition(); }

// Takes the runner's head from world space to screen pixels and on to the canvas's own
// coordinates, then limits the result so that the bar stays in view. When a needed object is
// missing or the conversion fails, the bar stays where it was.
void MainUI::UpdateFoodPanelPosition() {
    Camera* camera = Camera::Main(GetWorld());
    if (!camera || !foodPanel || !uiCanvas || !MyCharacterControl::Exists()) return;
    RectTransform* canvasRect = uiCanvas->GetComponent<RectTransform>();
    if (!canvasRect) return;
    const Vec3 screen = camera->WorldToScreenPoint(MyCharacterControl::Instance()->GetHeadPosition());
    Vec2 local;
    Camera* eventCamera = uiCanvas->EventCamera();
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*canvasRect, Vec2(screen), eventCamera, local)) return;
    // In a turn or at a wall the head can stand near the screen's edge: the whole bar stays inside the safe area.
    const Vec4 safe = uiCanvas->SafePixelRect();
    // Two opposite corners of the safe area go through the same conversion as the head, so limits
    // and position share one unit. If either fails, the bar follows the head without limits.
    Vec2 low, high;
    if (RectTransformUtility::ScreenPointToLocalPointInRectangle(*canvasRect, {safe.x, safe.y}, eventCamera, low) &&
        RectTransformUtility::ScreenPointToLocalPointInRectangle(*canvasRect, {safe.x + safe.z, safe.y + safe.w}, eventCamera, high)) {
        const Rect drawn = FoodPanelDrawnRect(*foodPanel);
        // These limits are for the panel's origin, not its edges. Take safe edges of -500 and 500,
        // a margin of 10 and a drawn span from -80 to 120: the origin may lie from -410 to 370. A
        // head at 450 is pulled back to 370, which puts the right edge at 490.
        const Vec2 from = glm::min(low, high) + FOOD_PANEL_MARGIN - drawn.Min();
        const Vec2 to = glm::max(low, high) - FOOD_PANEL_MARGIN - drawn.Max();
        // A bar too large for the space makes from exceed to, a case std::clamp does not define,
        // so the middle is taken: 40 and -20 give 10.
        for (int k = 0; k < 2; ++k) local[k] = from[k] > to[k] ? (from[k] + to[k]) / 2 : std::clamp(local[k], from[k], to[k]);
    }
    foodPanel->GetTransform().SetLocalPosition({local.x, local.y, 0});
}

// Returns the box around the panel's own rectangle and those of its active direct children, in the
// panel's coordinates. Deeper descendants are not measured, and scale is not counted.
Rect MainUI::FoodPanelDrawnRect(SceneObject& panel) {
    // Each rectangle asks up to the canvas: the panel's is found once, for itself and its children.
    const Rect inner = RectTransform::RectOf(panel);
    // Without a RectTransform on the panel the box grows from its origin, so the origin is part of
    // the result.
    Vec2 lo(0), hi(0);
    if (panel.GetComponent<RectTransform>()) lo = inner.Min(), hi = inner.Max();
    for (const auto& child : panel.Children()) {
        auto* rt = child->GetComponent<RectTransform>();
        if (!rt || !child->ActiveSelf()) continue;
        const Vec2 at(child->GetTransform().LocalPosition());
        const Rect r = rt->RectIn(inner);
        // A child's rectangle is relative to the child, so its position is added first: one at x
        // 60 reaching 30 to its right widens a panel ending at 80 to 90.
        lo = glm::min(lo, at + r.Min());
        hi = glm::max(hi, at + r.Max());
    }
    return Rect::MinMax(lo, hi);
}

void MainUI::AddToDump(nlohmann::json& section) {
    // In the dump, null means the Ref is unset, while false means the object is there but not
    // active in the hierarchy.
    nlohmann::json panels = nlohmann::json::object();
    for (const auto& [name, ref] : std::initializer_list<std::pair<const char*, const Ref<SceneObject>*>>{
             {"startPanel", &startPanel}, {"runPanel", &runPanel}, {"foodPanel", &foodPanel}, {"clickPanel", &clickPanel},
             {"failPanel", &failPanel}, {"setPanel", &setPanel}, {"goldPanel", &goldPanel}, {"restartBtn", &restartBtn},
             {"rebornBtn", &rebornBtn}, {"setBtn", &setBtn}, {"waitAdPanel", &waitAdPanel}})
        panels[name] = *ref ? nlohmann::json((*ref)->ActiveInHierarchy()) : nlohmann::json(nullptr);
    section["panels"] = panels;
    nlohmann::json texts = nlohmann::json::object();
    for (const auto& [name, ref] : std::initializer_list<std::pair<const char*, const Ref<Text>*>>{
             {"stageText", &stageText}, {"goldText", &goldText}, {"stageGoldText", &stageGoldText},
             {"stageNumber", &stageNumber}, {"restartNumber", &restartNumber}, {"failStageText", &failStageText}})
        texts[name] = *ref ? nlohmann::json((*ref)->text) : nlohmann::json(nullptr);
    section["texts"] = texts;
    // An image counts as shown only when both its component and its object are on, because OnStart
    // hides these through SetEnabled and leaves the objects active.
    nlohmann::json images = nlohmann::json::object();
    for (const auto& [name, ref] : std::initializer_list<std::pair<const char*, const Ref<Image>*>>{
             {"startNumber3", &startNumber3}, {"startNumber2", &startNumber2}, {"startNumber1", &startNumber1}})
        images[name] = *ref ? nlohmann::json((*ref)->Enabled() && (*ref)->Owner().ActiveInHierarchy()) : nlohmann::json(nullptr);
    section["countdownImages"] = images;
    if (MySuccessPanel* panel = successPanel.Get()) {
        nlohmann::json result = nlohmann::json::object();
        panel->AddToDump(result);
        section["successPanel"] = result;
    }
    section["statusFace"] = lastStatusIdx;
    if (distanceSlider) section["distance"] = distanceSlider->Value();
    if (musicToggle) section["musicToggle"] = musicToggle->IsOn();
    if (soundToggle) section["soundToggle"] = soundToggle->IsOn();
    if (shakeToggle) section["shakeToggle"] = shakeToggle->IsOn();
}

// ---- interface camera ----

void UICamera::OnStart() {
    const Vec2 screen = GetWorld().ScreenSize();
    Log::Info("screen height " + std::to_string(static_cast<int>(screen.y)));
    Camera* camera = GetComponent<Camera>();
    // A height of 0 would make the aspect below a division by zero.
    if (!camera || screen.y <= 0) return;
    const float aspect = screen.x / screen.y;
    // The orthographic size is half the visible height, hence the factor of 2.
    const float visibleWidth = 2 * camera->orthographicSize * aspect;
    Log::Info("interface view width " + std::to_string(visibleWidth));
    // Only screens too narrow for devWidth are changed; wider ones keep the scene's size. If
    // devWidth were 10 and the size 8, an aspect of 0.45 would show a width of 7.2, so the size
    // becomes 10 / 0.9, about 11.1, and the width exactly 10.
    if (visibleWidth < devWidth) {
        camera->orthographicSize = devWidth / (2 * aspect);
        Log::Info("interface camera size " + std::to_string(camera->orthographicSize));
    }
}
