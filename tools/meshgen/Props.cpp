// Unit primitives for level pieces, the food pickups, the gold coin and small shapes for effects.
#include "Models.h"

#include "MeshBuilder.h"
#include "Shapes.h"

#include "engine/render/Primitives.h"

#include <cmath>
#include <map>
#include <tuple>

namespace mp::meshgen {

namespace {

float Deg(float d) { return d * kPi / 180; }

float Jitter(int i, int salt) {
    uint32_t h = static_cast<uint32_t>(i) * 2654435761u + static_cast<uint32_t>(salt) * 40503u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return float(h & 0xFFFF) / 32767.5f - 1.0f;
}

Model Make(const std::string& meshPath, MeshBuilder& b, std::vector<std::string> materials = {},
           const std::string& templatePath = "") {
    Model m;
    m.meshPath = meshPath;
    m.templatePath = templatePath;
    const size_t slash = meshPath.find_last_of('/');
    m.mesh = b.Build(meshPath.substr(slash + 1));
    m.materials = std::move(materials);
    return m;
}

Model Single(const std::string& meshPath, const Mesh& mesh, const Mat4& xf = Mat4(1)) {
    MeshBuilder b(1);
    b.Add(mesh, 0, xf);
    return Make(meshPath, b);
}

// A flat square or circle facing +Y.
Mesh Quad() {
    Mesh m;
    m.positions = {{-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}};
    m.uvs = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    m.indices = {0, 1, 2, 0, 2, 3};
    return m;
}
Mesh Disc(int steps) {
    Mesh m;
    m.positions.emplace_back(0, 0, 0);
    m.uvs.emplace_back(0.5f, 0.5f);
    for (int k = 0; k < steps; ++k) {
        const float a = 2 * kPi * float(k) / float(steps);
        m.positions.emplace_back(0.5f * std::sin(a), 0, 0.5f * std::cos(a));
        m.uvs.emplace_back(0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a));
    }
    for (uint32_t k = 0; k < static_cast<uint32_t>(steps); ++k) {
        // Turning from +Z toward +X, (centre, this, next) faces up.
        const uint32_t a = 1 + k, b = 1 + (k + 1) % static_cast<uint32_t>(steps);
        m.indices.insert(m.indices.end(), {0, a, b});
    }
    return m;
}

// One submesh coloured per vertex, so a food pickup or the coin draws with a single plain material.
struct Painter {
    explicit Painter(std::vector<Color> colours) : palette(std::move(colours)) {}
    void Add(const Mesh& m, int part, const Mat4& xf = Mat4(1)) { b.Add(m, 0, xf, palette.at(static_cast<size_t>(part))); }
    MeshBuilder b{1};
    std::vector<Color> palette;
};

Model Burger() {
    enum { Bun, Patty, Cheese, Lettuce, Tomato, Seed };
    Painter b({Hex(0xF5A742), Hex(0x7A3E1D), Hex(0xFFD23F), Hex(0x62D13E), Hex(0xF0463C), Hex(0xFFF3D6)});
    b.Add(*Primitives::Lathe({{0, -0.25f}, {0.28f, -0.25f}, {0.325f, -0.23f}, {0.345f, -0.195f}, {0.335f, -0.165f},
                              {0.3f, -0.15f}, {0, -0.15f}},
                             16),
          Bun);
    b.Add(*Primitives::Lathe({{0, -0.16f}, {0.345f, -0.16f}, {0.368f, -0.125f}, {0.35f, -0.09f}, {0, -0.09f}}, 16), Patty);
    b.Add(*Primitives::Box({0.54f, 0.022f, 0.54f}), Cheese, Place({0, -0.082f, 0}, {0, 45, 0}));
    b.Add(*Primitives::Cylinder(0.3f, 0.04f, 14), Tomato, Place({0, -0.062f, 0}));
    b.Add(Loft(36, 4, [](float a, float t) {
              const float radius = (0.37f + 0.028f * std::sin(9 * a)) * std::sin(kPi * t);
              const float y = -0.052f - 0.016f * std::cos(kPi * t) + 0.012f * std::sin(9 * a + 1) * std::sin(kPi * t);
              return Vec3(radius * std::sin(a), y, radius * std::cos(a));
          }),
          Lettuce);
    const std::vector<Vec2> dome{{0, -0.045f}, {0.325f, -0.045f}, {0.345f, -0.015f}, {0.335f, 0.05f}, {0.29f, 0.12f},
                                 {0.2f, 0.18f},  {0.1f, 0.212f},   {0, 0.222f}};
    b.Add(*Primitives::Lathe(dome, 16), Bun);
    for (int i = 0; i < 11; ++i) {
        const float a = Deg(33.0f * float(i) + 20 * Jitter(i, 1)), rad = 0.08f + 0.17f * (0.5f + 0.5f * Jitter(i, 2));
        // Height of the dome at this radius, between the profile points around it.
        float y = dome.back().y;
        for (size_t k = dome.size() - 1; k > 3; --k)
            if (rad >= dome[k].x && rad <= dome[k - 1].x)
                y = dome[k].y + (dome[k - 1].y - dome[k].y) * (rad - dome[k].x) / (dome[k - 1].x - dome[k].x);
        const Vec3 p(rad * std::sin(a), y + 0.004f, rad * std::cos(a));
        const Vec3 n = glm::normalize(Vec3(p.x * 2.2f, 1, p.z * 2.2f));
        b.Add(Ellipsoid({0.022f, 0.009f, 0.012f}, 6, 3), Seed, PlaceAlong(p, n) * Place({}, {0, 70.0f * float(i), 0}));
    }
    return Make("Meshes/Food/Burger", b.b, {"Materials/Food/Burger"});
}

Model Drumstick() {
    enum { Meat, MeatDark, Bone };
    Painter b({Hex(0xD9782D), Hex(0xB85A1E), Hex(0xFFF4E0)});
    const Mat4 tilt = Place({0.02f, -0.02f, 0}, {0, 0, -38});
    b.Add(*Primitives::Lathe({{0, -0.27f}, {0.11f, -0.255f}, {0.19f, -0.2f}, {0.225f, -0.11f}, {0.215f, -0.01f},
                              {0.17f, 0.08f}, {0.1f, 0.15f}, {0.05f, 0.19f}, {0, 0.2f}},
                             14),
          Meat, tilt);
    // Crisp bumps on the skin.
    for (int i = 0; i < 6; ++i) {
        const float a = Deg(60.0f * float(i) + 25), y = -0.15f + 0.06f * float(i % 3);
        b.Add(Ellipsoid({0.06f, 0.05f, 0.04f}, 7, 4), MeatDark, tilt * PlaceAlong(Vec3(0.19f * std::sin(a), y, 0.19f * std::cos(a)), Vec3(std::sin(a), 0.2f, std::cos(a))));
    }
    b.Add(*Primitives::Cylinder(0.036f, 0.2f, 8), Bone, tilt * Place({0, 0.27f, 0}));
    for (float side : {-1.0f, 1.0f}) b.Add(Ellipsoid(Vec3(0.052f), 8, 6), Bone, tilt * Place({side * 0.038f, 0.38f, 0}));
    return Make("Meshes/Food/Drumstick", b.b, {"Materials/Food/Drumstick"});
}

Model Donut() {
    enum { Dough, Icing, SprinkleA, SprinkleB, SprinkleC };
    Painter b({Hex(0xE8A860), Hex(0xFF6FAE), Hex(0xFFE14D), Hex(0x3FA9FF), Hex(0xFFFFFF)});
    const float R = 0.2f, r = 0.115f;
    const Mat4 stand = Place({0, 0, 0}, {-70, 0, 0});  // shown standing, tipped toward the runner
    b.Add(Torus(R, r, 22, 10), Dough, stand);
    // The icing: a shell over the top of the ring, dripping unevenly down the outer side.
    const int rows = 2 * 7 + 2;
    auto low = [](float a) {
        const float drip = std::max(0.0f, std::sin(5 * a + 0.7f));
        return -0.25f - 0.45f * drip * drip;
    };
    const float high = kPi + 0.3f;
    b.Add(Surface(28, rows, [&](float u, float v) {
              const int i = static_cast<int>(std::lround(v * float(rows)));
              const float a = u * 2 * kPi;
              float tb, out;
              if (i <= 7) { tb = low(a) + (high - low(a)) * float(i) / 7; out = 0.014f; }
              else if (i <= 15) { tb = high - (high - low(a)) * float(i - 8) / 7; out = -0.006f; }
              else { tb = low(a); out = 0.014f; }
              const Vec3 d(std::sin(a), 0, std::cos(a));
              return d * (R + (r + out) * std::cos(tb)) + Vec3(0, (r + out) * std::sin(tb), 0);
          }),
          Icing, stand);
    for (int i = 0; i < 22; ++i) {
        const float a = Deg(16.4f * float(i) + 8 * Jitter(i, 3)), tb = 0.5f + 2.0f * (0.5f + 0.5f * Jitter(i, 4));
        const Vec3 d(std::sin(a), 0, std::cos(a));
        const Vec3 p = d * (R + (r + 0.02f) * std::cos(tb)) + Vec3(0, (r + 0.02f) * std::sin(tb), 0);
        const Vec3 tangent = glm::normalize(Vec3(std::cos(a), Jitter(i, 5), -std::sin(a)));
        b.Add(*Primitives::Capsule(0.012f, 0.055f, 5, 1), SprinkleA + i % 3, stand * PlaceAlong(p, tangent));
    }
    return Make("Meshes/Food/Donut", b.b, {"Materials/Food/Donut"});
}

Model Apple() {
    enum { Skin, Stem, Leaf };
    Painter b({Hex(0xF03A3A), Hex(0x6B3E1E), Hex(0x4CC63A)});
    b.Add(*Primitives::Lathe({{0, -0.19f}, {0.08f, -0.205f}, {0.17f, -0.185f}, {0.24f, -0.11f}, {0.265f, -0.01f},
                              {0.255f, 0.09f}, {0.21f, 0.165f}, {0.13f, 0.2f}, {0.06f, 0.18f}, {0, 0.145f}},
                             14),
          Skin);
    b.Add(Tube({{0, 0.13f, 0}, {0.01f, 0.22f, 0}, {0.035f, 0.28f, 0}}, {0.019f, 0.017f, 0.015f}, 6, 1), Stem);
    b.Add(Ellipsoid({0.085f, 0.012f, 0.04f}, 8, 4), Leaf, Place({0.085f, 0.25f, 0}, {0, 20, 28}));
    return Make("Meshes/Food/Apple", b.b, {"Materials/Food/Apple"});
}

Model Pizza() {
    enum { Crust, Cheese, Pepperoni };
    Painter b({Hex(0xE9A54A), Hex(0xFFD23F), Hex(0xD8342B)});
    // Built lying flat (tip toward -Z), then tipped up to face the runner.
    const Mat4 show = Place({0, 0.02f, 0}, {-62, 0, 0});
    std::vector<Vec2> slice{{0, -0.34f}};
    for (int k = 0; k <= 6; ++k) {
        const float a = Deg(60 + 60.0f * float(k) / 6);
        slice.emplace_back(0.62f * std::cos(a), 0.62f * std::sin(a) - 0.34f);
    }
    // Extrude builds along Z; lay it down so its outline is in the XZ plane (outline y becomes +Z).
    auto flat = [&](float y) { return show * Place({0, y, 0}, {90, 0, 0}); };
    b.Add(Extrude(slice, 0.05f, 0.012f), Crust, flat(0));
    std::vector<Vec2> top;
    for (const Vec2& p : slice) top.push_back(Vec2(0, 0.03f) + (p - Vec2(0, 0.03f)) * 0.9f);
    b.Add(Extrude(top, 0.02f, 0.006f), Cheese, flat(0.03f));
    std::vector<Vec3> rim;
    for (int k = 0; k <= 8; ++k) {
        const float a = Deg(62 + 56.0f * float(k) / 8);
        rim.emplace_back(0.6f * std::cos(a), 0.035f, 0.6f * std::sin(a) - 0.34f);
    }
    b.Add(Tube(rim, std::vector<float>(rim.size(), 0.05f), 8, 2), Crust, show);
    const Vec2 spots[] = {{0.0f, 0.08f}, {-0.1f, -0.08f}, {0.09f, -0.06f}, {0.0f, -0.22f}};
    for (const Vec2& s : spots) b.Add(*Primitives::Cylinder(0.05f, 0.014f, 10), Pepperoni, show * Place({s.x, 0.047f, s.y}));
    return Make("Meshes/Food/Pizza", b.b, {"Materials/Food/Pizza"});
}

Model Coin() {
    enum { Face, Star };
    Painter b({Hex(0xFFC928), Hex(0xF0A010)});
    const Mat4 upright = Place({}, {90, 0, 0});  // the face toward +Z, spinning about Y
    b.Add(*Primitives::Cylinder(0.3f, 0.07f, 20), Face, upright);
    b.Add(Torus(0.275f, 0.04f, 24, 6), Face, upright);
    b.Add(Extrude(StarOutline(5, 0.15f, 0.066f), 0.1f, 0.014f), Star);
    return Make("Meshes/Props/Coin", b.b, {"Materials/Props/Coin"});
}

// A rough chunk for debris: a coarse sphere with its corners pushed about.
Mesh Shard() {
    Mesh m = Ellipsoid(Vec3(0.5f), 5, 4);
    std::map<std::tuple<int, int, int>, Vec3> moved;
    for (Vec3& p : m.positions) {
        const auto key = std::make_tuple(int(std::lround(p.x * 1000)), int(std::lround(p.y * 1000)), int(std::lround(p.z * 1000)));
        auto it = moved.find(key);
        if (it == moved.end()) {
            const int h = std::get<0>(key) * 73 + std::get<1>(key) * 151 + std::get<2>(key) * 283;
            it = moved.emplace(key, p * (0.75f + 0.25f * Jitter(h, 7)) + Vec3(0, 0, 0.06f * Jitter(h, 8))).first;
        }
        p = it->second;
    }
    return m;
}

// ---- scenery: islands, palms, rocks, buoys, boats and clouds round the road, all painted per vertex ----------

// A palm: a curved trunk of stacked rings and a crown of drooping leaves, its foot at the origin.
void AddPalm(Painter& b, int trunk, int ring, int leaf, int nut, const Mat4& at, float height, float lean) {
    std::vector<Vec3> path;
    std::vector<float> radii;
    for (int k = 0; k <= 6; ++k) {
        const float t = float(k) / 6;
        path.emplace_back(lean * t * t, height * t, 0);
        radii.push_back(0.16f - 0.07f * t);
    }
    // The trunk in two browns, ring by ring, so it reads as a palm's without extra rings of its own.
    for (int k = 0; k < 6; ++k)
        b.Add(Tube({path[static_cast<size_t>(k)], path[static_cast<size_t>(k + 1)]}, {radii[static_cast<size_t>(k)], radii[static_cast<size_t>(k + 1)] + 0.02f}, 7, 1),
              k % 2 ? ring : trunk, at);
    const Vec3 top = path.back();
    for (int k = 0; k < 7; ++k) {
        const float a = Deg(360.0f / 7 * float(k) + 11 * Jitter(k, 21));
        const Vec3 dir(std::sin(a), 0, std::cos(a));
        const float yaw = a * 180 / kPi;
        // Each frond in two flat parts, the outer one drooping further.
        b.Add(Ellipsoid({0.2f, 0.035f, 0.55f}, 6, 3), leaf, at * Place(top + dir * 0.5f + Vec3(0, -0.05f, 0), {18, yaw, 0}));
        b.Add(Ellipsoid({0.15f, 0.03f, 0.42f}, 6, 3), leaf, at * Place(top + dir * 1.2f + Vec3(0, -0.38f, 0), {48, yaw, 0}));
    }
    for (int k = 0; k < 3; ++k) {
        const float a = Deg(120.0f * float(k));
        b.Add(Ellipsoid(Vec3(0.09f), 6, 4), nut, at * Place(top + Vec3(0.1f * std::sin(a), -0.1f, 0.1f * std::cos(a))));
    }
}

Model Island() {
    enum { Sand, Grass, Trunk, Ring, Leaf, Nut, Rock, Foam };
    Painter b({Hex(0xF6D88E), Hex(0x6FD35B), Hex(0x9A6A3C), Hex(0x7D5330), Hex(0x3FBF4F), Hex(0x7A4A22), Hex(0xA7A2B5),
               Hex(0xFFFFFF)});
    // A low sandy mound with a grassy top, sitting in a ring of foam.
    b.Add(*Primitives::Lathe({{0, -0.3f}, {2.6f, -0.3f}, {2.5f, 0.05f}, {2.1f, 0.35f}, {1.4f, 0.62f}, {0.6f, 0.75f}, {0, 0.78f}}, 14), Sand);
    b.Add(*Primitives::Lathe({{0, 0.6f}, {1.35f, 0.6f}, {1.3f, 0.7f}, {0.8f, 0.86f}, {0, 0.9f}}, 12), Grass, Place({0.3f, 0, -0.2f}));
    b.Add(Torus(2.7f, 0.12f, 20, 4), Foam, Place({0, -0.02f, 0}, {}, {1, 0.4f, 1}));
    AddPalm(b, Trunk, Ring, Leaf, Nut, Place({0.2f, 0.8f, -0.1f}), 3.2f, 0.7f);
    AddPalm(b, Trunk, Ring, Leaf, Nut, Place({-0.7f, 0.7f, 0.6f}, {0, 140, 0}), 2.4f, 0.5f);
    b.Add(Ellipsoid({0.5f, 0.35f, 0.45f}, 8, 5), Rock, Place({1.7f, 0.25f, 0.9f}, {10, 30, 0}));
    return Make("Meshes/Scenery/Island", b.b, {"Materials/Props/Scenery"});
}

Model Rocks() {
    enum { Rock, Dark, Foam };
    Painter b({Hex(0xB3AEC2), Hex(0x8E88A3), Hex(0xFFFFFF)});
    b.Add(Ellipsoid({1.0f, 0.9f, 0.85f}, 9, 6), Rock, Place({0, 0.3f, 0}, {8, 20, 4}));
    b.Add(Ellipsoid({0.6f, 0.55f, 0.5f}, 8, 5), Dark, Place({1.0f, 0.1f, 0.5f}, {-6, 60, 10}));
    b.Add(Ellipsoid({0.4f, 0.3f, 0.4f}, 7, 4), Rock, Place({-0.9f, 0.0f, 0.6f}));
    b.Add(Torus(1.4f, 0.1f, 22, 4), Foam, Place({0.2f, -0.02f, 0.2f}, {}, {1.1f, 0.4f, 0.9f}));
    return Make("Meshes/Scenery/Rocks", b.b, {"Materials/Props/Scenery"});
}

Model Buoy() {
    enum { Red, White, Dark };
    Painter b({Hex(0xFF4B4B), Hex(0xFFFFFF), Hex(0x3A3F4A)});
    b.Add(*Primitives::Lathe({{0, -0.3f}, {0.55f, -0.3f}, {0.6f, 0.0f}, {0.45f, 0.25f}, {0, 0.3f}}, 14), Red);
    b.Add(*Primitives::Cylinder(0.3f, 0.5f, 12), White, Place({0, 0.55f, 0}));
    b.Add(*Primitives::Cone(0.32f, 0.5f, 12), Red, Place({0, 1.05f, 0}));
    b.Add(Ellipsoid(Vec3(0.1f), 6, 4), Dark, Place({0, 1.35f, 0}));
    return Make("Meshes/Scenery/Buoy", b.b, {"Materials/Props/Scenery"});
}

Model Boat() {
    enum { Hull, Stripe, Deck, Mast, Sail, Flag };
    Painter b({Hex(0xFFFFFF), Hex(0x2F80ED), Hex(0xC98B4E), Hex(0x8B5A2B), Hex(0xFFF6E8), Hex(0xFF4B4B)});
    // The hull: a boat-shaped loft, pointed at +Z.
    b.Add(Loft(16, 6, [](float a, float t) {
              const float y = -0.35f + 0.7f * t;
              const float w = 0.7f * std::sqrt(std::max(0.0f, std::sin(kPi * std::min(1.0f, 0.2f + t * 0.8f))));
              const float s = std::sin(a), c = std::cos(a);
              const float len = c > 0 ? 2.0f : 1.4f;
              if (t <= 0) return Vec3(0, -0.35f, 0);
              if (t >= 1) return Vec3(0, 0.35f, 0);
              return Vec3(w * s * (0.6f + 0.4f * t), y, len * c * (0.5f + 0.5f * t));
          }),
          Hull);
    b.Add(*Primitives::Box({1.1f, 0.06f, 2.6f}), Deck, Place({0, 0.34f, -0.1f}));
    b.Add(*Primitives::Box({1.16f, 0.1f, 2.9f}), Stripe, Place({0, 0.18f, -0.05f}));
    b.Add(*Primitives::Cylinder(0.05f, 3.0f, 6), Mast, Place({0, 1.85f, 0.2f}));
    b.Add(Extrude({{0, 0}, {1.3f, 0.1f}, {0, 2.5f}}, 0.04f, 0.0f), Sail, Place({0.03f, 0.5f, 0.15f}, {0, 90, 0}));
    b.Add(Extrude({{0, 0}, {0.4f, 0.12f}, {0, 0.24f}}, 0.03f, 0.0f), Flag, Place({0, 3.2f, 0.2f}, {0, -90, 0}));
    return Make("Meshes/Scenery/Boat", b.b, {"Materials/Props/Scenery"});
}

Model Cloud() {
    enum { White, Shade };
    Painter b({Hex(0xFFFFFF), Hex(0xE6F0FA)});
    const Vec3 puffs[] = {{0, 0, 0}, {1.3f, -0.2f, 0.2f}, {-1.3f, -0.25f, -0.1f}, {0.5f, 0.5f, 0}, {-0.6f, 0.35f, 0.1f}, {2.3f, -0.45f, 0}};
    const float sizes[] = {1.2f, 0.95f, 0.9f, 0.85f, 0.8f, 0.6f};
    for (int k = 0; k < 6; ++k) b.Add(Ellipsoid(Vec3(sizes[k], sizes[k] * 0.8f, sizes[k] * 0.85f), 9, 5), k < 4 ? White : Shade, Place(puffs[k]));
    return Make("Meshes/Scenery/Cloud", b.b, {"Materials/Props/Cloud"});
}

// A band swept along a quarter circle round the origin, from +X (angle 0) to +Z (angle 90): the curbs and wall
// caps of a turn. `profile` is a convex cross-section in (radius, height); v runs along the arc at `vPerUnit`
// per unit of length (at the band's middle radius), u across the profile; `planar`: u and v are x and z at
// `vPerUnit` instead (a floor that takes a texture as flat ground does).
Mesh ArcBand(const std::vector<Vec2>& profile, int steps, float vPerUnit, bool planar = false) {
    MeshBuilder b(1);
    Vec2 centre(0);
    for (const Vec2& p : profile) centre += p / float(profile.size());
    const size_t n = profile.size();
    auto at = [](const Vec2& p, float a) { return Vec3(p.x * std::cos(a), p.y, p.x * std::sin(a)); };
    // Every triangle wound so its face points along `out`.
    auto tri = [&](Vec3 a, Vec3 c, Vec3 d, Vec2 ua, Vec2 uc, Vec2 ud, const Vec3& out) {
        if (glm::dot(glm::cross(c - a, d - a), out) < 0) {
            std::swap(c, d);
            std::swap(uc, ud);
        }
        if (planar) ua = Vec2(a.x, a.z) * vPerUnit, uc = Vec2(c.x, c.z) * vPerUnit, ud = Vec2(d.x, d.z) * vPerUnit;
        const uint32_t i = b.AddVertex(a, ua), j = b.AddVertex(c, uc), k = b.AddVertex(d, ud);
        b.AddTriangle(0, i, j, k);
    };
    for (int s = 0; s < steps; ++s) {
        const float a0 = kPi / 2 * float(s) / float(steps), a1 = kPi / 2 * float(s + 1) / float(steps);
        const float v0 = centre.x * a0 * vPerUnit, v1 = centre.x * a1 * vPerUnit;
        for (size_t e = 0; e < n; ++e) {
            const Vec2 p = profile[e], q = profile[(e + 1) % n];
            const float u0 = float(e) / float(n), u1 = float(e + 1) / float(n);
            const Vec2 mid = (p + q) * 0.5f - centre;
            const float am = (a0 + a1) / 2;
            const Vec3 out(mid.x * std::cos(am), mid.y, mid.x * std::sin(am));
            tri(at(p, a0), at(q, a0), at(q, a1), {u0, v0}, {u1, v0}, {u1, v1}, out);
            tri(at(p, a0), at(q, a1), at(p, a1), {u0, v0}, {u1, v1}, {u0, v1}, out);
        }
    }
    // The two flat ends, facing back along the arc.
    for (const float a : {0.0f, kPi / 2}) {
        const Vec3 out = a == 0 ? Vec3(0, 0, -1) : Vec3(-1, 0, 0);
        for (size_t e = 1; e + 1 < n; ++e)
            tri(at(profile[0], a), at(profile[e], a), at(profile[e + 1], a), {0, 0}, {0, 0}, {0, 0}, out);
    }
    return b.Build("ArcBand");
}

// The turn pieces' bands: the floor, curbs lying on the road along the outer wall (radius 8.1) and round the inner post
// (radius 2.1), 0.4 wide like the straight curbs, and the light cap on top of the outer wall (0.5 thick, its
// middle at 8.35). Curbs run one red and white pair a unit, as on the straights (the curb material repeats
// its texture 4.5 times along v).
std::vector<Model> TurnBands() {
    const float curbV = 1.0f / 18.0f, curbH = 0.024f;
    auto curb = [&](float r0, float r1) {
        return std::vector<Vec2>{{r0, 0}, {r1, 0}, {r1, curbH * 0.6f}, {r1 - 0.05f, curbH}, {r0 + 0.05f, curbH}, {r0, curbH * 0.6f}};
    };
    const std::vector<Vec2> cap = {{8.05f, -0.08f}, {8.65f, -0.08f}, {8.65f, 0.02f}, {8.59f, 0.08f}, {8.11f, 0.08f}, {8.05f, 0.02f}};
    std::vector<Model> out;
    out.push_back(Single("Meshes/Road/TurnCurbOuter", ArcBand(curb(7.7f, 8.1f), 32, curbV)));
    out.push_back(Single("Meshes/Road/TurnCurbInner", ArcBand(curb(2.1f, 2.5f), 12, curbV)));
    out.push_back(Single("Meshes/Road/TurnCapOuter", ArcBand(cap, 32, 0)));
    // The paving between the walls, 0.6 deep as the straights' floor, its texture laid as theirs (the turn's
    // floor material repeats it 2.7 times over 8.1 units).
    out.push_back(Single("Meshes/Road/TurnFloor", ArcBand({{2.0f, -0.6f}, {8.6f, -0.6f}, {8.6f, 0}, {2.0f, 0}}, 32, 1.0f / 8.1f, true)));
    return out;
}

} // namespace

std::vector<Model> PropModels() {
    std::vector<Model> out;
    out.push_back(Single("Meshes/Primitives/Box", *Primitives::Box()));
    out.push_back(Single("Meshes/Primitives/RoundedBox", *Primitives::RoundedBox({1, 1, 1}, 0.12f, 2)));
    out.push_back(Single("Meshes/Primitives/Sphere", *Primitives::Sphere(0.5f, 16, 10)));
    out.push_back(Single("Meshes/Primitives/Capsule", *Primitives::Capsule(0.5f, 2, 16, 4)));
    out.push_back(Single("Meshes/Primitives/Cylinder", *Primitives::Cylinder(0.5f, 1, 16)));
    out.push_back(Single("Meshes/Primitives/Cone", *Primitives::Cone(0.5f, 1, 16)));
    out.push_back(Single("Meshes/Primitives/Quad", Quad()));
    out.push_back(Single("Meshes/Primitives/Disc", Disc(24)));

    out.push_back(Burger());
    out.push_back(Drumstick());
    out.push_back(Donut());
    out.push_back(Apple());
    out.push_back(Pizza());
    out.push_back(Coin());
    out.push_back(Island());
    out.push_back(Rocks());
    out.push_back(Buoy());
    out.push_back(Boat());
    out.push_back(Cloud());
    for (Model& m : TurnBands()) out.push_back(std::move(m));

    out.push_back(Single("Meshes/Effects/Star", Extrude(StarOutline(5, 0.5f, 0.22f), 0.16f, 0.04f)));
    out.push_back(Single("Meshes/Effects/Heart", Extrude(HeartOutline(1.0f), 0.2f, 0.05f)));
    out.push_back(Single("Meshes/Effects/Shard", Shard()));
    out.push_back(Single("Meshes/Effects/Ring", Torus(0.45f, 0.05f, 24, 6), Place({}, {}, {1, 0.5f, 1})));
    out.push_back(Single("Meshes/Effects/Spark", Ellipsoid({0.12f, 0.5f, 0.12f}, 4, 2)));
    out.push_back(Single("Meshes/Effects/Puff", Ellipsoid(Vec3(0.5f), 10, 6)));
    out.push_back(Single("Meshes/Effects/Confetti", *Primitives::Box({1, 0.06f, 0.6f})));
    return out;
}

} // namespace mp::meshgen
