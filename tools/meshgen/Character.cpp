// The runner's parts, sized around the joints of Rig.h: a bean-shaped torso, a big round head, stubby limbs.
#include "Character.h"

#include "MeshBuilder.h"
#include "Rig.h"
#include "Shapes.h"

#include "engine/render/Primitives.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace mp::meshgen {

namespace {

enum class Build { Neutral, Thin, Fat };

// One cross-section of the torso: height, half width, half depth in front and behind.
struct Ring {
    float y, rx, front, back;
};

// Bottom pole to the top of the neck (inside the head), in the Hips joint's space.
const std::vector<Ring>& NeutralRings() {
    static const std::vector<Ring> rings{
        {-0.235f, 0, 0, 0},
        {-0.228f, 0.075f, 0.060f, 0.070f},
        {-0.215f, 0.130f, 0.100f, 0.115f},
        {-0.190f, 0.180f, 0.135f, 0.155f},
        {-0.150f, 0.218f, 0.160f, 0.180f},
        {-0.100f, 0.245f, 0.178f, 0.198f},
        {-0.040f, 0.262f, 0.188f, 0.205f},
        {0.020f, 0.266f, 0.190f, 0.203f},
        {0.085f, 0.260f, 0.190f, 0.193f},  // trousers end, shirt starts (under the belt)
        {0.150f, 0.260f, 0.198f, 0.185f},
        {0.220f, 0.265f, 0.200f, 0.180f},
        {0.290f, 0.270f, 0.198f, 0.176f},
        {0.350f, 0.270f, 0.192f, 0.172f},
        {0.400f, 0.262f, 0.182f, 0.166f},
        {0.440f, 0.245f, 0.168f, 0.156f},
        {0.475f, 0.210f, 0.145f, 0.138f},
        {0.500f, 0.165f, 0.120f, 0.115f},
        {0.520f, 0.120f, 0.100f, 0.097f},
        {0.535f, 0.090f, 0.086f, 0.084f},  // collar: shirt ends, neck starts
        {0.580f, 0.082f, 0.078f, 0.076f},
        {0.640f, 0.075f, 0.070f, 0.070f},
        {0.680f, 0.050f, 0.045f, 0.045f},
        {0.695f, 0, 0, 0},
    };
    return rings;
}
constexpr int kShirtRing = 8;
constexpr int kCollarRing = 18;
constexpr float kBeltLow = 0.050f, kBeltHigh = 0.118f;

// Scale factors of the thin and fat shapes by height: width, front depth, back depth.
struct Factor {
    float y, x, front, back;
};
const std::vector<Factor> kThin{
    {-0.24f, 0.86f, 0.86f, 0.86f}, {-0.10f, 0.85f, 0.82f, 0.82f}, {0.00f, 0.80f, 0.76f, 0.78f},
    {0.10f, 0.68f, 0.64f, 0.70f},  {0.20f, 0.67f, 0.62f, 0.70f},  {0.30f, 0.79f, 0.76f, 0.82f},
    {0.40f, 0.95f, 0.90f, 0.92f},  {0.46f, 0.97f, 0.93f, 0.93f},  {0.53f, 0.88f, 0.88f, 0.88f},
    {0.70f, 0.88f, 0.88f, 0.88f},
};
// A big round belly forward, a wide seat; the shoulders barely move so the arms stay on.
const std::vector<Factor> kFat{
    {-0.24f, 1.20f, 1.30f, 1.40f}, {-0.12f, 1.38f, 1.45f, 1.60f}, {0.00f, 1.45f, 1.85f, 1.50f},
    {0.10f, 1.40f, 2.15f, 1.35f},  {0.20f, 1.34f, 2.10f, 1.28f},  {0.30f, 1.18f, 1.65f, 1.16f},
    {0.40f, 1.06f, 1.25f, 1.06f},  {0.46f, 1.03f, 1.10f, 1.04f},  {0.53f, 1.12f, 1.12f, 1.12f},
    {0.70f, 1.12f, 1.12f, 1.12f},
};

Factor FactorAt(const std::vector<Factor>& table, float y) {
    if (y <= table.front().y) return table.front();
    for (size_t i = 1; i < table.size(); ++i) {
        if (y <= table[i].y) {
            const Factor& a = table[i - 1];
            const Factor& b = table[i];
            const float t = (y - a.y) / (b.y - a.y);
            return {y, a.x + (b.x - a.x) * t, a.front + (b.front - a.front) * t, a.back + (b.back - a.back) * t};
        }
    }
    return table.back();
}

Ring Shaped(const Ring& r, Build build) {
    if (build == Build::Neutral) return r;
    const Factor f = FactorAt(build == Build::Thin ? kThin : kFat, r.y);
    return {r.y, r.rx * f.x, r.front * f.front, r.back * f.back};
}

// Ring radii at any height (linear between the table's rings), for parts that hug the torso.
Ring RingAt(float y, Build build) {
    const auto& rings = NeutralRings();
    for (size_t i = 1; i < rings.size(); ++i) {
        if (y <= rings[i].y) {
            const Ring& a = rings[i - 1];
            const Ring& b = rings[i];
            const float t = (y - a.y) / (b.y - a.y);
            return Shaped({y, a.rx + (b.rx - a.rx) * t, a.front + (b.front - a.front) * t, a.back + (b.back - a.back) * t},
                          build);
        }
    }
    return Shaped(rings.back(), build);
}

// The point of a ring at an angle (0 toward +Z, turning toward +X), pushed out by `out`.
Vec3 OnRing(const Ring& r, float angle, float out = 0) {
    const float c = std::cos(angle), s = std::sin(angle);
    if (r.rx <= 0) return {0, r.y, 0};
    return {(r.rx + out) * s, r.y, ((c >= 0 ? r.front : r.back) + out) * c};
}

constexpr int kTorsoSegments = 20;
constexpr float kTorsoTilesAround = 3;

// The rings [first, last] of the torso as one band.
Mesh TorsoBand(Build build, int first, int last) {
    std::vector<Ring> rings;
    for (int i = first; i <= last; ++i) rings.push_back(Shaped(NeutralRings()[static_cast<size_t>(i)], build));
    const int rows = last - first;
    return Surface(
        kTorsoSegments, rows,
        [&](float u, float v) { return OnRing(rings[static_cast<size_t>(std::lround(v * float(rows)))], u * 2 * kPi); },
        [&](float u, float, const Vec3& p) { return Vec2(u * kTorsoTilesAround, p.y * kTilesPerUnit); });
}

// The belt: a band of square section wrapped around the waist, following the shape.
Mesh Belt(Build build) {
    const Ring lo = RingAt(kBeltLow, build), hi = RingAt(kBeltHigh, build);
    // (outward offset, height) around the section: bottom, outer wall, top, inner wall.
    const std::vector<Vec2> section{{-0.012f, kBeltLow}, {0.016f, kBeltLow}, {0.020f, kBeltLow + 0.008f},
                                    {0.020f, kBeltHigh - 0.008f}, {0.016f, kBeltHigh}, {-0.012f, kBeltHigh},
                                    {-0.012f, kBeltLow}};
    const int rows = static_cast<int>(section.size()) - 1;
    return Surface(kTorsoSegments, rows, [&](float u, float v) {
        const Vec2 s = section[static_cast<size_t>(std::lround(v * float(rows)))];
        const float t = (s.y - kBeltLow) / (kBeltHigh - kBeltLow);
        const Ring r{s.y, lo.rx + (hi.rx - lo.rx) * t, lo.front + (hi.front - lo.front) * t,
                     lo.back + (hi.back - lo.back) * t};
        return OnRing(r, u * 2 * kPi, s.x);
    });
}

Mesh BuildTorso(Build build) {
    MeshBuilder b(kTorsoPartCount);
    const int top = static_cast<int>(NeutralRings().size()) - 1;
    b.Add(TorsoBand(build, 0, kShirtRing), kTorsoTrousers);
    b.Add(TorsoBand(build, kShirtRing, kCollarRing), kTorsoClothes);
    b.Add(TorsoBand(build, kCollarRing, top), kTorsoSkin);
    b.Add(Belt(build), kTorsoDetails);
    // The buckle sits on the belt's front, where the front depth of this shape puts it.
    const Ring mid = RingAt((kBeltLow + kBeltHigh) * 0.5f, build);
    b.Add(*Primitives::RoundedBox({0.085f, 0.075f, 0.03f}, 0.012f, 1), kTorsoDetails,
          Place({0, (kBeltLow + kBeltHigh) * 0.5f, mid.front + 0.02f}));
    return b.BuildSmooth("Torso");
}

// Placement of a part along the -Y of its joint: a tube from y0 down to y1.
Mesh Limb(float y0, float y1, float r0, float r1, int segments = 10, float tilesAround = 1) {
    std::vector<Vec3> points;
    std::vector<float> radii;
    const int steps = 3;
    for (int k = 0; k <= steps; ++k) {
        const float t = float(k) / float(steps);
        points.emplace_back(0, y0 + (y1 - y0) * t, 0);
        radii.push_back(r0 + (r1 - r0) * t);
    }
    Mesh m = Tube(points, radii, segments, 3);
    // Tiles by surface length, so the pattern keeps its size from part to part.
    for (size_t i = 0; i < m.positions.size(); ++i) m.uvs[i] = Vec2(m.uvs[i].x * tilesAround, m.positions[i].y * kTilesPerUnit);
    return m;
}

using Warp = std::function<Vec3(const Vec3&)>;

// A rigid part with its thin and fat shapes: the same pieces warped, so the three share their faces.
Mesh WithShapes(const MeshBuilder& b, const std::string& name, const Warp& thin, const Warp& fat) {
    Mesh mesh = b.BuildSmooth(name);
    MeshBuilder t = b, f = b;
    t.Warp(thin);
    f.Warp(fat);
    AddBlendShape(mesh, t.BuildSmooth(name), "thin");
    AddBlendShape(mesh, f.BuildSmooth(name), "fat");
    return mesh;
}

// A limb's girth scaled about its joint's axis (-Y), by a factor that goes from `top` at y0 to `bottom` at y1.
Warp Girth(float y0, float y1, float top, float bottom) {
    return [=](const Vec3& p) {
        const float t = std::clamp((p.y - y0) / (y1 - y0), 0.0f, 1.0f);
        const float k = top + (bottom - top) * t;
        return Vec3(p.x * k, p.y, p.z * k);
    };
}

float Smoothstep(float a, float b, float x) {
    const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// The head's lower half (cheeks, jaw, chin) warped about its centre; the eyes and the scalp the hair sits on
// hardly move. `width` and `depth` widen (or narrow) the cheeks, `chin` drops the jaw line.
Warp Cheeks(float width, float depth, float chin) {
    return [=](const Vec3& p) {
        const Vec3 c(0, rig::kHeadCentre, 0);
        Vec3 d = p - c;
        const float s = Smoothstep(0.05f, -0.19f, d.y);
        // Widest at the cheeks, a little less at the temples above them.
        d.x *= 1 + width * s;
        d.z *= 1 + (d.z > 0 ? depth : depth * 0.4f) * s;
        d.y -= chin * Smoothstep(-0.08f, -0.26f, d.y);
        return c + d;
    };
}

} // namespace

Mesh TorsoMesh() {
    Mesh mesh = BuildTorso(Build::Neutral);
    AddBlendShape(mesh, BuildTorso(Build::Thin), "thin");
    AddBlendShape(mesh, BuildTorso(Build::Fat), "fat");
    return mesh;
}

Mesh HeadMesh() {
    using namespace rig;
    MeshBuilder b(kHeadPartCount);
    const Vec3 c(0, kHeadCentre, 0);
    const Vec3 r = kHeadRadii;
    b.Add(Ellipsoid(r, 28, 18), kHeadSkin, Place(c));
    // Ears and a button nose.
    for (float side : {-1.0f, 1.0f})
        b.Add(Ellipsoid({0.042f, 0.066f, 0.05f}, 8, 6), kHeadSkin,
              Place(c + Vec3(side * (r.x - 0.008f), -0.015f, -0.012f), {0, side * 12, side * -8}));
    b.Add(Ellipsoid({0.034f, 0.028f, 0.03f}, 8, 6), kHeadSkin, Place(c + Vec3(0, -0.045f, r.z - 0.012f)));

    // A point of the face: x, y across the front of the head, on its surface.
    auto front = [&](float x, float y) {
        const float q = 1 - (x / r.x) * (x / r.x) - (y / r.y) * (y / r.y);
        return Vec3(x, y, r.z * std::sqrt(std::max(q, 0.0f)));
    };
    const Vec3 right(1, 0, 0);
    auto ellipse = [](float rx, float ry, int steps) {
        std::vector<Vec2> out;
        for (int k = 0; k < steps; ++k) {
            const float a = 2 * kPi * float(k) / float(steps);
            out.emplace_back(rx * std::cos(a), ry * std::sin(a));
        }
        return out;
    };
    for (float side : {-1.0f, 1.0f}) {
        // Big oval eyes with a glint up and to the character's right, the same on both eyes.
        const float ex = side * 0.094f, ey = -0.005f;
        b.Add(Decal(c, r, front(ex, ey), right, ellipse(0.043f, 0.058f, 14), 0.003f, 0.011f), kHeadDark);
        b.Add(Decal(c, r, front(ex + 0.015f, ey + 0.021f), right, ellipse(0.014f, 0.016f, 8), 0.0125f, 0.003f), kHeadWhite);
        b.Add(Decal(c, r, front(ex - 0.012f, ey - 0.026f), right, ellipse(0.006f, 0.006f, 6), 0.011f, 0.001f), kHeadWhite);
        // Arched brows just above.
        std::vector<Vec3> brow;
        std::vector<float> radii;
        for (int k = -2; k <= 2; ++k) {
            const float s = float(k) / 2;
            const Vec3 p = front(ex + s * 0.036f, 0.078f + 0.014f * (1 - s * s));
            brow.push_back(c + p + glm::normalize(p / (r * r)) * 0.006f);
            radii.push_back(0.0105f - 0.003f * std::abs(s));
        }
        b.Add(Tube(brow, radii, 6, 1), kHeadDark);
        // Rosy cheeks.
        b.Add(Decal(c, r, front(side * 0.168f, -0.078f), right, ellipse(0.042f, 0.025f, 12), 0.002f, 0.003f), kHeadBlush);
    }
    // A wide open smile: a flat top with corners curling up, a round bottom, and a tongue.
    std::vector<Vec2> smile;
    const float w = 0.068f;
    for (int k = 0; k <= 8; ++k) {  // top edge, right to left
        const float x = w - 2 * w * float(k) / 8;
        smile.emplace_back(x, 0.022f + 0.016f * (x / w) * (x / w));
    }
    for (int k = 1; k < 12; ++k) {  // bottom, left to right
        const float a = kPi + kPi * float(k) / 12;
        smile.emplace_back(w * std::cos(a), 0.022f + 0.052f * std::sin(a));
    }
    const Vec3 mouth = front(0, -0.118f);
    b.Add(Decal(c, r, mouth, right, smile, 0.003f, 0.002f), kHeadDark);
    b.Add(Decal(c, r, front(0, -0.136f), right, ellipse(0.032f, 0.013f, 10), 0.0065f, 0.002f), kHeadBlush);
    // Fat: round cheeks and a soft double chin; thin: hollow cheeks and a longer, narrower jaw.
    return WithShapes(b, "Head", Cheeks(-0.12f, -0.08f, 0.018f), Cheeks(0.27f, 0.16f, 0.035f));
}

Mesh UpperArmMesh() {
    MeshBuilder b(2);
    // A short sleeve with a rounded shoulder, then the bare arm down to the elbow.
    const float around = 1;
    b.Add(Limb(0.015f, -0.125f, 0.096f, 0.092f, 10, around), 0);
    b.Add(Limb(-0.095f, -rig::kUpperArm, 0.068f, 0.064f, 9, around), 1);
    return WithShapes(b, "UpperArm", Girth(0, -rig::kUpperArm, 0.7f, 0.6f), Girth(0, -rig::kUpperArm, 1.45f, 1.5f));
}

Mesh ForeArmMesh() {
    MeshBuilder b(1);
    b.Add(Limb(0.0f, -0.19f, 0.064f, 0.058f, 9), 0);
    return WithShapes(b, "ForeArm", Girth(0, -0.19f, 0.6f, 0.62f), Girth(0, -0.19f, 1.5f, 1.35f));
}

Mesh HandMesh() {
    MeshBuilder b(1);
    // A mitten fist with its thumb folded over the front.
    b.Add(Ellipsoid({0.078f, 0.086f, 0.076f}, 10, 7), 0);
    b.Add(Tube({{0.0f, 0.032f, 0.05f}, {0.0f, -0.005f, 0.076f}}, {0.03f, 0.028f}, 8, 2), 0);
    b.Add(Limb(0.075f, 0.035f, 0.056f, 0.06f, 9), 0);  // wrist
    return WithShapes(b, "Hand", [](const Vec3& p) { return p * Vec3(0.82f, 0.9f, 0.82f); },
                      [](const Vec3& p) { return p * Vec3(1.22f, 1.12f, 1.22f); });
}

Mesh ThighMesh() {
    MeshBuilder b(1);
    b.Add(Limb(0.03f, -rig::kThigh, 0.108f, 0.096f, 10), 0);
    return WithShapes(b, "Thigh", Girth(0, -rig::kThigh, 0.66f, 0.62f), Girth(0, -rig::kThigh, 1.6f, 1.35f));
}

Mesh ShinMesh() {
    MeshBuilder b(1);
    // Down to a slightly flared hem just above the shoe's collar.
    b.Add(Limb(0.0f, -0.22f, 0.092f, 0.085f, 10), 0);
    b.Add(Limb(-0.18f, -0.235f, 0.09f, 0.095f, 10), 0);
    return WithShapes(b, "Shin", Girth(0, -0.235f, 0.64f, 0.8f), Girth(0, -0.235f, 1.35f, 1.18f));
}

Mesh ShoeMesh() {
    using namespace rig;
    MeshBuilder b(2);
    auto tiled = [](Mesh m) {
        for (size_t i = 0; i < m.positions.size(); ++i)
            m.uvs[i] = Vec2((m.positions[i].x + m.positions[i].z) * kTilesPerUnit * 1.5f, m.positions[i].y * kTilesPerUnit * 1.5f);
        return m;
    };
    // A chunky high-top: ankle collar, a round toe box and a heel sitting down in a thick white sole of the
    // same outline, so the sole shows as a rim, not as a plate under the shoe.
    const float sole = -kAnkleHeight;
    const float length = kToe - kHeel, middle = (kToe + kHeel) * 0.5f, soleTop = sole + 0.04f;
    b.Add(tiled(Limb(0.05f, -0.02f, 0.086f, 0.09f, 10)), 0);
    b.Add(tiled(Ellipsoid({kSoleHalfWidth - 0.002f, 0.075f, length * 0.5f - 0.012f}, 12, 8)), 0, Place({0, soleTop + 0.008f, middle + 0.012f}));
    b.Add(tiled(Ellipsoid({kSoleHalfWidth - 0.008f, 0.09f, 0.085f}, 12, 8)), 0, Place({0, soleTop + 0.03f, kHeel + 0.08f}));
    b.Add(*Primitives::RoundedBox({2 * kSoleHalfWidth, 0.045f, length}, 0.022f, 2), 1, Place({0, sole + 0.0225f, middle}));
    // A toe cap and the laces' tongue in the sole's white.
    b.Add(Ellipsoid({kSoleHalfWidth - 0.018f, 0.04f, 0.05f}, 10, 6), 1, Place({0, soleTop + 0.012f, kToe - 0.045f}));
    b.Add(*Primitives::RoundedBox({0.08f, 0.022f, 0.08f}, 0.009f, 1), 1, Place({0, sole + 0.118f, 0.07f}, {-30, 0, 0}));
    return b.BuildSmooth("Shoe");
}

} // namespace mp::meshgen
