// The built-in player (--autoplay): looks at the road ahead, plans a lane and steers with the pointer.
//
// How it plays, top to bottom:
//   1. Look (RoadView): every frame it asks the physics which colliders stand in a box ahead of the runner,
//      as a player scans the screen, and keeps a short pose history of every tagged solid so it can tell
//      still things from moving ones and learn the period of those that repeat (hammers, spinning bars).
//      It knows nothing of the templates: only colliders, their shapes, tags and layers.
//   2. Judge (ElementKinds.cpp): each seen collider goes to the handler of its kind - ONE table, one small
//      function per tag (food, deadly, costly, spinning, lifting, board, untagged walls). A handler tells
//      the lane planner what that thing means: a reward at a spot, or a cost wherever the runner would
//      meet it (now or where it will have moved).
//   3. Plan (LanePlan): a grid of lanes across the road by tenths of a second ahead; the cheapest path with
//      a finger-speed limit on sideways motion wins, and its first step is the lane wanted now.
//   4. Act: the finger goes down on the screen once the runner runs, and slides sideways by what that
//      step needs (the drag-to-move ratio of the controls), lifting and touching again at the screen
//      edge. Controls on screen (start, revive, restart, next...) are tapped through the screen-control
//      table in ElementKinds.cpp, after a human pause drawn from the seed.
//
// Teaching it a new element: add one row to kRoadElements in ElementKinds.cpp (tag -> handler) and, if
// it needs a new kind of judgement, one method on LanePlan. A new control or a new phase of play (the tap
// at the fight point, the next button) is one row of kScreenControls.
#pragma once
#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/scene/Object.h"
#include "engine/scene/World.h"

#include <nlohmann/json_fwd.hpp>

#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace mp {
class Collider;
class CharacterController;
}

namespace mp::bot {

// Where a box (or the bounds of a round shape) stands: world centre, rotation and half extents.
struct BoxPose {
    Vec3 center{0, 0, 0};
    Quat rotation{1, 0, 0, 0};
    Vec3 half{0, 0, 0};
};

// What the bot remembers of one tagged solid it has seen: its poses, whether it moves, its period.
class Track {
public:
    void Add(double t, const BoxPose& pose);
    bool Moving() const { return m_moving; }
    float Period() const { return m_period; }  // 0 while not yet learned
    // Where it will be at time t: the last pose for a still thing, the pose one or more periods back for a
    // repeating one; false while a mover's period is unknown.
    bool Predict(double t, BoxPose& out) const;
    // Poses seen lately, for a mover whose period is not known yet (everywhere it has been).
    std::vector<BoxPose> Recent(double seconds, int stride) const;
    double LastSeen() const { return m_samples.empty() ? -1e9 : m_samples.back().t; }

private:
    struct Sample {
        double t;
        BoxPose pose;
    };
    BoxPose At(double t) const;
    void LearnPeriod();
    std::deque<Sample> m_samples;
    bool m_moving = false;
    float m_period = 0;
    double m_lastLearn = -1e9;
};

// One collider in view this frame.
struct Seen {
    SceneObject* object = nullptr;  // valid this frame only
    const Collider* collider = nullptr;
    std::string tag;
    bool trigger = false;
    BoxPose pose;                  // now
    const Track* track = nullptr;  // tagged solids only
};

// The runner as the bot sees it this frame.
struct Runner {
    Vec3 position{0, 0, 0};
    Vec3 forward{0, 0, 1};
    Vec3 right{1, 0, 0};
    float speed = 0;   // measured along the road, units per second
    float radius = 0.3f;
    float height = 1.8f;
    // Read off the run HUD, as a player reads it: the food bar and the angry slider.
    int food = 200;
    bool angry = false;
    float angryLeft = 0;      // seconds of angry mode left
    bool charging = false;    // full food, the angry countdown running
};

// Lanes across the road by tenths of a second ahead; handlers put rewards and costs on it.
class LanePlan {
public:
    static constexpr int kRows = 30;        // 3 s ahead
    static constexpr float kRowTime = 0.1f;
    static constexpr int kCols = 81;        // -8..8 units across, by 0.2
    static constexpr float kColStep = 0.2f;
    static constexpr float kMaxSideSpeed = 9;  // units per second a finger comfortably asks for
    // What meeting something costs.
    static constexpr float kDeadly = 1e6f;
    static constexpr float kCostly = 1e4f;
    static constexpr float kSolid = 400;
    static constexpr float kFall = 1e5f;  // off the edge of the road
    static constexpr float kSlowFloor = 40;  // per row on a slow floor: slowed, and 10 food a second

    void Begin(const Runner& runner, double now);
    // A pickup at `point` worth `value` (picked up when the runner passes within `reach` of it).
    void Reward(const Vec3& point, float reach, float value);
    // The runner meeting `seen` (where it is, or where its track says it will be) costs `cost`; only rows
    // up to `withinSeconds` ahead count (walls of a bend seen straight ahead are not yet in the way).
    void Block(const Seen& seen, float cost, float withinSeconds = 1e9f);
    // Ground to stand on: rows up to `withinSeconds` ahead with no ground under a lane cost a fall.
    void Ground(const Seen& seen, float withinSeconds);
    // The cheapest path; returns the sideways offset wanted one row ahead (units, + to the right).
    float Solve();
    float CellCost(int row, int col) const { return m_cost[row][col]; }
    float Lateral(int col) const { return (col - kCols / 2) * kColStep; }
    const std::vector<float>& Path() const { return m_path; }  // offset per row, after Solve

private:
    bool Meets(const BoxPose& box, int row, int col, float along) const;
    Runner m_runner;
    double m_now = 0;
    float m_rowStep = 0.5f;  // units along the road per row
    float m_cost[kRows + 1][kCols]{};
    bool m_ground[kRows + 1][kCols]{};
    float m_groundWithin = 0;  // seconds ahead the ground was looked at
    std::vector<float> m_path;
};

// What the bot was told at installation.
struct BotConfig {
    unsigned seed = 1;
};

class AutoPlayer : public WorldSystem {
public:
    explicit AutoPlayer(World& world) : m_world(world) {}
    void Configure(const BotConfig& config);
    void BeginFrame() override;

    // Its state for the dump line ("bot").
    nlohmann::json Dump() const;
    const LanePlan& Plan() const { return m_plan; }
    const std::vector<Vec3>& Trail() const { return m_trail; }  // runner positions on this stage, every 0.1 s

    // Used by the handler tables (ElementKinds.cpp).
    bool Visible(const std::string& objectName) const;
    // Taps the centre of the control once it has been shown for a human pause (seconds, drawn between
    // the two values from the seed).
    void Tap(const std::string& objectName, float minPause = 0.3f, float maxPause = 1.2f);

private:
    bool ReadRunner();
    void Look();
    void HandleScreen();
    void Steer();
    void FingerUp();

    World& m_world;
    Random m_random;
    LanePlan m_plan;
    Runner m_runner;
    bool m_haveRunner = false;
    const SceneObject* m_runnerObject = nullptr;
    Vec3 m_lastPosition{0, 0, 0};
    double m_lastTime = 0;
    // Keyed by address, so each entry also holds a handle: a destroyed object's address may come back
    // for a new one, which must not inherit its memory.
    struct Remembered {
        Ref<SceneObject> object;
        Track track;
    };
    std::unordered_map<const SceneObject*, Remembered> m_tracks;
    std::vector<Seen> m_seen;
    // Pointer: the finger the bot moves.
    bool m_fingerDown = false;
    bool m_pressing = false;  // a tap: down this frame, up the next
    Vec2 m_finger{0.5f, 0.45f};  // viewport units
    std::string m_pendingTap;
    double m_tapAt = -1;         // time the pending tap lands (a human pause after it came on screen)
    double m_quietUntil = 0;     // no new tap before this time
    float m_wanted = 0;          // sideways offset wanted next row
    std::string m_phase = "idle";
    std::vector<Vec3> m_trail;
    double m_lastTrail = -1;
    int m_trailStage = -1;  // the stage the trail is of
};

// The handler tables (ElementKinds.cpp).
using ElementHandler = void (*)(const Seen& seen, const Runner& runner, LanePlan& plan);
struct ElementKind {
    const char* tag;  // "" = untagged solids (walls, posts)
    ElementHandler handle;
};
const std::vector<ElementKind>& RoadElements();
class AutoPlayer;
using ScreenAction = void (*)(AutoPlayer& bot, const std::string& objectName);
struct ScreenControl {
    const char* objectName;  // acted on while shown (active in the hierarchy)
    ScreenAction act;
};
const std::vector<ScreenControl>& ScreenControls();

} // namespace mp::bot
