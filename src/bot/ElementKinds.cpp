// What the autoplayer makes of each thing on the road and each control on screen: one row per kind.
#include "bot/AutoPlayer.h"

#include "engine/fx/TextMesh.h"
#include "engine/scene/SceneObject.h"
#include "game/MyGameLogic.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace mp::bot {
namespace {

float Reach(const Seen& seen, const Runner& runner) { return std::max(seen.pose.half.x, seen.pose.half.z) + runner.radius - 0.1f; }

// An angry runner smashes what it meets for nothing, if it meets it before the anger runs out.
bool SmashedInTime(const Seen& seen, const Runner& runner) {
    if (!runner.angry) return false;
    const float along = glm::dot(seen.pose.center - runner.position, runner.forward);
    return along / std::max(runner.speed, 1.0f) < runner.angryLeft - 0.25f;
}

// Pickups: worth steering for. The trigger's own bounds tell how close the runner has to pass. Near full
// food, food is worth more: two seconds full turns the runner angry. At the top a pickup adds nothing, so
// it is worth only the room left under the top (a coin beside it wins).
void Food(const Seen& seen, const Runner& runner, LanePlan& plan) {
    const float value = runner.angry ? 4.0f : runner.food >= 330 ? 25.0f : 10.0f;
    const float room = std::clamp((MyGameLogic::MAX_FOODVALUE - runner.food) / 10.0f, 0.05f, 1.0f);
    plan.Reward(seen.pose.center, Reach(seen, runner), value * room);
}

// Coins fill the purse: worth a step aside, a little less than food, which is strength.
void Gold(const Seen& seen, const Runner& runner, LanePlan& plan) { plan.Reward(seen.pose.center, Reach(seen, runner), 7); }

// Death on touch.
void Deadly(const Seen& seen, const Runner& runner, LanePlan& plan) {
    if (!SmashedInTime(seen, runner)) plan.Block(seen, LanePlan::kDeadly);
}

// Costs food (and kills a hungry runner): never worth it.
void Costly(const Seen& seen, const Runner& runner, LanePlan& plan) {
    if (!SmashedInTime(seen, runner)) plan.Block(seen, LanePlan::kCostly);
}

// Blocks without harm: the runner would stop behind it.
void Solid(const Seen& seen, const Runner& runner, LanePlan& plan) {
    if (!SmashedInTime(seen, runner)) plan.Block(seen, LanePlan::kSolid * 4);
}

// Slow floors slow the runner and drain 10 food a second: left where a lane goes round them, and dearer
// while full food counts down to anger. An angry runner smashes them.
void SlowFloor(const Seen& seen, const Runner& runner, LanePlan& plan) {
    if (SmashedInTime(seen, runner)) return;
    plan.Block(seen, runner.charging ? LanePlan::kSlowFloor * 4 : LanePlan::kSlowFloor);
}

// A box costs 5 food for each unit of the number on it, as read off its face. Pushed only when the food
// covers that with room to spare; otherwise as deadly as a spike. Smashed for nothing when angry.
void PushBox(const Seen& seen, const Runner& runner, LanePlan& plan) {
    if (SmashedInTime(seen, runner)) return;
    int number = 47;  // the largest a box can show, until its face is read
    if (const TextMesh* face = seen.object->GetComponentInChildren<TextMesh>())
        if (!face->text.empty()) number = std::stoi(face->text);
    const int cost = 5 * number;
    if (runner.food - cost < 40) plan.Block(seen, LanePlan::kDeadly);
    else plan.Block(seen, LanePlan::kSolid + 6.0f * cost * (runner.charging ? 4 : 1));
}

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
        {"MyGold", Gold},
        {"MySlowFloor", SlowFloor},
        {"MyPushBox", PushBox},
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
