// What the autoplayer makes of each thing on the road and each control on screen: one row per kind.
#include "bot/AutoPlayer.h"

namespace mp::bot {
namespace {

// Pickups: worth steering for. The trigger's own bounds tell how close the runner has to pass.
void Food(const Seen& seen, const Runner& runner, LanePlan& plan) {
    const float reach = std::max(seen.pose.half.x, seen.pose.half.z) + runner.radius - 0.1f;
    plan.Reward(seen.pose.center, reach, 10);
}

// Death on touch.
void Deadly(const Seen& seen, const Runner&, LanePlan& plan) { plan.Block(seen, LanePlan::kDeadly); }

// Costs food (and kills a hungry runner): never worth it.
void Costly(const Seen& seen, const Runner&, LanePlan& plan) { plan.Block(seen, LanePlan::kCostly); }

// Blocks without harm: the runner would stop behind it.
void Solid(const Seen& seen, const Runner&, LanePlan& plan) { plan.Block(seen, LanePlan::kSolid * 4); }

// Untagged solids: floors are ground to stay on, walls and posts are kept clear of. Both only count a
// second ahead, since the road bends and the plan looks straight ahead.
void Wall(const Seen& seen, const Runner& runner, LanePlan& plan) {
    if (seen.trigger) return;
    const float top = seen.pose.center.y + std::abs(seen.pose.half.y);
    if (top <= runner.position.y + 0.35f) {
        if (top >= runner.position.y - 0.5f) plan.Ground(seen, 1.0f);  // floor, or a step the controller climbs
        return;
    }
    plan.Block(seen, LanePlan::kSolid, 1.0f);
}

void TapWhenShown(AutoPlayer& bot, const std::string& name) { bot.Tap(name); }

// At the fight point: punch as fast as a thumb does.
void TapQuickly(AutoPlayer& bot, const std::string& name) { bot.Tap(name, 0.08f, 0.2f); }

} // namespace

const std::vector<ElementKind>& RoadElements() {
    static const std::vector<ElementKind> kRoadElements = {
        {"MyFood", Food},
        {"MyDeadBox_1", Deadly},
        {"MyLiftingBox", Deadly},  // timed by its track: only where the hammer will be
        {"MyDeadBox_2", Costly},
        {"MyRotateBox", Costly},   // timed by its track: only where the bar will be
        {"MyBoard", Solid},
        {"", Wall},
    };
    return kRoadElements;
}

const std::vector<ScreenControl>& ScreenControls() {
    // First shown row wins; the fail panel's buttons before the start panel's.
    static const std::vector<ScreenControl> kScreenControls = {
        {"rebornBtn", TapWhenShown},
        {"restartBtn", TapWhenShown},
        {"clickPanel", TapQuickly},
        {"nextBtn", TapWhenShown},
        {"startBtn", TapWhenShown},
    };
    return kScreenControls;
}

} // namespace mp::bot
