// The eight hair skins, modelled on the head of Rig.h: a shell over the scalp plus each style's own pieces.
#include "Models.h"

#include "MeshBuilder.h"
#include "Rig.h"
#include "Shapes.h"

#include "engine/render/Primitives.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace mp::meshgen {

namespace {

const Vec3 kR = rig::kHeadRadii;

float Deg(float d) { return d * kPi / 180; }
float Smooth(float a, float b, float x) {
    const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// A point of the head's surface (theta from the top, phi from the front toward +X), pushed out along its normal.
Vec3 NormalAt(float theta, float phi) {
    const Vec3 e(kR.x * std::sin(theta) * std::sin(phi), kR.y * std::cos(theta), kR.z * std::sin(theta) * std::cos(phi));
    return glm::normalize(e / (kR * kR));
}
Vec3 OnHead(float theta, float phi, float out) {
    const Vec3 e(kR.x * std::sin(theta) * std::sin(phi), kR.y * std::cos(theta), kR.z * std::sin(theta) * std::cos(phi));
    return e + NormalAt(theta, phi) * out;
}

// The scalp shell: inside the head under the hairline, `thickness` above it, with a rim along the hairline.
// With `hang`, hair below the widest ring falls straight down instead of hugging the jaw.
struct CapShape {
    std::function<float(float phi)> hairline;             // theta of the edge, radians
    std::function<float(float s, float phi)> thickness;   // s: 0 at the crown, 1 at the edge
    bool hang = false;
    int segments = 24;
    int rings = 9;
};

Mesh Cap(const CapShape& cap) {
    const int rings = cap.rings;
    const int rows = 2 * rings + 1;
    return Surface(cap.segments, rows, [&](float u, float v) {
        const int i = static_cast<int>(std::lround(v * float(rows)));
        const float phi = u * 2 * kPi;
        const float edge = cap.hairline(phi);
        if (i <= rings) return OnHead(float(i) / float(rings) * edge, phi, -0.012f);
        const float s = 1.0f - float(i - rings - 1) / float(rings);
        const float theta = s * edge;
        const float out = cap.thickness(s, phi);
        if (cap.hang && theta > kPi / 2) {
            const Vec3 widest = OnHead(kPi / 2, phi, out);
            return Vec3(widest.x, kR.y * std::cos(theta) - 0.02f * (theta - kPi / 2), widest.z);
        }
        return OnHead(theta, phi, out);
    });
}

// Hairline that runs from `front` over the ears to `back` (degrees).
std::function<float(float)> Hairline(float front, float back) {
    return [=](float phi) { return Deg(front + (back - front) * (1 - std::cos(phi)) * 0.5f); };
}
std::function<float(float, float)> Thick(float crown, float edge) {
    return [=](float s, float) { return crown + (edge - crown) * s * s; };
}

// A cone standing on the head at (theta, phi), leaning by `lean` toward `toward`.
void Spike(MeshBuilder& b, int sub, float theta, float phi, float length, float radius, const Vec3& toward, float lean,
           const Vec3& flatten = Vec3(1)) {
    const Vec3 n = NormalAt(theta, phi);
    const Vec3 dir = glm::normalize(n + toward * lean);
    const Vec3 base = OnHead(theta, phi, 0.01f);
    b.Add(*Primitives::Cone(radius, length, 6), sub, PlaceAlong(base + dir * (length * 0.5f), dir, flatten));
}

// Deterministic jitter in -1..1.
float Jitter(int i, int salt) {
    uint32_t h = static_cast<uint32_t>(i) * 2654435761u + static_cast<uint32_t>(salt) * 40503u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return float(h & 0xFFFF) / 32767.5f - 1.0f;
}

Model Finish(const std::string& name, MeshBuilder& b, std::vector<std::string> materials) {
    Model m;
    m.meshPath = "Meshes/Hairs/" + name;
    m.templatePath = "Hairs/" + name;
    m.mesh = b.BuildSmooth(name);
    m.materials = std::move(materials);
    m.castShadow = false;
    return m;
}

std::string Mat(const std::string& name) { return "Materials/Hairs/" + name; }

// Short spiky brown: tufts all over the crown, pointing up and out.
Model Spiky() {
    MeshBuilder b(2);
    b.Add(Cap({Hairline(60, 116), Thick(0.034f, 0.014f)}), 0);
    const Vec3 up(0, 1, 0), back(0, 0.3f, -1);
    Spike(b, 0, 0, 0, 0.15f, 0.06f, up, 0);
    for (int k = 0; k < 6; ++k) Spike(b, k % 2, Deg(30), Deg(30.0f + 60.0f * float(k)), 0.14f, 0.06f, up, 0.5f);
    for (int k = 0; k < 9; ++k) {
        const float phi = Deg(20.0f + 40.0f * float(k));
        const bool front = std::cos(phi) > 0.5f;
        Spike(b, k % 2 == 0 ? 0 : 1, Deg(front ? 50 : 62), phi, front ? 0.11f : 0.13f, 0.058f, front ? up : back, 0.6f);
    }
    // A small fringe of points over the forehead.
    for (int k = -2; k <= 2; ++k) Spike(b, 0, Deg(56), Deg(13.0f * float(k)), 0.08f, 0.045f, Vec3(0, 0.8f, 0.4f), 0.6f);
    return Finish("hair_1", b, {Mat("hair_1"), Mat("hair_1_shade")});
}

// Big curly afro: a ball of round curls that leaves the face open.
Model Afro() {
    MeshBuilder b(2);
    b.Add(Cap({Hairline(58, 120), Thick(0.04f, 0.02f)}), 0);
    const Vec3 centre(0, 0.07f, -0.035f), radii(0.34f, 0.31f, 0.33f);
    const int n = 56;
    const float golden = kPi * (3 - std::sqrt(5.0f));
    for (int i = 0; i < n; ++i) {
        const float y = 1 - 2 * (float(i) + 0.5f) / float(n);
        const float ring = std::sqrt(1 - y * y);
        const Vec3 d(ring * std::cos(golden * float(i)), y, ring * std::sin(golden * float(i)));
        if (d.y < -0.3f) continue;
        if (d.z > 0.45f && d.y < 0.45f) continue;  // the face
        if (d.z > 0.8f && d.y < 0.6f) continue;
        const float r = 0.115f + 0.02f * Jitter(i, 1);
        b.Add(Ellipsoid(Vec3(r), 8, 6), i % 3 == 0 ? 1 : 0, Place(centre + d * radii, {Jitter(i, 2) * 40, Jitter(i, 3) * 40, 0}));
    }
    return Finish("hair_2", b, {Mat("hair_2"), Mat("hair_2_shade")});
}

// Blonde ponytail: a smooth shell, a band, and a tail swinging down the back.
Model Ponytail() {
    MeshBuilder b(3);
    b.Add(Cap({Hairline(58, 112), Thick(0.03f, 0.014f)}), 0);
    // A side-swept fringe: two soft locks over the forehead.
    b.Add(Ellipsoid({0.15f, 0.045f, 0.07f}, 10, 6), 1, Place(OnHead(Deg(48), Deg(-20), 0.01f), {-35, 0, -14}));
    b.Add(Ellipsoid({0.11f, 0.04f, 0.06f}, 10, 6), 0, Place(OnHead(Deg(46), Deg(30), 0.01f), {-35, 0, 12}));
    const Vec3 root = OnHead(Deg(62), Deg(180), 0.02f);
    b.Add(Torus(0.058f, 0.022f, 14, 6), 2, PlaceAlong(root + Vec3(0, -0.005f, -0.02f), Vec3(0, 0.35f, -1)));
    b.Add(Tube({root + Vec3(0, 0, -0.02f), root + Vec3(0, -0.04f, -0.11f), root + Vec3(0, -0.16f, -0.16f),
                root + Vec3(0, -0.3f, -0.14f), root + Vec3(0, -0.42f, -0.09f)},
               {0.075f, 0.098f, 0.092f, 0.07f, 0.03f}, 10, 2),
          0);
    return Finish("hair_3", b, {Mat("hair_3"), Mat("hair_3_shade"), Mat("hair_3_band")});
}

// Red mohawk: a tall fin of points from the forehead to the nape over a shaved fuzz.
Model Mohawk() {
    MeshBuilder b(2);
    b.Add(Cap({Hairline(64, 112), Thick(0.007f, 0.004f)}), 1);
    const int n = 10;
    for (int k = 0; k < n; ++k) {
        const float alpha = -50.0f + 145.0f * float(k) / float(n - 1);  // along the midline, front to back
        const float theta = Deg(std::abs(alpha)), phi = alpha < 0 ? 0.0f : kPi;
        const float height = 0.23f - 0.12f * std::abs(alpha + 10.0f) / 85.0f;
        Spike(b, 0, theta, phi, height, 0.075f, Vec3(0, 0.3f, -1), 0.55f, Vec3(0.32f, 1, 1));
    }
    return Finish("hair_4", b, {Mat("hair_4"), Mat("hair_4_shade")});
}

// Blue bob with a fringe: a thick helmet that frames the face and falls straight to the jaw.
Model Bob() {
    MeshBuilder b(2);
    CapShape cap;
    cap.hairline = [](float phi) {
        const float a = std::abs(std::remainder(phi, 2 * kPi));
        return Deg(70 + 58 * Smooth(0.55f, 1.3f, a));
    };
    cap.thickness = [](float s, float) { return 0.042f + 0.02f * s * s; };
    cap.hang = true;
    cap.segments = 32;
    cap.rings = 11;
    b.Add(Cap(cap), 0);
    // A fringe line: a row of soft blunt points.
    for (int k = -3; k <= 3; ++k)
        b.Add(Ellipsoid({0.045f, 0.03f, 0.03f}, 8, 5), 1, Place(OnHead(Deg(70), Deg(12.5f * float(k)), 0.03f), {-20, 0, 0}));
    return Finish("hair_5", b, {Mat("hair_5"), Mat("hair_5_shade")});
}

// Pink space buns: two round buns on top, tied with yellow bands.
Model SpaceBuns() {
    MeshBuilder b(3);
    b.Add(Cap({Hairline(60, 116), Thick(0.026f, 0.012f)}), 0);
    for (float side : {-1.0f, 1.0f}) {
        const float theta = Deg(38), phi = Deg(side * 78);
        const Vec3 n = NormalAt(theta, phi);
        b.Add(Ellipsoid(Vec3(0.11f), 12, 8), 0, Place(OnHead(theta, phi, 0.1f)));
        b.Add(Torus(0.07f, 0.02f, 14, 6), 2, PlaceAlong(OnHead(theta, phi, 0.02f), n));
        // A little swirl on each bun.
        b.Add(Torus(0.055f, 0.018f, 12, 5), 1, PlaceAlong(OnHead(theta, phi, 0.18f), n));
    }
    return Finish("hair_6", b, {Mat("hair_6"), Mat("hair_6_shade"), Mat("hair_6_band")});
}

// Green wavy quiff: a big swoop rising over the forehead, in three waves.
Model Quiff() {
    MeshBuilder b(2);
    b.Add(Cap({Hairline(62, 114), [](float s, float phi) { return 0.03f + 0.02f * (0.5f - 0.5f * std::cos(phi)) - 0.016f * s * s; }}), 0);
    b.Add(Ellipsoid({0.2f, 0.1f, 0.17f}, 12, 8), 0, Place({0, 0.225f, 0.1f}, {-32, 0, 0}));
    b.Add(Ellipsoid({0.155f, 0.085f, 0.13f}, 12, 8), 1, Place({0.03f, 0.265f, 0.19f}, {-46, 0, 6}));
    b.Add(Ellipsoid({0.105f, 0.062f, 0.09f}, 10, 7), 0, Place({-0.015f, 0.275f, 0.275f}, {-62, 0, -4}));
    return Finish("hair_7", b, {Mat("hair_7"), Mat("hair_7_shade")});
}

// Long purple waves: wavy locks falling from the crown down the back past the shoulders.
Model LongWaves() {
    MeshBuilder b(2);
    b.Add(Cap({Hairline(58, 104), Thick(0.034f, 0.016f)}), 0);
    auto lock = [&](float phiDeg, float length, int sub) {
        const float phi = Deg(phiDeg);
        const Vec3 out(std::sin(phi), 0, std::cos(phi));
        std::vector<Vec3> points;
        std::vector<float> radii;
        const int steps = 6;
        for (int k = 0; k <= steps; ++k) {
            const float t = float(k) / float(steps);
            const Vec3 top = OnHead(Deg(80), phi, 0.02f);
            const float wave = 0.025f * std::sin(t * 2.6f * kPi + phi * 2);
            points.push_back(Vec3(top.x, top.y - length * t, top.z) + out * (0.02f + 0.05f * t + wave));
            radii.push_back(0.075f - 0.035f * t);
        }
        b.Add(Tube(points, radii, 9, 2), sub);
    };
    for (int k = 0; k < 7; ++k) lock(126.0f + 18.0f * float(k), 0.5f + 0.04f * std::cos(float(k)), k % 2);
    for (float side : {-1.0f, 1.0f}) lock(side * 78, 0.27f, 1);
    for (float side : {-1.0f, 1.0f}) lock(side * 102, 0.3f, 0);
    return Finish("hair_8", b, {Mat("hair_8"), Mat("hair_8_shade")});
}

} // namespace

std::vector<Model> HairModels() {
    std::vector<Model> out;
    out.push_back(Spiky());
    out.push_back(Afro());
    out.push_back(Ponytail());
    out.push_back(Mohawk());
    out.push_back(Bob());
    out.push_back(SpaceBuns());
    out.push_back(Quiff());
    out.push_back(LongWaves());
    return out;
}

} // namespace mp::meshgen
