// The referee of autoplayed stages and the bot's installation into a game world.
#include "bot/StageRuns.h"

#include "bot/AutoPlayer.h"
#include "character/MyCharacterControl.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/runner/Options.h"
#include "finish/MySuccessPanel.h"
#include "game/MyGameLogic.h"
#include "ui/MainUI.h"

#include <algorithm>

namespace mp::bot {

// Raises the count to at least one, so BeginFrame always has a result to wait for before it asks
// to quit. The world is told to run until quit because the referee decides when the run ends. A
// null `out` writes no lines, but the results still collect in m_results for the dump.
void StageReferee::Configure(int stages, std::ostream* out) {
    m_stagesWanted = std::max(1, stages);
    m_out = out;
    m_world.SetRunsUntilQuit(true);
}

// Relies on m_near being sorted nearest first. BeginFrame asks for the cause before it refills the
// list, so the answer comes from the frame before the death.
std::string StageReferee::NearestCause() const {
    return m_near.empty() ? std::string("unknown") : m_near.front().first;
}

// Records the verdict and switches BeginFrame to waiting by setting m_done. It can run twice for
// one stage: a win that never leads on to the next stage gets a second, failed line.
void StageReferee::Finish(bool won, const std::string& why) {
    nlohmann::json line;
    line["stage"] = m_stage;
    line["result"] = won ? "won" : "failed";
    if (!why.empty()) line["why"] = why;
    MyGameLogic* logic = MyGameLogic::Instance();
    line["food"] = logic->m_curStageFood;
    line["gold"] = m_roadGold;
    line["angry"] = m_wentAngry;
    // The payout keys appear only after the panel has paid; a stage won without a finish leaves
    // them out.
    if (const MySuccessPanel* panel = MainUI::Instance()->successPanel.Get(); won && panel && panel->BasePaid()) {
        line["multiplier"] = logic->m_curStageMultiple;
        line["stageGold"] = logic->m_curStageGold;
        line["paid"] = panel->PaidGold();
        line["purse"] = logic->m_curGold;
    }
    line["deaths"] = m_deaths;
    line["causes"] = m_causes;
    line["frames"] = m_frames;
    m_results.push_back(line);
    if (m_out) *m_out << line.dump() << "\n" << std::flush;
    m_done = true;
    m_doneAt = m_world.Time().unscaledTime;
}

// On to the next stage: a won stage through the game's own next button once the finish offers one (the
// bot presses it), otherwise - and after a failed stage - through the same handler the button calls.
void StageReferee::Advance() {
    MainUI* ui = MainUI::Instance();
    if (ui->failPanel) ui->ShowFailPanel(false);
    ui->OnNextBtnClick();
}

void StageReferee::BeginFrame() {
    // The singletons are used unchecked below, so nothing is judged until all three exist.
    if (!MyCharacterControl::Exists() || !MyGameLogic::Exists() || !MainUI::Exists()) return;
    MyCharacterControl* runner = MyCharacterControl::Instance();
    MyGameLogic* logic = MyGameLogic::Instance();
    const double now = m_world.Time().unscaledTime;

    if (m_done) {
        if (static_cast<int>(m_results.size()) >= m_stagesWanted) {
            m_world.RequestQuit();
            return;
        }
        const bool finishFlow = m_world.Find("nextBtn") != nullptr;
        const bool won = m_results.back()["result"] == "won";
        // The one-second pause uses unscaled time, so a slowed or paused game does not stretch it.
        // A won stage with a next button is left to the bot.
        if ((!finishFlow || !won) && now - m_doneAt > 1.0) Advance();
        if (finishFlow && won && logic->m_curStage == m_stage && now - m_doneAt > kMaxLeaveSeconds) {
            // The bot never went on from the result panel: say so and end, rather than wait for ever.
            Finish(false, "won, but the next stage was never started");
            m_world.RequestQuit();
            return;
        }
        // A new stage number ends the wait. So does the start panel showing with the runner idle,
        // which covers the same stage being offered again, as after a failure.
        if (logic->m_curStage != m_stage || (!runner->m_bStart && !runner->m_bEndRoad && MainUI::Instance()->startPanel &&
                                             MainUI::Instance()->startPanel->ActiveSelf() && now - m_doneAt > 1.0)) {
            m_done = false;
            m_started = false;
        }
        if (m_done) return;
    }
    // The counters are cleared on each frame until the runner starts, so a stage's tally begins at
    // zero. Later deaths do not clear m_started, so they add up within the stage.
    if (!m_started) {
        m_stage = logic->m_curStage;
        m_frames = 0;
        m_deaths = 0;
        m_roadGold = 0;
        m_wentAngry = false;
        m_causes.clear();
        m_wasRunning = false;
        m_wonAt = -1;
        if (!runner->m_bStart) return;
        m_started = true;
    }
    // Frames times the current unscaled frame time gives the stage time: at 1/60 s a frame, the
    // 240 s limit is passed after 14400 frames.
    ++m_frames;
    const bool running = runner->m_bStart;
    // A death is m_bStart dropping from true to false before the end of the road. Reaching the end
    // is excluded by m_bEndRoad.
    if (m_wasRunning && !running && !runner->m_bEndRoad) {
        ++m_deaths;
        m_causes.push_back(NearestCause());
    }
    m_wasRunning = running;
    m_wentAngry = m_wentAngry || runner->bAngry();
    // Copied only until the road ends, so gold added at the finish does not count as collected
    // coins.
    if (!runner->m_bEndRoad) m_roadGold = logic->m_curStageGold;

    // What touched the runner is often gone by the time it died: remember what stood near it.
    m_near.clear();
    const Vec3 at = runner->GetTransform().Position() + Vec3(0, 1, 0);
    // Keeps solid, tagged objects other than the runner, with the distance to the centre of their
    // bounds.
    for (const OverlapHit& hit : m_world.System<PhysicsWorld>().OverlapBox(at, Vec3(1.6f, 2.0f, 1.6f), ~0u))
        if (hit.gameObject && !hit.gameObject->Tag().empty() && hit.gameObject->Tag() != "Untagged" && hit.gameObject != &runner->Owner() &&
            !hit.collider->IsTrigger())
            m_near.emplace_back(hit.gameObject->Tag(), glm::length((hit.boundsMin + hit.boundsMax) * 0.5f - at));
    std::sort(m_near.begin(), m_near.end(), [](const auto& a, const auto& b) { return a.second < b.second; });

    const bool finishFlow = m_world.Find("nextBtn") != nullptr;
    // With a next button present, a win needs both success and a paid panel; without one, the end
    // of the road is enough. The death limit is exceeded, not met: with kMaxDeaths at 3, the
    // fourth death fails the stage.
    if (finishFlow && runner->success()) {
        const MySuccessPanel* panel = MainUI::Instance()->successPanel.Get();
        if (m_wonAt < 0) m_wonAt = now;
        if (panel && panel->BasePaid()) Finish(true, "");
        else if (now - m_wonAt > kMaxPaySeconds) Finish(false, "won, but the result panel never paid");
    } else if (!finishFlow && runner->m_bEndRoad) Finish(true, "");
    else if (m_deaths > kMaxDeaths) Finish(false, "died " + std::to_string(m_deaths) + " times");
    else if (m_frames * static_cast<double>(m_world.Time().unscaledDeltaTime) > kMaxStageSeconds)
        Finish(false, "no end of the road after " + std::to_string(static_cast<int>(kMaxStageSeconds)) + " s");
}

void Install(World& world, const Options& options, std::ostream& out) {
    AutoPlayer& player = world.System<AutoPlayer>();
    player.Configure({options.seed});
    StageReferee& referee = world.System<StageReferee>();
    referee.Configure(options.stages, options.stages > 0 ? &out : nullptr);
    // The lambda keeps references to both systems, so they must outlive the dump section. The
    // referee likewise keeps the address of `out`.
    world.SetDumpSection("bot", [&player, &referee] {
        nlohmann::json section = player.Dump();
        section["stages"] = referee.Results();
        return section;
    });
}

} // namespace mp::bot
