// The autoplayer's eyes, memory, lane planner and finger.
#include "bot/AutoPlayer.h"

#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Layers.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "game/MyGameLogic.h"
#include "ui/MainUI.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

namespace mp::bot {
namespace {

constexpr double kHistory = 8.0;      // seconds of poses kept per tagged solid
// Units scanned all round: far enough that a mover round the next bend is learned before it matters.
constexpr float kLookRange = 40;
constexpr float kMinRunSpeed = 1;     // below this the runner is not running: the finger stays up

// Turns a collider of any handled shape into a turned box in world space, which is the one form
// the tracks and the lane planner work with. The scale is taken without its sign, or a mirrored
// object would get negative half sizes.
BoxPose PoseOf(const Collider& collider) {
    const Transform& t = collider.Owner().GetTransform();
    const ColliderShape shape = collider.Shape();
    const Vec3 scale = glm::abs(t.LossyScale());
    BoxPose pose;
    pose.rotation = t.Rotation();
    pose.center = t.TransformPoint(shape.center);
    switch (shape.kind) {
    case ColliderShape::Kind::Box: pose.half = shape.size * 0.5f * scale; break;
    // A sphere grows with its largest scale: radius 0.5 under scale (1, 2, 1) gives a half size of
    // 1 on each axis.
    case ColliderShape::Kind::Sphere: pose.half = Vec3(shape.radius * std::max({scale.x, scale.y, scale.z})); break;
    case ColliderShape::Kind::Capsule: {
        const float r = shape.radius * std::max({scale.x, scale.y, scale.z});
        pose.half = Vec3(r);
        // Along its axis a capsule reaches half its scaled height, but never less than its radius.
        // At scale 1, radius 0.5 and height 2 give 1 along the axis and 0.5 across; a height of
        // 0.6 still gives 0.5.
        pose.half[shape.axis] = std::max(r, shape.height * 0.5f * scale[shape.axis]);
        break;
    }
    }
    return pose;
}

// Two opposite corners in the ground plane: enough to tell where a box stands and how it is turned. A
// box turned half round looks the same, so the pair is compared both ways.
void Corners(const BoxPose& p, Vec3& a, Vec3& b) {
    a = p.center + p.rotation * Vec3(p.half.x, 0, p.half.z);
    b = p.center + p.rotation * Vec3(-p.half.x, 0, -p.half.z);
}

// The larger corner gap under the better of the two pairings, plus the height difference. A flat
// box with half sizes of 1 turned half round has a direct gap of about 2.83 but a swapped gap of
// 0, so it counts as unmoved. A plain lift of 0.1 counts as 0.2, since the corners rise as well.
float PoseDistance(const BoxPose& p, const BoxPose& q) {
    Vec3 a, b, c, d;
    Corners(p, a, b);
    Corners(q, c, d);
    const float same = std::max(glm::length(a - c), glm::length(b - d));
    const float swapped = std::max(glm::length(a - d), glm::length(b - c));
    return std::min(same, swapped) + std::abs(p.center.y - q.center.y);
}

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

// Depth-first search in which the first match wins. A hidden or destroyed parent cuts off its
// whole branch, so what is found is really up. A match must have a RectTransform, which Tap relies
// on when it asks for the screen centre. Gives null when nothing fits.
SceneObject* FindShown(const World& world, const std::string& name) {
    SceneObject* found = nullptr;
    auto visit = [&](auto& self, SceneObject& o) -> void {
        if (found || !o.ActiveInHierarchy() || o.IsDestroyed()) return;
        if (EqualsIgnoreCase(o.Name(), name) && o.GetComponent<RectTransform>()) {
            found = &o;
            return;
        }
        for (const auto& child : o.Children()) self(self, *child);
    };
    for (const auto& root : world.Roots()) visit(visit, *root);
    return found;
}

// The food bar's fill and the angry slider, as the run HUD shows them (2 of 2 at rest, running down while
// full food counts down, the angry seconds out of 5).
void ReadHud(const World& world, Runner& r) {
    // The width of the fill as a share of its full width, scaled to the food maximum and rounded:
    // a half-wide bar with a maximum of 2 reads 1. If the bar is not shown, the runner keeps its
    // default food.
    if (SceneObject* fill = FindShown(world, "foodPrgImage"))
        if (auto* rect = fill->GetComponent<RectTransform>())
            r.food = static_cast<int>(std::lround(rect->SizeDelta().x / MainUI::FOOD_IMAGEWIDTH * MyGameLogic::MAX_FOODVALUE));
    if (SceneObject* crazy = FindShown(world, "crazySlider"))
        if (auto* slider = crazy->GetComponent<Slider>()) {
            // One slider serves two purposes and its maximum tells them apart: above 2.5 it is the
            // angry timer, below that the food countdown. A maximum of 5 with a value of 3.5
            // leaves 1.5 angry seconds. The small margin on charging keeps a slider resting at its
            // maximum from counting.
            r.angry = slider->MaxValue() > 2.5f;
            r.angryLeft = r.angry ? slider->MaxValue() - slider->Value() : 0;
            r.charging = !r.angry && slider->Value() < slider->MaxValue() - 1e-3f;
        }
}

} // namespace

// ---- memory of movers --------------------------------------------------------------------------------

void Track::Add(double t, const BoxPose& pose) {
    // Sample times must strictly rise, because At searches them in order and divides by the gap
    // between two of them. A frame in which game time stands still adds nothing.
    if (!m_samples.empty() && t <= m_samples.back().t) return;
    // Compared with the oldest kept pose, not the previous one, so that slow motion adds up. At
    // 0.004 units a frame no single step passes 0.01, but three together do.
    if (!m_samples.empty() && PoseDistance(pose, m_samples.front().pose) > 0.01f) m_moving = true;
    m_samples.push_back({t, pose});
    while (m_samples.size() > 2 && m_samples.back().t - m_samples.front().t > kHistory) m_samples.pop_front();
    // Learning compares the whole memory at many lags, so it runs at most about once per second of
    // game time.
    if (m_moving && t - m_lastLearn > 1.0) {
        m_lastLearn = t;
        LearnPeriod();
    }
}

// The pose at a past time, blended between the two samples around it and held at the first or last
// one outside the memory. It needs at least one sample; Predict checks this, and LearnPeriod runs
// only after Add has stored one.
BoxPose Track::At(double t) const {
    if (t <= m_samples.front().t) return m_samples.front().pose;
    if (t >= m_samples.back().t) return m_samples.back().pose;
    // Finds the first sample at or after t. The two checks above make sure that it exists and has
    // a sample before it.
    auto it = std::lower_bound(m_samples.begin(), m_samples.end(), t, [](const Sample& s, double v) { return s.t < v; });
    const Sample& b = *it;
    const Sample& a = *(it - 1);
    // For samples at 1.00 and 1.02 and t at 1.005, u is 0.25: a quarter of the way from a to b.
    const float u = static_cast<float>((t - a.t) / std::max(1e-9, b.t - a.t));
    BoxPose p = a.pose;
    p.center = glm::mix(a.pose.center, b.pose.center, u);
    p.rotation = glm::slerp(a.pose.rotation, b.pose.rotation, u);
    return p;
}

// The shortest lag at which everything seen repeats itself: the period of a hammer or of a spinning bar
// (half a turn, as a bar looks the same then). The stretch compared must hold motion, or a hammer resting
// at the top would seem to repeat at any lag.
void Track::LearnPeriod() {
    const double newest = m_samples.back().t;
    const double oldest = m_samples.front().t;
    constexpr double kMinLag = 0.3, kMinCompared = 1.2, kStep = 1.0 / 60;
    // Cleared first, so a mover that no longer repeats loses its old period instead of being
    // predicted from it.
    m_period = 0;
    // The longest lag tried still leaves 1.2 seconds to compare. A full memory of 8 seconds allows
    // lags up to 6.8; with less than 1.5 seconds of samples the loop does not run at all.
    for (double lag = kMinLag; lag <= newest - oldest - kMinCompared; lag += kStep) {
        // The worst mismatch between a pose and the one l seconds before it, over every second
        // sample. Samples with nothing that far back are skipped. Past 0.08 the lag is lost
        // anyway, so the loop stops early.
        auto error = [&](double l) {
            float worst = 0;
            for (size_t i = 0; i < m_samples.size(); i += 2) {
                const double t = m_samples[i].t;
                if (t - l < oldest) continue;
                worst = std::max(worst, PoseDistance(m_samples[i].pose, At(t - l)));
                if (worst > 0.08f) break;
            }
            return worst;
        };
        if (error(lag) > 0.08f) continue;
        // Settle on the bottom of this dip.
        double best = lag;
        float bestError = error(lag);
        // The first lag under the limit lies on the near edge of the dip, a little short of the
        // true period. The next 0.1 seconds are searched in steps half as wide for the closest
        // match.
        for (double l = lag + kStep / 2; l <= lag + 0.1; l += kStep / 2)
            if (const float e = error(l); e < bestError) {
                bestError = e;
                best = l;
            }
        m_period = static_cast<float>(best);
        // Stopping at the first dip keeps the shortest period; twice or three times that lag would
        // match just as well.
        return;
    }
}

// Still things are expected where they were last seen. A mover without a learned period gives
// false, and the caller has to choose another way to judge it.
bool Track::Predict(double t, BoxPose& out) const {
    if (m_samples.empty()) return false;
    if (!m_moving) {
        out = m_samples.back().pose;
        return true;
    }
    if (m_period <= 0) return false;
    const double newest = m_samples.back().t;
    double past = t;
    // Folds a future time back by whole periods into the memory. With a period of 2 and the newest
    // sample at 10, time 10.5 becomes 8.5 and time 13 becomes 9.
    if (past > newest) past -= std::ceil((past - newest) / m_period) * m_period;
    if (past < m_samples.front().t) return false;
    out = At(past);
    return true;
}

// Poses of the last seconds, newest first, keeping one in every stride samples. At 60 samples a
// second, 3 seconds with a stride of 4 give about 45 poses. The stride must be above zero.
std::vector<BoxPose> Track::Recent(double seconds, int stride) const {
    std::vector<BoxPose> out;
    if (m_samples.empty()) return out;
    const double from = m_samples.back().t - seconds;
    int i = 0;
    for (auto it = m_samples.rbegin(); it != m_samples.rend() && it->t >= from; ++it, ++i)
        if (i % stride == 0) out.push_back(it->pose);
    return out;
}

// ---- the lane planner --------------------------------------------------------------------------------

void LanePlan::Begin(const Runner& runner, double now) {
    m_runner = runner;
    m_now = now;
    // Rows are evenly spaced in time, so a faster runner gets rows further apart. The floor of 1
    // keeps the step above zero, and Reward divides by it.
    m_rowStep = std::max(runner.speed, 1.0f) * kRowTime;
    for (auto& row : m_cost) std::fill(std::begin(row), std::end(row), 0.0f);
    for (auto& row : m_ground) std::fill(std::begin(row), std::end(row), false);
    // At zero, Solve charges no cell for missing ground. That check starts only once a handler has
    // called Ground.
    m_groundWithin = 0;
    m_path.clear();
}

// Makes the cells around a point cheaper, on the row nearest to it. With a row step of 1, a point
// 3.2 ahead lands on row 3; one 0.4 ahead rounds to row 0, the runner's own place, and is ignored.
void LanePlan::Reward(const Vec3& point, float reach, float value) {
    const Vec3 d = point - m_runner.position;
    const float along = glm::dot(d, m_runner.forward);
    const int row = static_cast<int>(std::lround(along / m_rowStep));
    if (row < 1 || row > kRows) return;
    const float side = glm::dot(d, m_runner.right);
    for (int c = 0; c < kCols; ++c)
        if (std::abs(Lateral(c) - side) <= reach) m_cost[row][c] -= value;
}

bool LanePlan::Meets(const BoxPose& box, int row, int col, float along) const {
    const Vec3 p = m_runner.position + m_runner.forward * along + m_runner.right * Lateral(col);
    // Height first: a hammer held high lets the runner pass under it.
    const glm::mat3 r = glm::mat3_cast(box.rotation);
    // Half the height of the turned box, summed from what each of its axes adds upward. Half sizes
    // (2, 0.5, 1) turned a quarter about z reach 2 up and down instead of 0.5.
    const float extentY = std::abs(r[0].y) * box.half.x + std::abs(r[1].y) * box.half.y + std::abs(r[2].y) * box.half.z;
    const float feet = m_runner.position.y + 0.05f, head = m_runner.position.y + m_runner.height + 0.1f;
    if (box.center.y + extentY < feet || box.center.y - extentY > head) return false;
    // The point is set at the height of the box's centre before it is turned into the box's own
    // axes, since height has already been judged above.
    Vec3 local = glm::inverse(box.rotation) * (Vec3(p.x, box.center.y, p.z) - box.center);
    // A row stands for half a step either side of it, and a little room is kept.
    const float pad = m_runner.radius + 0.12f + m_rowStep * 0.5f;
    (void)row;
    return std::abs(local.x) <= box.half.x + pad && std::abs(local.z) <= box.half.z + pad;
}

// Adds the cost to each cell the thing is expected to cover when the runner gets there. Still
// things use their present pose, movers with a period their predicted poses, and other movers all
// their recent places. Rows later than withinSeconds are left alone.
void LanePlan::Block(const Seen& seen, float cost, float withinSeconds) {
    // The 8 extra units leave room for motion: a mover standing beside the planned lanes now may
    // swing into them by the time its row is reached.
    const float reach = glm::length(seen.pose.half) + m_runner.radius + m_rowStep + 8;
    const Vec3 d = seen.pose.center - m_runner.position;
    const float along = glm::dot(d, m_runner.forward);
    const float side = glm::dot(d, m_runner.right);
    if (along < -reach || along > kRows * m_rowStep + reach || std::abs(side) > Lateral(kCols - 1) + reach) return;
    const bool moving = seen.track && seen.track->Moving();
    std::vector<BoxPose> everywhere;
    // Without a period there is no telling where it will be, so it is treated as standing in all
    // its places of the last 3 seconds at once.
    if (moving && seen.track->Period() <= 0) everywhere = seen.track->Recent(3.0, 4);
    for (int row = 1; row <= kRows; ++row) {
        const float tRow = row * kRowTime;
        if (tRow > withinSeconds + 1e-4f) break;
        const float s = row * m_rowStep;
        if (std::abs(along - s) > reach) continue;
        // Where it will be while the runner crosses this row.
        std::vector<BoxPose> poses;
        if (!moving) {
            poses.push_back(seen.pose);
        } else if (!everywhere.empty()) {
            poses = everywhere;
        } else {
            // Crossing a row takes time, so the mover is checked half a row early, on time and
            // half a row late: for row 4, at 3.5, 4 and 4.5 row times.
            for (float dt : {-0.5f, 0.0f, 0.5f}) {
                BoxPose p;
                if (seen.track->Predict(m_now + tRow + dt * kRowTime, p)) poses.push_back(p);
            }
            if (poses.empty()) poses = seen.track->Recent(3.0, 4);
        }
        for (int col = 0; col < kCols; ++col)
            for (const BoxPose& p : poses)
                if (Meets(p, row, col, s)) {
                    m_cost[row][col] += cost;
                    // A cell is charged once per thing, however many of its poses cover it;
                    // otherwise a mover with many remembered poses would outweigh a solid wall.
                    break;
                }
    }
}

void LanePlan::Ground(const Seen& seen, float withinSeconds) {
    // Counts even if this piece covers no cell: up to the largest time given, Solve treats each
    // unmarked cell as a fall. All ground has to be reported before Solve runs.
    m_groundWithin = std::max(m_groundWithin, withinSeconds);
    const Vec3 d = seen.pose.center - m_runner.position;
    const float reach = glm::length(Vec2(seen.pose.half.x, seen.pose.half.z)) + m_rowStep;
    for (int row = 1; row <= kRows && row * kRowTime <= withinSeconds + 1e-4f; ++row) {
        const float s = row * m_rowStep;
        if (std::abs(glm::dot(d, m_runner.forward) - s) > reach) continue;
        for (int col = 0; col < kCols; ++col) {
            const Vec3 p = m_runner.position + m_runner.forward * s + m_runner.right * Lateral(col);
            const Vec3 local = glm::inverse(seen.pose.rotation) * (Vec3(p.x, seen.pose.center.y, p.z) - seen.pose.center);
            // The runner's middle has to be over it.
            if (std::abs(local.x) <= seen.pose.half.x && std::abs(local.z) <= seen.pose.half.z) m_ground[row][col] = true;
        }
    }
}

// Finds the cheapest way through the grid row by row: best holds the lowest cost of reaching a
// cell, and from holds the column it was reached from. The fall charge is added into m_cost
// itself, so each Solve needs a fresh Begin, or falls would be charged twice.
float LanePlan::Solve() {
    for (int row = 1; row <= kRows && row * kRowTime <= m_groundWithin + 1e-4f; ++row)
        for (int col = 0; col < kCols; ++col)
            if (!m_ground[row][col]) m_cost[row][col] += kFall;
    // How many columns the runner can cross within one row. At least one, so that the plan can
    // always leave its lane.
    const int maxShift = std::max(1, static_cast<int>(kMaxSideSpeed * kRowTime / kColStep));
    constexpr float kInf = std::numeric_limits<float>::infinity();
    static thread_local float best[kRows + 1][kCols];
    static thread_local int from[kRows + 1][kCols];
    // Only the middle column, where the runner is now, can start a path. Infinity marks cells that
    // cannot be reached: with a shift of 1, row 1 opens three columns and row 2 five.
    for (int c = 0; c < kCols; ++c) best[0][c] = kInf;
    best[0][kCols / 2] = 0;
    for (int row = 1; row <= kRows; ++row) {
        // Nearer rows weigh a little more: what is certain beats what may change.
        const float weight = 1.0f + 0.5f * static_cast<float>(kRows - row) / kRows;
        for (int c = 0; c < kCols; ++c) {
            float b = kInf;
            int arg = -1;
            for (int k = std::max(0, c - maxShift); k <= std::min(kCols - 1, c + maxShift); ++k) {
                if (best[row - 1][k] == kInf) continue;
                // A calm hand: small moves are nearly free, staying put is preferred.
                const float v = best[row - 1][k] + 0.4f * std::abs(c - k) * kColStep;
                if (v < b) {
                    b = v;
                    arg = k;
                }
            }
            // The weight falls from nearly 1.5 on the first row to 1 on the last. It scales
            // rewards too, as they are negative costs in the same cell.
            best[row][c] = arg < 0 ? kInf : b + m_cost[row][c] * weight;
            from[row][c] = arg;
        }
    }
    // Starts from the middle and leaves it only for a clear gain, so with all lanes equal the
    // runner is not drawn to one side.
    int end = kCols / 2;
    for (int c = 0; c < kCols; ++c)
        if (best[kRows][c] < best[kRows][end] - 1e-4f) end = c;
    m_path.assign(kRows + 1, 0.0f);
    // Follows from back from the last row to row 0, filling the path with sideways offsets.
    for (int row = kRows, c = end; row >= 0 && c >= 0; --row) {
        m_path[row] = Lateral(c);
        c = row > 0 ? from[row][c] : c;
    }
    // Only the step to the next row is used for steering, because the whole plan is made anew on
    // the next frame.
    return m_path[1];
}

// ---- the player --------------------------------------------------------------------------------------

void AutoPlayer::Configure(const BotConfig& config) {
    m_random.Seed(config.seed * 7919u + 17u);
    m_world.SetRunsUntilQuit(true);
}

// Refreshes the runner's place, size, HUD values and speed. Gives false, with the old values
// untouched, when there is no active character.
bool AutoPlayer::ReadRunner() {
    CharacterController* body = m_world.FindComponent<CharacterController>();
    if (!body || !body->Owner().ActiveInHierarchy()) return false;
    m_runnerObject = &body->Owner();
    const Transform& t = body->Owner().GetTransform();
    const double now = m_world.Time().time;
    Runner r;
    r.position = t.Position();
    r.forward = t.Forward();
    r.right = t.Right();
    r.radius = body->Radius();
    r.height = body->Height();
    ReadHud(m_world, r);
    if (m_haveRunner && now > m_lastTime) {
        // Only motion along the runner's facing counts. From a speed of 10, one frame measured at
        // 0 brings the estimate down to 7, not to a halt.
        const float measured = glm::dot(r.position - m_lastPosition, r.forward) / static_cast<float>(now - m_lastTime);
        // Smoothed, so a frame against a wall does not stop the plan.
        r.speed = m_runner.speed + (measured - m_runner.speed) * 0.3f;
    }
    m_lastPosition = r.position;
    m_lastTime = now;
    m_runner = r;
    m_haveRunner = true;
    return true;
}

void AutoPlayer::Look() {
    m_seen.clear();
    const Vec3 center = m_runner.position + Vec3(0, 1.5f, 0);
    // With the centre raised by 1.5, the scan covers heights from 1.5 below to 4.5 above the
    // runner's position.
    const Vec3 half(kLookRange, 3.0f, kLookRange);
    static const uint32_t mask = Layers::kEverything & ~Layers::Mask({"UI"});
    const double now = m_world.Time().time;
    // Forget what went out of sight or was destroyed.
    std::erase_if(m_tracks, [now](const auto& entry) { return !entry.second.object || now - entry.second.track.LastSeen() > 0.5; });
    for (const OverlapHit& hit : m_world.System<PhysicsWorld>().OverlapBox(center, half, mask, QueryTriggers::Collide)) {
        if (!hit.collider || !hit.gameObject || hit.gameObject == m_runnerObject) continue;
        Seen s;
        s.object = hit.gameObject;
        s.collider = hit.collider;
        // The engine's default tag reads as none: walls and floors.
        s.tag = hit.gameObject->Tag() == "Untagged" ? std::string() : hit.gameObject->Tag();
        s.trigger = hit.collider->IsTrigger();
        s.pose = PoseOf(*hit.collider);
        // Only tagged solids get a memory. Triggers and untagged walls or floors have no track, so
        // Block takes them as standing still.
        if (!s.tag.empty() && !s.trigger) {
            Remembered& memory = m_tracks[hit.gameObject];
            if (!memory.object) memory = {Ref<SceneObject>(hit.gameObject), Track()};
            memory.track.Add(now, s.pose);
            // Points into m_tracks. Entries are erased only at the top of Look, after m_seen has
            // been cleared, so the pointer holds for as long as the list is in use.
            s.track = &memory.track;
        }
        m_seen.push_back(std::move(s));
    }
}

bool AutoPlayer::Visible(const std::string& objectName) const { return FindShown(m_world, objectName) != nullptr; }

// A tap spreads over several frames: the first call draws a pause, later calls wait for it to
// pass, then one presses, and the next BeginFrame releases. The caller has to keep calling with
// the same name; another name starts a new pause.
void AutoPlayer::Tap(const std::string& objectName, float minPause, float maxPause) {
    // Unscaled time keeps the pauses running on screens that stop the game clock.
    const double now = m_world.Time().unscaledTime;
    if (m_pendingTap != objectName) {
        // A human pause before tapping what just came up.
        m_pendingTap = objectName;
        m_tapAt = now + m_random.Range(minPause, maxPause);
        return;
    }
    if (now < m_tapAt || now < m_quietUntil) return;
    SceneObject* control = FindShown(m_world, objectName);
    if (!control) return;
    const Vec2 at = control->GetComponent<RectTransform>()->ScreenCenter();
    // Kept as a share of the screen, so that the release in BeginFrame lands on the same spot.
    m_finger = at / m_world.ScreenSize();
    m_pressing = true;
    m_pendingTap.clear();
    // Holds back the next tap for the shorter of 0.4 seconds and minPause, whichever control it is
    // meant for.
    m_quietUntil = now + std::min(0.4f, minPause);
    Pointer& p = m_world.Input();
    p.down = p.held = true;
    p.up = false;
    p.position = at;
}

// Controls are tried in list order and the first one shown gets the whole frame. The runner is
// steered only when none of them is up.
void AutoPlayer::HandleScreen() {
    for (const ScreenControl& control : ScreenControls())
        if (Visible(control.objectName)) {
            // A finger still down from steering is lifted first and the control waits for a later
            // frame; otherwise the press would continue the drag instead of starting a tap.
            if (m_fingerDown) FingerUp();
            else control.act(*this, control.objectName);
            m_phase = std::string("screen:") + control.objectName;
            return;
        }
    // With no control up, a half-waited tap is forgotten, so the same screen gets a full pause
    // when it comes back.
    m_pendingTap.clear();
    Steer();
}

void AutoPlayer::FingerUp() {
    Pointer& p = m_world.Input();
    p.down = false;
    p.up = true;
    p.held = false;
    p.position = m_finger * m_world.ScreenSize();
    m_fingerDown = false;
}

void AutoPlayer::Steer() {
    // Also taken when there is no runner at all. The finger is lifted so that no drag is left over
    // when running starts again.
    if (!m_haveRunner || m_runner.speed < kMinRunSpeed) {
        m_phase = "waiting";
        if (m_fingerDown) FingerUp();
        return;
    }
    m_phase = "running";
    const double now = m_world.Time().time;
    if (now - m_lastTrail >= 0.1) {
        // The path of the stage being played only: a long autoplayed session would keep every stage's for good.
        const int stage = MyGameLogic::Exists() ? MyGameLogic::Instance()->m_curStage : 0;
        if (stage != m_trailStage) m_trail.clear();
        m_trailStage = stage;
        m_trail.push_back(m_runner.position);
        m_lastTrail = now;
    }
    // The plan is rebuilt each frame in a fixed order: Begin wipes the grid, the handlers add
    // costs, rewards and ground, and Solve reads the result.
    m_plan.Begin(m_runner, now);
    for (const Seen& seen : m_seen)
        for (const ElementKind& kind : RoadElements())
            if (seen.tag == kind.tag) {
                kind.handle(seen, m_runner, m_plan);
                break;
            }
    m_wanted = m_plan.Solve();

    Pointer& p = m_world.Input();
    const Vec2 screen = m_world.ScreenSize();
    if (!m_fingerDown) {
        // A fresh touch near the middle: its first frame moves nothing.
        m_finger = {0.5f, 0.45f};
        p.down = p.held = true;
        p.up = false;
        p.position = m_finger * screen;
        m_fingerDown = true;
        return;
    }
    // This frame's share of the step to the next row, through the controls' drag ratio (a drag across the
    // whole screen moves the runner 3.5 times its speed).
    const float dt = std::max(m_world.Time().deltaTime, 1e-4f);
    // Capped at the full step, so a frame longer than a row time does not overshoot. With 0.6
    // wanted and half a row time passed the move is 0.3; at speed 10 the ratio is 35, and the
    // finger shifts by about 0.0086 of the screen width.
    const float move = m_wanted * std::min(1.0f, dt / LanePlan::kRowTime);
    const float ratio = 3.5f * std::max(m_runner.speed, kMinRunSpeed);
    const float x = m_finger.x + move / ratio;
    if (x < 0.03f || x > 0.97f) {
        FingerUp();  // out of room on the glass: lift, and touch again next frame
        return;
    }
    m_finger.x = x;
    p.down = p.up = false;
    p.held = true;
    p.position = m_finger * screen;
}

// The frame's single path: finish a tap if one is open, otherwise read the runner, look around and
// act. down and up are cleared first because each may last for one frame only.
void AutoPlayer::BeginFrame() {
    Pointer& p = m_world.Input();
    p.down = p.up = false;
    if (m_pressing) {
        // The second half of a tap.
        p.up = true;
        p.held = false;
        p.position = m_finger * m_world.ScreenSize();
        m_pressing = false;
        // The release takes the whole frame, so no new touch can begin in it and hide the up.
        return;
    }
    // The default for this frame: a steering finger stays where it is. HandleScreen may change it
    // below.
    p.held = m_fingerDown;
    p.position = m_finger * m_world.ScreenSize();
    if (!ReadRunner()) {
        // Makes Steer wait, and keeps the next ReadRunner from measuring a speed across the gap.
        m_haveRunner = false;
        HandleScreen();
        return;
    }
    // Look scans around the position ReadRunner has just stored, and the steering in HandleScreen
    // uses the list it fills, so the order matters.
    Look();
    HandleScreen();
}

// A snapshot of the last decisions for inspection. moversTimed counts the movers whose period is
// known; the rest of movers are still avoided everywhere they were recently seen.
nlohmann::json AutoPlayer::Dump() const {
    nlohmann::json out;
    out["phase"] = m_phase;
    out["wanted"] = m_wanted;
    out["speed"] = m_runner.speed;
    out["finger"] = {m_finger.x, m_finger.y, m_fingerDown};
    out["seen"] = m_seen.size();
    int movers = 0, learned = 0;
    for (const auto& [address, memory] : m_tracks)
        if (memory.track.Moving()) {
            ++movers;
            if (memory.track.Period() > 0) ++learned;
        }
    out["food"] = m_runner.food;
    out["angry"] = m_runner.angry;
    out["charging"] = m_runner.charging;
    out["movers"] = movers;
    out["moversTimed"] = learned;
    return out;
}

} // namespace mp::bot
