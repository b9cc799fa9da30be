// The stage checker: the table's tokens and templates, then every stage built and walked, what looks solid
// touched, its obstacles tried at every arrival time, its elements checked, and the autoplayer sent down it.
#include "bot/StageCheck.h"

#include "bot/AutoPlayer.h"
#include "bot/StageRuns.h"
#include "character/MyCharacterControl.h"
#include "character/RoadElementChecks.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/runner/GameHost.h"
#include "engine/runner/Options.h"
#include "engine/scene/Layers.h"
#include "level/MyGameStage.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <unistd.h>

namespace mp::bot {

// ---- shared by the level tools -------------------------------------------------------------------------

ScratchData::ScratchData(const std::string& purpose) {
    static std::atomic<int> made{0};
    path = std::filesystem::temp_directory_path() /
           ("munchpunch-" + purpose + "-" + std::to_string(getpid()) + "-" + std::to_string(made++));
    std::filesystem::create_directories(path);
}

ScratchData::~ScratchData() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

Options StageOptions(const Options& base, int stage, const std::filesystem::path& data) {
    Options o = base;
    o.autoplay = false;  // the tools install the player themselves where they want one
    o.stages = 0;
    o.checkStages = false;
    o.stageMapStage = 0;
    o.dataDir = data.string();
    o.sets.emplace_back("MyGameLogic.editorMode", "true");
    o.sets.emplace_back("MyGameLogic.editorStage", std::to_string(stage));
    // Movers far from the camera would sleep; the tools watch all of them.
    o.sets.emplace_back("MainCamera/Camera.updateReach", "100000");
    return o;
}

void StepFrame(World& world) {
    world.Step(1.0f / 60);
    world.EndOfFrame();
    world.Input().down = world.Input().up = false;
}

PlayedStage PlayStage(World& world, const Options& options, double maxSeconds) {
    PlayedStage played;
    std::ostringstream lines;
    Options o = options;
    o.stages = 1;
    Install(world, o, lines);
    const StageReferee& referee = world.System<StageReferee>();
    bool wasRunning = false;
    for (long frame = 0; frame < static_cast<long>(maxSeconds * 60) && !world.QuitRequested(); ++frame) {
        StepFrame(world);
        if (!MyCharacterControl::Exists()) break;
        const MyCharacterControl* runner = MyCharacterControl::Instance();
        if (wasRunning && !runner->m_bStart && !runner->m_bEndRoad) played.deaths.push_back(runner->GetTransform().Position());
        wasRunning = runner->m_bStart;
        if (!referee.Results().empty()) break;
    }
    if (!referee.Results().empty()) played.result = referee.Results().front();
    played.trail = world.System<AutoPlayer>().Trail();
    return played;
}

namespace {

constexpr float kWalkStep = 0.5f;
constexpr float kFattest = 0.6f;   // the runner's radius at its largest body
constexpr float kRunnerTop = 1.8f;  // what stands lower than this is in the runner's way
const uint32_t kSolidMask = Layers::kEverything & ~Layers::Mask({"UI"});

struct Report {
    std::vector<nlohmann::json> findings;
    void Add(int stage, const std::string& kind, const std::string& message) {
        findings.push_back({{"stage", stage}, {"kind", kind}, {"message", message}});
    }
};

// ---- the table ---------------------------------------------------------------------------------------

// The stages worth building: those with at least one piece that loads.
std::vector<int> CheckTable(Report& report) {
    std::vector<int> buildable;
    auto text = LoadAsset<TextAsset>("Configs/stage");
    if (!text) {
        report.Add(0, "table", "no stage table \"Configs/stage\"");
        return buildable;
    }
    const nlohmann::json table = nlohmann::json::parse(text->text, nullptr, false);
    if (table.is_discarded() || !table.is_object()) {
        report.Add(0, "table", "the stage table is not a JSON object");
        return buildable;
    }
    if (table.empty()) report.Add(0, "table", "the stage table holds no stages");
    static const std::regex name("stage_([1-9][0-9]{0,5})");
    std::set<int> numbers;
    for (const auto& [key, value] : table.items()) {
        std::smatch m;
        if (!std::regex_match(key, m, name)) {
            report.Add(0, "table", "member \"" + key + "\" is not a stage (stage_1, stage_2 ...)");
            continue;
        }
        const int n = std::stoi(m[1]);
        numbers.insert(n);
        if (!value.is_string()) {
            report.Add(n, "token", key + " is not a string of road tokens");
            continue;
        }
        const std::string s = value.get<std::string>();
        if (s.empty()) {
            report.Add(n, "token", key + " is empty");
            continue;
        }
        bool any = false;
        const std::vector<std::string> tokens = MyGameStage::Instance()->StageTokens(n);
        for (size_t i = 0; i < tokens.size(); ++i) {
            const std::string& t = tokens[i];
            const std::string where = "token " + std::to_string(i) + " \"" + t + "\"";
            const size_t dash = t.find('-');
            if (dash == std::string::npos || dash == 0 || dash + 1 >= t.size() || t[dash + 1] == '-') {
                report.Add(n, "token", where + " is not GROUP-ROAD");
                continue;
            }
            if (t.find_first_of(" \t\r\n") != std::string::npos) {
                report.Add(n, "token", where + " holds a space");
                continue;
            }
            const size_t second = t.find('-', dash + 1);
            const std::string group = t.substr(0, dash);
            const std::string road = t.substr(dash + 1, second == std::string::npos ? std::string::npos : second - dash - 1);
            const std::string path = "Elements/Roads/Group_" + group + "/Road_" + road;
            const auto asset = LoadAsset<TemplateAsset>(path);
            if (!asset) {
                report.Add(n, "template", where + ": no template " + path);
                continue;
            }
            if (!asset->tree.is_object()) {
                report.Add(n, "template", where + ": " + path + " is not an object template");
                continue;
            }
            any = true;
        }
        if (any) buildable.push_back(n);
    }
    if (!numbers.empty()) {
        std::string missing;
        int count = 0;
        for (int n = 1; n < *numbers.rbegin(); ++n)
            if (!numbers.count(n)) {
                if (count++ < 8) missing += (missing.empty() ? "" : ", ") + ("stage_" + std::to_string(n));
            }
        if (count > 8) missing += " and " + std::to_string(count - 8) + " more";
        if (count > 0)
            report.Add(0, "table", missing + " missing: stages are numbered 1 to " + std::to_string(numbers.size()) + " without gaps");
    }
    std::sort(buildable.begin(), buildable.end());
    return buildable;
}

// ---- a built stage -------------------------------------------------------------------------------------

struct WalkPoint {
    Vec3 p;  // on the centre line, at the floor
    Vec3 f;
    float left = 0, right = 0;  // distances to the walls
    SceneObject* piece = nullptr;
};

Vec3 RightOf(const Vec3& f) { return {f.z, 0, -f.x}; }

BoxPose PoseOf(const Collider& collider) {
    const Transform& t = collider.Owner().GetTransform();
    const ColliderShape shape = collider.Shape();
    const Vec3 scale = glm::abs(t.LossyScale());
    BoxPose pose;
    pose.center = t.TransformPoint(shape.center);
    pose.rotation = t.Rotation();
    pose.half = (shape.kind == ColliderShape::Kind::Box ? shape.size * 0.5f : Vec3(shape.radius)) * scale;
    if (shape.kind == ColliderShape::Kind::Capsule) pose.half[shape.axis] = std::max(pose.half[shape.axis], shape.height * 0.5f * scale[shape.axis]);
    return pose;
}

bool Inside(const BoxPose& box, const Vec3& p) {
    const Vec3 l = glm::inverse(box.rotation) * (p - box.center);
    return std::abs(l.x) <= box.half.x && std::abs(l.y) <= box.half.y && std::abs(l.z) <= box.half.z;
}

// The piece whose road volume holds the point, else the one whose place is nearest.
SceneObject* PieceAt(const MyGameStage& stage, const Vec3& p) {
    SceneObject* best = nullptr;
    float bestD = 1e9f;
    for (const auto& ref : stage.m_listRoads) {
        SceneObject* piece = ref.Get();
        if (!piece) continue;
        for (Collider* c : piece->GetComponentsInChildren<Collider>())
            if (c->Owner().Tag() == "Trigger_Road" && Inside(PoseOf(*c), p + Vec3(0, 1, 0))) return piece;
        const float d = glm::length(piece->GetTransform().Position() - p);
        if (d < bestD) {
            bestD = d;
            best = piece;
        }
    }
    return best;
}

std::string PieceName(SceneObject* piece) { return piece ? piece->Name() : std::string("the start"); }

// Follows the road's centre line the way the runner's wall ray does, from the start to the end plant.
std::vector<WalkPoint> Walk(World& world, int n, Report& report) {
    std::vector<WalkPoint> walk;
    MyGameStage& stage = *MyGameStage::Instance();
    PhysicsWorld& physics = world.System<PhysicsWorld>();
    const uint32_t wallMask = Layers::Mask({"CameraRay"});
    Vec3 p = MyCharacterControl::Instance()->startPos;
    Vec3 f = axis::Forward;
    const Vec3 end = stage.endPlant ? stage.endPlant->GetTransform().Position() : p;
    const int maxSteps = static_cast<int>((stage.roadCount() * stage.roadSize + 60) / kWalkStep);
    bool inGap = false, noRight = false, noLeft = false;
    for (int i = 0; i < maxSteps; ++i) {
        WalkPoint w{p, f, 0, 0, PieceAt(stage, p)};
        RaycastHit hit;
        // From just above the floor, so what stands on it is started inside and not hit; a little either
        // side, so the seam where two pieces meet is not taken for a gap.
        bool floor = false;
        for (float d : {0.0f, -0.1f, 0.1f})
            floor = floor || (physics.Raycast(p + f * d + Vec3(0, 0.3f, 0), -axis::Up, 1.3f, kSolidMask, hit) && std::abs(hit.point.y - p.y) < 0.5f);
        if (!floor && !inGap) report.Add(n, "join", "no floor under the road's middle in " + PieceName(w.piece) + ": the pieces do not join");
        inGap = !floor;
        if (physics.Raycast(p + Vec3(0, 1, 0), RightOf(f), 10, wallMask, hit)) {
            const Vec3 along = glm::cross(hit.normal, glm::cross(f, hit.normal));
            if (glm::length(Vec2(along.x, along.z)) > 1e-4f) f = glm::normalize(Vec3(along.x, 0, along.z));
            w.right = hit.distance;
            p = Vec3(hit.point.x, p.y, hit.point.z) - RightOf(f) * 3.0f;
            noRight = false;
        } else if (!noRight) {
            report.Add(n, "join", "no wall on the runner's right in " + PieceName(w.piece) + ": the road cannot be followed");
            noRight = true;
        }
        if (physics.Raycast(w.p + Vec3(0, 1, 0), -RightOf(w.f), 6, kSolidMask, hit)) {
            w.left = hit.distance;
            noLeft = false;
        } else if (!noLeft) {
            report.Add(n, "join", "no wall on the left in " + PieceName(w.piece) + ": the runner can fall off");
            noLeft = true;
        }
        walk.push_back(w);
        if (glm::length(Vec2(p.x - end.x, p.z - end.z)) < 9) return walk;
        p += f * kWalkStep;
    }
    report.Add(n, "join", "the road does not lead to its end plant");
    return walk;
}

// What looks solid on the road must stop the runner: a model between the walls, in the runner's height,
// needs a solid collider where it stands.
void CheckSolidLooks(World& world, int n, const std::vector<WalkPoint>& walk, Report& report) {
    PhysicsWorld& physics = world.System<PhysicsWorld>();
    auto pickupOrZone = [](const SceneObject* o) {
        for (; o; o = o->Parent())
            if (o->Tag() != "Untagged" && !o->Tag().empty())
                if (const Collider* c = o->GetComponent<Collider>(); c && c->IsTrigger()) return true;
        return false;
    };
    for (const auto& ref : MyGameStage::Instance()->m_listRoads) {
        SceneObject* piece = ref.Get();
        if (!piece) continue;
        for (MeshRenderer* mr : piece->GetComponentsInChildren<MeshRenderer>()) {
            SceneObject& o = mr->Owner();
            if (!mr->mesh || pickupOrZone(&o)) continue;
            const Bounds local = mr->mesh->ComputeBounds();
            Vec3 lo(1e9f), hi(-1e9f);
            for (int k = 0; k < 8; ++k) {
                const Vec3 c((k & 1) ? local.max.x : local.min.x, (k & 2) ? local.max.y : local.min.y, (k & 4) ? local.max.z : local.min.z);
                const Vec3 w = o.GetTransform().TransformPoint(c);
                lo = glm::min(lo, w);
                hi = glm::max(hi, w);
            }
            // Markings on the floor, what is under it and what hangs overhead are not in the way.
            if (hi.y - lo.y < 0.1f || hi.y < 0.05f || lo.y > kRunnerTop) continue;
            const Vec3 c = (lo + hi) * 0.5f;
            const WalkPoint* near = nullptr;
            float best = 1e9f;
            for (const WalkPoint& w : walk)
                if (const float d = glm::length(Vec2(w.p.x - c.x, w.p.z - c.z)); d < best) {
                    best = d;
                    near = &w;
                }
            if (!near || best > 12) continue;
            // Only what stands between the walls, where the runner goes.
            const float side = glm::dot(c - near->p, RightOf(near->f));
            if (side > near->right - 0.3f || -side > near->left - 0.3f) continue;
            // A solid (not the floor) meeting the model's own box within the runner's height stops it.
            const float y0 = std::max(lo.y, 0.1f), y1 = std::min(hi.y, kRunnerTop);
            const Vec3 half(std::max(0.01f, (hi.x - lo.x) * 0.5f - 0.02f), std::max(0.01f, (y1 - y0) * 0.5f), std::max(0.01f, (hi.z - lo.z) * 0.5f - 0.02f));
            bool stops = false;
            for (const OverlapHit& hit : physics.OverlapBox(Vec3(c.x, (y0 + y1) * 0.5f, c.z), half, kSolidMask))
                if (!hit.collider->IsTrigger() && hit.boundsMax.y > 0.1f) stops = true;
            if (!stops) report.Add(n, "solid", PieceName(piece) + ": " + o.Path() + " looks solid but the runner would pass through it");
        }
    }
}

// Coins, slow floors and push boxes as the runner's handlers need them.
void CheckElements(int n, Report& report) {
    for (const auto& ref : MyGameStage::Instance()->m_listRoads)
        if (const SceneObject* piece = ref.Get())
            for (const std::string& finding : CheckRoadElements(*piece)) report.Add(n, "element", finding);
}

// Every obstacle leaves a way through for the largest runner, whenever it arrives.
void CheckWayThrough(World& world, int n, const std::vector<WalkPoint>& walk, float speed, Report& report) {
    if (walk.empty()) return;
    PhysicsWorld& physics = world.System<PhysicsWorld>();
    // Watch every tagged solid of the stage long enough to learn how it moves.
    std::map<const SceneObject*, Track> tracks;
    Vec3 lo(1e9f), hi(-1e9f);
    for (const WalkPoint& w : walk) {
        lo = glm::min(lo, w.p);
        hi = glm::max(hi, w.p);
    }
    const Vec3 centre = (lo + hi) * 0.5f + Vec3(0, 2, 0), half = (hi - lo) * 0.5f + Vec3(10, 3, 10);
    for (int frame = 0; frame < 6 * 60; ++frame) {
        StepFrame(world);
        for (const OverlapHit& hit : physics.OverlapBox(centre, half, kSolidMask))
            if (hit.gameObject->Tag() != "Untagged" && !hit.gameObject->Tag().empty() && !hit.collider->IsTrigger())
                tracks[hit.gameObject].Add(world.Time().time, PoseOf(*hit.collider));
    }
    const double now = world.Time().time;
    float cycle = 2;
    for (const auto& [object, track] : tracks) cycle = std::max(cycle, track.Period());

    auto seenAround = [&](const Vec3& at) {
        std::vector<Seen> seen;
        for (const OverlapHit& hit : physics.OverlapBox(at + Vec3(0, 1.5f, 0), Vec3(22, 3, 22), kSolidMask, QueryTriggers::Collide)) {
            if (hit.collider->IsTrigger()) continue;  // pickups and zones open or close no way
            Seen s;
            s.object = hit.gameObject;
            s.collider = hit.collider;
            s.tag = hit.gameObject->Tag() == "Untagged" ? std::string() : hit.gameObject->Tag();
            s.pose = PoseOf(*hit.collider);
            if (auto it = tracks.find(hit.gameObject); it != tracks.end()) s.track = &it->second;
            seen.push_back(std::move(s));
        }
        return seen;
    };
    // A player looks again all the time, and the planner sees walls and ground only a second ahead: the
    // check plans again every fifth of a second. From a point of the walk and a sideways offset, the worst
    // cell of that fifth on the cheapest path (what it runs into), and the offset it has reached by then.
    constexpr int kTrusted = 2;
    const size_t stride = static_cast<size_t>(std::max(1.0f, speed * kTrusted * LanePlan::kRowTime / kWalkStep));
    auto worstOnBestPath = [&](const WalkPoint& from, float sideOffset, double when, float& sideThen) {
        Runner ghost;
        ghost.forward = from.f;
        ghost.right = RightOf(from.f);
        ghost.position = from.p + ghost.right * sideOffset;
        ghost.speed = speed;
        // The planner keeps 0.12 and half a row clear beyond the runner's radius; the check asks whether the
        // body itself gets through, so its ghost is that much thinner.
        ghost.radius = kFattest - 0.12f - speed * LanePlan::kRowTime * 0.5f;
        LanePlan plan;
        plan.Begin(ghost, when);
        for (const Seen& s : seenAround(ghost.position))
            // A box is a way through for whoever can pay for the push; whether the food is there is the
            // player's game, and the autoplayer's run below.
            if (s.tag != "MyPushBox")
                for (const ElementKind& kind : RoadElements())
                    if (s.tag == kind.tag) {
                        kind.handle(s, ghost, plan);
                        break;
                    }
        plan.Solve();
        float worst = 0;
        for (int row = 1; row <= kTrusted; ++row) {
            const int col = std::clamp(static_cast<int>(std::lround(plan.Path()[row] / LanePlan::kColStep)) + LanePlan::kCols / 2, 0,
                                       LanePlan::kCols - 1);
            worst = std::max(worst, plan.CellCost(row, col));
        }
        sideThen = sideOffset + plan.Path()[kTrusted];
        return worst;
    };

    // The pieces in the order the road runs through them, with the stretch of the walk inside each.
    struct Stretch {
        SceneObject* piece;
        size_t first, last;
    };
    std::vector<Stretch> stretches;
    for (size_t i = 0; i < walk.size(); ++i) {
        if (!walk[i].piece) continue;
        if (!stretches.empty() && stretches.back().piece == walk[i].piece) stretches.back().last = i;
        else stretches.push_back({walk[i].piece, i, i});
    }
    std::set<SceneObject*> checked;
    for (const Stretch& st : stretches) {
        if (!checked.insert(st.piece).second) continue;
        bool hasObstacle = false;
        for (const auto& [object, track] : tracks)
            if (object->IsChildOf(*st.piece)) hasObstacle = true;
        if (!hasObstacle) continue;
        // From the middle of the road at the piece's start to past its end, the player going on from
        // wherever the last best path took it.
        std::vector<float> blocked;
        for (float phase = 0; phase < cycle; phase += 0.1f) {
            float side = 0, worst = 0;
            double when = now + phase;
            for (size_t i = st.first; i <= std::min(walk.size() - 1, st.last + stride); i += stride) {
                worst = std::max(worst, worstOnBestPath(walk[i], side, when, side));
                when += kTrusted * LanePlan::kRowTime;
            }
            // Boards stop the runner, crates cost it, the rest kill it: none is a way through.
            if (worst >= LanePlan::kSolid * 2) blocked.push_back(phase);
        }
        if (!blocked.empty()) {
            std::ostringstream msg;
            msg.precision(2);
            msg << PieceName(st.piece) << ": no way through for the largest runner arriving " << blocked.front() << " s into the "
                << cycle << " s cycle (" << blocked.size() << " of " << static_cast<int>(std::ceil(cycle / 0.1f - 1e-3f)) << " arrival times)";
            report.Add(n, "way", msg.str());
        }
    }
}

// The autoplayer plays the stage once, as a player would.
void CheckPlayable(const Options& base, int n, const std::filesystem::path& data, Report& report) {
    World world;
    World::Scope scope(world);
    GameHost::LoadGame(world, StageOptions(base, n, data));
    const PlayedStage played = PlayStage(world, base);
    if (played.result.is_null()) {
        report.Add(n, "play", "the autoplayer did not get through it in 400 s");
        return;
    }
    const nlohmann::json& r = played.result;
    if (r.value("result", "") != "won" || r.value("deaths", 0) != 0)
        report.Add(n, "play", "the autoplayer (seed " + std::to_string(base.seed) + ") did not clear it without dying: " + r.dump());
}

} // namespace

std::vector<nlohmann::json> CheckStages(const Options& options) {
    Report report;
    const ScratchData data("check");
    std::vector<int> stages;
    try {
        World world;
        World::Scope scope(world);
        GameHost::LoadGame(world, StageOptions(options, 1, data.path));
        stages = CheckTable(report);
    } catch (const std::exception& e) {
        report.Add(0, "table", std::string("the game does not load: ") + e.what());
        return report.findings;
    }
    for (int n : stages) {
        try {
            {
                World world;
                World::Scope scope(world);
                GameHost::LoadGame(world, StageOptions(options, n, data.path));
                StepFrame(world);  // the game builds its stage before its first frame
                const std::vector<WalkPoint> walk = Walk(world, n, report);
                CheckSolidLooks(world, n, walk, report);
                CheckElements(n, report);
                CheckWayThrough(world, n, walk, MyCharacterControl::Instance()->m_runSpeed, report);
            }
            CheckPlayable(options, n, data.path, report);
        } catch (const std::exception& e) {
            report.Add(n, "play", std::string("the stage does not load: ") + e.what());
        }
    }
    return report.findings;
}

int RunStageCheck(const Options& options, std::ostream& out) {
    const auto findings = CheckStages(options);
    for (const auto& f : findings) out << f.dump() << "\n";
    out.flush();
    return findings.empty() ? 0 : kExitFindings;
}

} // namespace mp::bot
