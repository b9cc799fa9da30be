// Runner clips: cycles written as functions of their phase, one-shots as eased key poses, all baked per frame.
// Feet and bodies are kept on the ground by forward kinematics over the rig, so nothing floats or sinks.
#include "Clips.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace mp::meshgen {

namespace {

using namespace rig;

constexpr float kPi2 = 6.28318530717958647692f;

// ---- forward kinematics -----------------------------------------------------------------------------

Mat4 Local(const Pose& p, int j) {
    const Vec3 t = j == Hips ? p.hips : Offset(j);
    return glm::translate(Mat4(1), t) * glm::mat4_cast(EulerToQuat(p.euler[static_cast<size_t>(j)]));
}

Mat4 World(const Pose& p, int j) {
    return kParent[static_cast<size_t>(j)] < 0 ? Local(p, j) : World(p, kParent[static_cast<size_t>(j)]) * Local(p, j);
}

// Rough spheres of the body (joint, centre in the joint's space, radius) and the sole's corners.
struct Probe {
    int joint;
    Vec3 at;
    float radius;
};
const std::vector<Probe>& Probes() {
    static const std::vector<Probe> probes = [] {
        std::vector<Probe> p{{Hips, {0, -0.17f, 0}, 0.17f}, {Hips, {0, 0.05f, 0}, 0.19f}, {Hips, {0, 0.3f, 0}, 0.18f},
                             {Head, {0, kHeadCentre, 0}, 0.255f}};
        for (int arm : {ArmL, ArmR}) {
            p.push_back({arm, {0, -0.1f, 0}, 0.07f});
            p.push_back({arm + 1, {0, -0.1f, 0}, 0.055f});
            p.push_back({arm + 2, {0, 0, 0}, 0.072f});
        }
        for (int leg : {LegL, LegR}) {
            p.push_back({leg, {0, -0.17f, 0}, 0.088f});
            p.push_back({leg + 1, {0, -0.15f, 0}, 0.078f});
            for (float x : {-kSoleHalfWidth, kSoleHalfWidth})
                for (float z : {kHeel, kToe}) p.push_back({leg + 2, {x, -kAnkleHeight, z}, 0});
        }
        return p;
    }();
    return probes;
}

// The lowest point of the body with "Hips" at height 0.
float Lowest(Pose p) {
    p.hips.y = 0;
    float low = 1e9f;
    for (const Probe& probe : Probes()) {
        const Vec3 w = Vec3(World(p, probe.joint) * Vec4(probe.at, 1));
        low = std::min(low, w.y - probe.radius);
    }
    return low;
}

// ---- poses ------------------------------------------------------------------------------------------

// A pose being authored: rotations plus how far the lowest point is lifted off the ground.
struct Posing {
    Pose pose;
    float lift = 0;
};

Posing Guard() {
    Posing g;
    auto& e = g.pose.euler;
    e[Head] = {5, 0, 0};
    e[ArmL] = {-50, 20, -22};
    e[ArmR] = {-50, -20, 22};
    e[ForeArmL] = {-105, 0, 0};
    e[ForeArmR] = {-105, 0, 0};
    e[LegL] = {-15, 0, -5};
    e[LegR] = {-15, 0, 5};
    e[ShinL] = {30, 0, 0};
    e[ShinR] = {30, 0, 0};
    e[FootL] = {-15, 0, 5};
    e[FootR] = {-15, 0, -5};
    return g;
}

const float kGuardLowest = Lowest(Guard().pose);
// The guard's "Hips" height to the millimetre, the value the template carries.
const float kRestHipsY = std::round(-kGuardLowest * 1000) / 1000;

// Final "Hips" height: the lowest point `lift` above the ground, measured against the guard so that the
// guard itself lands exactly on the template's height.
Pose Settle(const Posing& p) {
    Pose out = p.pose;
    out.hips.y = kRestHipsY + (kGuardLowest - Lowest(p.pose)) + p.lift;
    return out;
}

// A leg by the angles that matter on screen: the thigh's and the foot's pitch in the world (negative is
// forward / toes up), the knee's bend, and how far it stands out to the side.
void Leg(Pose& p, int leg, float thigh, float knee, float foot, float spread) {
    const float hipsPitch = p.euler[Hips].x;
    const float side = leg == LegL ? -1.0f : 1.0f;
    p.euler[static_cast<size_t>(leg)] = {thigh - hipsPitch, 0, side * spread};
    p.euler[static_cast<size_t>(leg + 1)] = {knee, 0, 0};
    p.euler[static_cast<size_t>(leg + 2)] = {foot - thigh - knee, 0, -side * spread};
}

// An arm: pitch of the upper arm against the hips (negative swings it forward), its turn in and out to
// the side, and the elbow's bend (negative folds the forearm forward).
void Arm(Pose& p, int arm, float pitch, float turn, float out, float elbow) {
    const float side = arm == ArmL ? -1.0f : 1.0f;
    p.euler[static_cast<size_t>(arm)] = {pitch, -side * turn, side * out};
    p.euler[static_cast<size_t>(arm + 1)] = {elbow, 0, 0};
}

enum class Ease { Linear, InOut, In, Out };

float Apply(Ease e, float s) {
    switch (e) {
    case Ease::Linear: return s;
    case Ease::In: return s * s * s;
    case Ease::Out: return 1 - (1 - s) * (1 - s) * (1 - s);
    case Ease::InOut: default: return s * s * (3 - 2 * s);
    }
}

Posing Mix(const Posing& a, const Posing& b, float s) {
    Posing out;
    out.pose.hips = a.pose.hips + (b.pose.hips - a.pose.hips) * s;
    for (size_t j = 0; j < a.pose.euler.size(); ++j) out.pose.euler[j] = a.pose.euler[j] + (b.pose.euler[j] - a.pose.euler[j]) * s;
    out.pose.torsoScale = a.pose.torsoScale + (b.pose.torsoScale - a.pose.torsoScale) * s;
    out.lift = a.lift + (b.lift - a.lift) * s;
    return out;
}

// A key pose reached at `t`, easing from the previous one by `ease`.
struct Key {
    float t;
    Posing pose;
    Ease ease = Ease::InOut;
};

Posing Sample(const std::vector<Key>& keys, float t) {
    if (t <= keys.front().t) return keys.front().pose;
    for (size_t i = 1; i < keys.size(); ++i)
        if (t <= keys[i].t) {
            const float s = (t - keys[i - 1].t) / (keys[i].t - keys[i - 1].t);
            return Mix(keys[i - 1].pose, keys[i].pose, Apply(keys[i].ease, s));
        }
    return keys.back().pose;
}

// ---- baking -----------------------------------------------------------------------------------------

double Round(float v) {
    const double r = std::round(static_cast<double>(v) * 10000.0) / 10000.0;
    return r == 0.0 ? 0.0 : r;
}
nlohmann::json Vec(const Vec3& v) { return {Round(v.x), Round(v.y), Round(v.z)}; }

BakedClip Bake(const std::string& name, float length, bool loop, float fps, const std::function<Posing(float)>& at) {
    using Json = nlohmann::json;
    const int frames = std::max(1, static_cast<int>(std::lround(length * fps)));
    std::vector<Pose> poses;
    std::vector<float> times;
    for (int f = 0; f <= frames; ++f) {
        const float t = length * float(f) / float(frames);
        times.push_back(t);
        poses.push_back(Settle(at(t)));
    }
    Json curves = Json::array();
    auto curve = [&](int joint, const char* property, const std::function<Vec3(const Pose&)>& value) {
        Json keys = Json::array();
        for (size_t i = 0; i < poses.size(); ++i) keys.push_back({{"t", Round(times[i])}, {"v", Vec(value(poses[i]))}});
        curves.push_back({{"path", kPaths[static_cast<size_t>(joint)]}, {"property", property}, {"keys", std::move(keys)}});
    };
    curve(Hips, "position", [](const Pose& p) { return p.hips; });
    for (int j = 0; j < kJointCount; ++j) {
        if (j == Torso) continue;
        curve(j, "rotation", [j](const Pose& p) { return p.euler[static_cast<size_t>(j)]; });
    }
    curve(Torso, "scale", [](const Pose& p) { return p.torsoScale; });
    Json json = {{"length", Round(length)}, {"frameRate", fps}, {"wrapMode", loop ? "loop" : "once"}, {"curves", std::move(curves)}};
    return {name, std::move(json)};
}

// ---- the clips --------------------------------------------------------------------------------------

// Relaxed standing with slow breaths, a weight shift and a look around.
Posing Idle(float t, float length) {
    const float p = t / length * kPi2;
    const float breath = 0.5f - 0.5f * std::cos(p);
    Posing s;
    auto& e = s.pose.euler;
    e[Hips] = {1.5f * std::sin(p), 2 * std::sin(p), 1.2f * std::sin(p)};
    e[Head] = {-2 + 3 * std::sin(p + 0.6f), 10 * std::sin(p), -2 * std::sin(p)};
    Arm(s.pose, ArmL, 4 * std::sin(p), 0, 9 + 3 * breath, -14 - 5 * breath);
    Arm(s.pose, ArmR, -4 * std::sin(p), 0, 9 + 3 * breath, -14 - 5 * breath);
    e[HandL] = {0, 0, -4};
    e[HandR] = {0, 0, 4};
    Leg(s.pose, LegL, 0, 3, 0, 4);
    Leg(s.pose, LegR, 0, 3, 0, 4);
    // The hips roll sideways; the legs stay planted.
    e[LegL].z -= e[Hips].z;
    e[LegR].z -= e[Hips].z;
    e[FootL].z += e[Hips].z;
    e[FootR].z += e[Hips].z;
    s.pose.torsoScale = {1 + 0.014f * breath, 1 + 0.024f * breath, 1 + 0.02f * breath};
    return s;
}

// Sprinting: big leg swings, pumping arms with bent elbows, the body up in the air between steps.
Posing Run(float t, float length) {
    const float phi = t / length * kPi2;
    Posing s;
    auto& e = s.pose.euler;
    const float lean = 10 + 2 * std::cos(2 * phi);
    e[Hips] = {lean, -7 * std::sin(phi), 2.5f * std::sin(phi)};
    for (int leg : {LegL, LegR}) {
        const float f = leg == LegL ? phi : phi + kPi2 / 2;
        const float c = std::cos(f);
        const float thigh = -42 * std::sin(f) + 4;
        const float knee = 15 + 78 * std::pow(std::max(0.0f, c), 1.4f) + 16 * std::max(0.0f, -c);
        const float foot = 13 + 12 * c - 21 * std::sin(f);
        Leg(s.pose, leg, thigh, knee, foot, 3);
    }
    Arm(s.pose, ArmL, -lean * 0.5f + 58 * std::sin(phi), 8, 14, -85 + 25 * std::sin(phi));
    Arm(s.pose, ArmR, -lean * 0.5f - 58 * std::sin(phi), 8, 14, -85 - 25 * std::sin(phi));
    e[HandL] = {-10, 0, 0};
    e[HandR] = {-10, 0, 0};
    e[Head] = {-lean + 3 * std::cos(2 * phi), 6 * std::sin(phi), -2 * std::sin(phi)};
    // Highest between steps, lowest at mid-stance; squash on landing, stretch in the air.
    const float air = 0.5f - 0.5f * std::cos(2 * phi);
    s.lift = 0.075f * air;
    s.pose.torsoScale = {1.012f - 0.024f * air, 0.975f + 0.05f * air, 1.012f - 0.024f * air};
    return s;
}

// The boxer's stance at the sandbag: a light bounce and little feints of the fists.
Posing PunchIdle(float t, float length) {
    const float phi = t / length * kPi2;
    const float bounce = 0.5f - 0.5f * std::cos(2 * phi);
    Posing s = Guard();
    auto& e = s.pose.euler;
    e[Hips].y = 5 * std::sin(phi);
    e[Head].x = 5 + 3 * bounce;
    e[ArmL].x += 5 * std::sin(phi);
    e[ArmR].x -= 5 * std::sin(phi);
    e[ForeArmL].x -= 6 * bounce;
    e[ForeArmR].x -= 6 * bounce;
    for (int leg : {LegL, LegR}) {
        e[static_cast<size_t>(leg)].x -= 6 * bounce;
        e[static_cast<size_t>(leg + 1)].x += 12 * bounce;
        e[static_cast<size_t>(leg + 2)].x -= 6 * bounce;
    }
    s.pose.torsoScale = {1 + 0.01f * bounce, 1 - 0.015f * bounce, 1 + 0.01f * bounce};
    return s;
}

// A straight punch with one fist; the strike is held through the 0.3 s fade in, when the bag is hit.
std::vector<Key> Punch(bool right) {
    const int arm = right ? ArmR : ArmL;
    const int other = right ? ArmL : ArmR;
    const float side = right ? 1.0f : -1.0f;  // the punching shoulder turns forward: -Y for the right one
    Posing wind = Guard();
    wind.pose.euler[Hips].y = side * 10;
    wind.pose.euler[static_cast<size_t>(arm)].x = -40;
    wind.pose.euler[static_cast<size_t>(arm + 1)].x = -118;
    Posing strike = Guard();
    auto& e = strike.pose.euler;
    e[Hips] = {7, -side * 28, 0};
    e[Head] = {0, side * 18, 0};
    Arm(strike.pose, arm, -90, 2, 4, -4);
    e[static_cast<size_t>(other)].x = -60;
    e[static_cast<size_t>(other + 1)].x = -118;
    strike.pose.hips.z = 0.05f;
    return {{0.0f, Guard()}, {0.07f, wind, Ease::Out}, {0.16f, strike, Ease::Out}, {0.32f, strike, Ease::Linear},
            {0.55f, Guard(), Ease::InOut}};
}

// The finishing punch: a deep crouch that charges up, then a leaping uppercut with the right fist, landing
// with the fist held high. Its times follow the finishing sequence: the launch falls at 2.4 s.
std::vector<Key> FinishingPunch() {
    Posing crouch = Guard();
    {
        auto& e = crouch.pose.euler;
        e[Hips] = {20, 25, 0};
        e[Head] = {-15, -20, 0};
        Arm(crouch.pose, ArmR, 38, 0, 18, -105);
        Arm(crouch.pose, ArmL, -62, 18, 20, -100);
        Leg(crouch.pose, LegL, -50, 100, 0, 10);
        Leg(crouch.pose, LegR, -26, 88, 0, 12);
    }
    Posing deeper = crouch;
    deeper.pose.euler[Hips].x = 24;
    Leg(deeper.pose, LegL, -56, 112, 0, 11);
    Leg(deeper.pose, LegR, -30, 98, 0, 13);
    deeper.pose.euler[ArmR].x = 44;
    Posing launch = Guard();
    {
        auto& e = launch.pose.euler;
        e[Hips] = {-8, -30, 0};
        e[Head] = {-25, 15, 0};
        Arm(launch.pose, ArmR, -168, 0, 6, -4);
        Arm(launch.pose, ArmL, -20, 0, 35, -60);
        Leg(launch.pose, LegL, -40, 70, 30, 6);
        Leg(launch.pose, LegR, 8, 12, 35, 4);
        launch.lift = 0.3f;
    }
    Posing apex = launch;
    apex.lift = 0.38f;
    apex.pose.euler[Hips].y = -20;
    Posing land = Guard();
    {
        auto& e = land.pose.euler;
        e[Hips] = {12, -12, 0};
        e[Head] = {-20, 5, 0};
        Arm(land.pose, ArmR, -170, 0, 8, -8);
        Arm(land.pose, ArmL, -10, 0, 30, -50);
        Leg(land.pose, LegL, -30, 55, 0, 9);
        Leg(land.pose, LegR, -20, 50, 0, 9);
    }
    Posing victory = Guard();
    {
        auto& e = victory.pose.euler;
        e[Hips] = {-3, -8, 0};
        e[Head] = {-14, 8, 0};
        Arm(victory.pose, ArmR, -172, 0, 4, -12);
        Arm(victory.pose, ArmL, 5, 0, 38, -70);  // fist on the hip
        Leg(victory.pose, LegL, -4, 6, 0, 8);
        Leg(victory.pose, LegR, 2, 4, 0, 8);
    }
    return {{0.0f, Guard()},
            {0.5f, crouch, Ease::InOut},
            {2.28f, deeper, Ease::Linear},
            {2.4f, crouch, Ease::In},
            {2.47f, launch, Ease::Out},
            {2.66f, apex, Ease::Out},
            {2.9f, land, Ease::In},
            {3.35f, victory, Ease::InOut},
            {3.6f, victory, Ease::Linear}};
}

// Charging tremble over the finishing punch's wind-up.
Posing FinishingPunchAt(const std::vector<Key>& keys, float t) {
    Posing s = Sample(keys, t);
    const float shake = t > 0.5f && t < 2.4f ? std::sin(t * kPi2 * 11) * std::min(1.0f, (t - 0.5f) / 0.6f) : 0.0f;
    s.pose.euler[Hips].z += 1.6f * shake;
    s.pose.euler[ArmR].z += 3 * shake;
    s.pose.euler[Head].z -= 1.5f * shake;
    return s;
}

// Hit by an obstacle: thrown back, falling flat on the back, a bounce, then lying limp.
std::vector<Key> Die() {
    Posing hit;
    {
        auto& e = hit.pose.euler;
        e[Hips] = {-14, 0, 0};
        e[Head] = {-28, 0, 0};
        Arm(hit.pose, ArmL, -100, 0, 35, -25);
        Arm(hit.pose, ArmR, -100, 0, 35, -25);
        Leg(hit.pose, LegL, -24, 14, -10, 5);
        Leg(hit.pose, LegR, 6, 10, 0, 5);
    }
    Posing falling;
    {
        auto& e = falling.pose.euler;
        e[Hips] = {-52, 0, 4};
        e[Head] = {-18, 0, 0};
        Arm(falling.pose, ArmL, -150, 0, 42, -20);
        Arm(falling.pose, ArmR, -150, 0, 42, -20);
        Leg(falling.pose, LegL, -60, 30, -40, 6);
        Leg(falling.pose, LegR, -35, 20, -30, 6);
        falling.lift = 0.12f;
    }
    Posing flat;
    {
        auto& e = flat.pose.euler;
        e[Hips] = {-92, 0, 0};
        e[Head] = {15, 0, 0};
        Arm(flat.pose, ArmL, 20, 0, 80, -15);
        Arm(flat.pose, ArmR, 20, 0, 80, -15);
        Leg(flat.pose, LegL, -80, 8, -80, 8);
        Leg(flat.pose, LegR, -110, 45, -90, 8);
        flat.pose.hips.z = -0.45f;
    }
    Posing bounce = flat;
    bounce.lift = 0.07f;
    bounce.pose.euler[Hips].x = -84;
    bounce.pose.euler[Head].x = 5;
    Posing limp = flat;
    {
        auto& e = limp.pose.euler;
        e[Head] = {10, 28, 0};
        Arm(limp.pose, ArmL, 24, 0, 84, -20);
        Arm(limp.pose, ArmR, 22, 0, 70, -35);
        Leg(limp.pose, LegL, -86, 6, -86, 9);
        Leg(limp.pose, LegR, -120, 55, -95, 10);
    }
    return {{0.0f, hit},
            {0.22f, falling, Ease::In},
            {0.5f, flat, Ease::In},
            {0.64f, bounce, Ease::Out},
            {0.8f, flat, Ease::In},
            {1.2f, limp, Ease::InOut}};
}

// Out of food: bent over with the hands on the knees, panting hard.
Posing Tired(float t, float length) {
    const float phi = t / length * kPi2;
    const float pant = 0.5f - 0.5f * std::cos(2 * phi);
    Posing s;
    auto& e = s.pose.euler;
    e[Hips] = {38 + 3 * pant, 0, 2 * std::sin(phi)};
    e[Head] = {-40 + 8 * pant, 4 * std::sin(phi), -5 * std::sin(phi)};
    // Hands braced on the thighs: the arms hang almost straight down from the bent-over shoulders.
    Arm(s.pose, ArmL, -36 - 2 * pant, 0, -10, -10);
    Arm(s.pose, ArmR, -36 - 2 * pant, 0, -10, -10);
    e[HandL] = {-30, 0, 0};
    e[HandR] = {-30, 0, 0};
    Leg(s.pose, LegL, -26, 52, 0, 8);
    Leg(s.pose, LegR, -22, 46, 0, 8);
    s.pose.torsoScale = {1 + 0.03f * pant, 1 + 0.045f * pant, 1 + 0.04f * pant};
    return s;
}

// Leaning hard into a box with both hands, feet digging in behind.
Posing Push(float t, float length) {
    const float phi = t / length * kPi2;
    Posing s;
    auto& e = s.pose.euler;
    const float lean = 34 + 2 * std::cos(2 * phi);
    e[Hips] = {lean, -4 * std::sin(phi), 0};
    s.pose.hips.z = 0.08f;
    for (int leg : {LegL, LegR}) {
        const float f = leg == LegL ? phi : phi + kPi2 / 2;
        const float c = std::cos(f);
        Leg(s.pose, leg, 14 - 24 * std::sin(f), 22 + 40 * std::max(0.0f, c), 12 + 14 * std::max(0.0f, -std::sin(f)), 5);
    }
    Arm(s.pose, ArmL, -80 - lean + 6 * std::sin(phi), 4, 10, -26);
    Arm(s.pose, ArmR, -80 - lean - 6 * std::sin(phi), 4, 10, -26);
    e[HandL] = {-50, 0, 0};
    e[HandR] = {-50, 0, 0};
    e[Head] = {-lean + 6, 0, 3 * std::sin(2 * phi)};
    const float strain = 0.5f - 0.5f * std::cos(2 * phi);
    s.lift = 0.02f * strain;
    s.pose.torsoScale = {1 + 0.015f * strain, 1 - 0.02f * strain, 1 + 0.015f * strain};
    return s;
}

// Angry mode: curled into a ball, rolling forward over and over.
Posing Ball() {
    Posing b;
    b.pose.euler[Head] = {38, 0, 0};
    Arm(b.pose, ArmL, -75, 18, 18, -95);
    Arm(b.pose, ArmR, -75, 18, 18, -95);
    Leg(b.pose, LegL, -115, 140, -60, 6);
    Leg(b.pose, LegR, -115, 140, -60, 6);
    return b;
}

Posing Roll(float t, float length) {
    // The ball turns about its own middle, not about the hips, so it rolls evenly.
    static const Vec3 middle = [] {
        Posing b = Ball();
        b.pose.hips = Vec3(0);
        Vec3 sum(0);
        for (const Probe& probe : Probes()) sum += Vec3(World(b.pose, probe.joint) * Vec4(probe.at, 1));
        return sum / float(Probes().size());
    }();
    Posing s = Ball();
    const float angle = 360 * t / length;
    s.pose.euler[Hips] = {angle, 0, 0};
    s.pose.hips = Vec3(0, 0, -(EulerToQuat({angle, 0, 0}) * middle).z);
    return s;
}

} // namespace

Pose RestPose() { return Settle(Guard()); }

std::vector<BakedClip> RunnerClips() {
    std::vector<BakedClip> clips;
    clips.push_back(Bake("idle", 2.4f, true, 30, [](float t) { return Idle(t, 2.4f); }));
    clips.push_back(Bake("run", 0.5f, true, 30, [](float t) { return Run(t, 0.5f); }));
    clips.push_back(Bake("punch-idle", 0.8f, true, 30, [](float t) { return PunchIdle(t, 0.8f); }));
    const auto right = Punch(true), left = Punch(false);
    clips.push_back(Bake("punch_R", 0.55f, false, 60, [&](float t) { return Sample(right, t); }));
    clips.push_back(Bake("punch_L", 0.55f, false, 60, [&](float t) { return Sample(left, t); }));
    const auto finishing = FinishingPunch();
    clips.push_back(Bake("punch_SL", 3.6f, false, 60, [&](float t) { return FinishingPunchAt(finishing, t); }));
    const auto die = Die();
    clips.push_back(Bake("die", 1.2f, false, 60, [&](float t) { return Sample(die, t); }));
    clips.push_back(Bake("tired", 1.0f, true, 30, [](float t) { return Tired(t, 1.0f); }));
    clips.push_back(Bake("push", 0.9f, true, 30, [](float t) { return Push(t, 0.9f); }));
    clips.push_back(Bake("roll", 0.9f, true, 30, [](float t) { return Roll(t, 0.9f); }));
    return clips;
}

} // namespace mp::meshgen
