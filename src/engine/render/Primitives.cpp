// Mesh generators: faces of boxes, and rings of profiles turned about the Y axis for the round shapes.
#include "engine/render/Primitives.h"

#include <algorithm>
#include <cmath>

namespace mp {

namespace {

constexpr float kPi = 3.14159265358979323846f;

// One profile point of a turned shape: (radius, height), its normal in the same plane, and its v.
struct Ring {
    Vec2 p;
    Vec2 n;
    float v;
};

std::shared_ptr<Mesh> Turn(const std::vector<Ring>& rings, int segments, const char* name) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = name;
    segments = std::max(segments, 3);
    const uint32_t columns = static_cast<uint32_t>(segments) + 1;  // the seam column repeats the first for UVs
    for (const Ring& ring : rings) {
        for (uint32_t j = 0; j < columns; ++j) {
            const float u = static_cast<float>(j) / static_cast<float>(segments);
            const float angle = u * 2 * kPi;
            const float s = j == columns - 1 ? 0.0f : std::sin(angle), c = j == columns - 1 ? 1.0f : std::cos(angle);
            mesh->positions.emplace_back(ring.p.x * s, ring.p.y, ring.p.x * c);
            mesh->normals.push_back(glm::normalize(Vec3(ring.n.x * s, ring.n.y, ring.n.x * c)));
            mesh->uvs.emplace_back(u, ring.v);
        }
    }
    for (uint32_t i = 0; i + 1 < rings.size(); ++i) {
        const Ring& lo = rings[i];
        const Ring& hi = rings[i + 1];
        if (lo.p == hi.p) continue;  // a crease: the two rings share their positions
        for (uint32_t j = 0; j < static_cast<uint32_t>(segments); ++j) {
            const uint32_t a = i * columns + j, b = a + 1, d = a + columns, c = d + 1;
            // Turning from +Z toward +X and going up makes (a, b, c) face outward.
            if (lo.p.x > 0) mesh->indices.insert(mesh->indices.end(), {a, b, c});
            if (hi.p.x > 0) mesh->indices.insert(mesh->indices.end(), {a, c, d});
        }
    }
    return mesh;
}

// Normal of the profile edge from a to b: the outside is on the right going from bottom to top.
Vec2 EdgeNormal(const Vec2& a, const Vec2& b) {
    const Vec2 d = b - a;
    return glm::normalize(Vec2(d.y, -d.x));
}

} // namespace

std::shared_ptr<Mesh> Primitives::Box(const Vec3& size) {
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Box";
    const Vec3 h = size * 0.5f;
    const Vec3 faceNormals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& n : faceNormals) {
        // u and v span the face with cross(u, v) = n; v points up on the sides.
        const Vec3 u = std::abs(n.y) > 0.5f ? Vec3(1, 0, 0) : glm::cross(axis::Up, n);
        const Vec3 v = glm::cross(n, u);
        const uint32_t base = static_cast<uint32_t>(mesh->positions.size());
        const Vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const Vec2& k : corners) {
            mesh->positions.push_back((n + u * k.x + v * k.y) * h);
            mesh->normals.push_back(n);
            mesh->uvs.emplace_back((k.x + 1) * 0.5f, (k.y + 1) * 0.5f);
        }
        mesh->indices.insert(mesh->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    return mesh;
}

std::shared_ptr<Mesh> Primitives::RoundedBox(const Vec3& size, float radius, int cornerSegments) {
    const Vec3 h = size * 0.5f;
    radius = std::min(radius, std::min(h.x, std::min(h.y, h.z)));
    if (!(radius > 0)) return Box(size);
    const int seg = std::max(cornerSegments, 1);
    const Vec3 inner = h - Vec3(radius);
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "RoundedBox";
    // Grid lines of one axis: through the rounded band (even angles), then the flat middle.
    auto lines = [&](float innerHalf) {
        std::vector<float> out;
        for (int k = 0; k <= seg; ++k) out.push_back(-innerHalf - radius * std::tan((1.0f - float(k) / seg) * kPi / 4));
        for (int k = 0; k <= seg; ++k) out.push_back(innerHalf + radius * std::tan(float(k) / seg * kPi / 4));
        return out;
    };
    const Vec3 faceNormals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& n : faceNormals) {
        const Vec3 u = std::abs(n.y) > 0.5f ? Vec3(1, 0, 0) : glm::cross(axis::Up, n);
        const Vec3 v = glm::cross(n, u);
        const Vec3 au = glm::abs(u), av = glm::abs(v), an = glm::abs(n);
        const float hu = glm::dot(au, h), hv = glm::dot(av, h), hn = glm::dot(an, h);
        const auto us = lines(glm::dot(au, inner)), vs = lines(glm::dot(av, inner));
        const uint32_t base = static_cast<uint32_t>(mesh->positions.size());
        const uint32_t cols = static_cast<uint32_t>(us.size());
        for (float b : vs) {
            for (float a : us) {
                // A point of the sharp box, pulled onto the rounded surface around the inner box.
                const Vec3 onBox = n * hn + u * a + v * b;
                const Vec3 core = glm::clamp(onBox, -inner, inner);
                const Vec3 normal = glm::normalize(onBox - core);
                mesh->positions.push_back(core + normal * radius);
                mesh->normals.push_back(normal);
                mesh->uvs.emplace_back((a + hu) / (2 * hu), (b + hv) / (2 * hv));
            }
        }
        for (uint32_t r = 0; r + 1 < vs.size(); ++r) {
            for (uint32_t c = 0; c + 1 < cols; ++c) {
                const uint32_t a = base + r * cols + c, b = a + 1, d = a + cols, e = d + 1;
                // The flat middle shrinks to nothing on a side exactly twice the radius.
                if (mesh->positions[a] == mesh->positions[b] || mesh->positions[a] == mesh->positions[d]) continue;
                mesh->indices.insert(mesh->indices.end(), {a, b, e, a, e, d});
            }
        }
    }
    return mesh;
}

std::shared_ptr<Mesh> Primitives::Sphere(float radius, int segments, int rings) {
    rings = std::max(rings, 2);
    std::vector<Ring> profile;
    for (int k = 0; k <= rings; ++k) {
        const float phi = kPi * float(k) / float(rings);
        const Vec2 n(std::sin(phi), -std::cos(phi));
        profile.push_back({n * radius, n, float(k) / float(rings)});
    }
    profile.front().p.x = profile.back().p.x = 0;  // exact poles
    auto mesh = Turn(profile, segments, "Sphere");
    return mesh;
}

std::shared_ptr<Mesh> Primitives::Capsule(float radius, float height, int segments, int rings) {
    rings = std::max(rings, 1);
    height = std::max(height, 2 * radius);
    const float half = height * 0.5f - radius;  // half length of the straight part
    std::vector<Ring> profile;
    auto add = [&](float phi, float centre) {
        const Vec2 n(std::sin(phi), -std::cos(phi));
        Vec2 p = n * radius + Vec2(0, centre);
        if (std::abs(n.x) < 1e-6f) p.x = 0;
        profile.push_back({p, n, height > 0 ? p.y / height + 0.5f : 0.0f});
    };
    for (int k = 0; k <= rings; ++k) add(kPi * 0.5f * float(k) / float(rings), -half);
    for (int k = 0; k <= rings; ++k) add(kPi * 0.5f + kPi * 0.5f * float(k) / float(rings), half);
    return Turn(profile, segments, "Capsule");
}

std::shared_ptr<Mesh> Primitives::Cylinder(float radius, float height, int segments) {
    const float y = height * 0.5f;
    const std::vector<Ring> profile{
        {{0, -y}, {0, -1}, 0},     {{radius, -y}, {0, -1}, 0}, {{radius, -y}, {1, 0}, 0},
        {{radius, y}, {1, 0}, 1}, {{radius, y}, {0, 1}, 1},   {{0, y}, {0, 1}, 1},
    };
    return Turn(profile, segments, "Cylinder");
}

std::shared_ptr<Mesh> Primitives::Cone(float radius, float height, int segments) {
    const float y = height * 0.5f;
    const Vec2 side = glm::normalize(Vec2(height, radius));
    const std::vector<Ring> profile{
        {{0, -y}, {0, -1}, 0}, {{radius, -y}, {0, -1}, 0}, {{radius, -y}, side, 0}, {{0, y}, side, 1}};
    return Turn(profile, segments, "Cone");
}

std::shared_ptr<Mesh> Primitives::Lathe(const std::vector<Vec2>& profile, int segments) {
    std::vector<Ring> rings;
    float total = 0;
    for (size_t i = 1; i < profile.size(); ++i) total += glm::length(profile[i] - profile[i - 1]);
    float run = 0;
    for (size_t i = 0; i < profile.size(); ++i) {
        if (i > 0) run += glm::length(profile[i] - profile[i - 1]);
        // Average the normals of the edges on either side; an edge of no length (a repeated point) has none.
        Vec2 n(0);
        if (i > 0 && profile[i] != profile[i - 1]) n += EdgeNormal(profile[i - 1], profile[i]);
        if (i + 1 < profile.size() && profile[i] != profile[i + 1]) n += EdgeNormal(profile[i], profile[i + 1]);
        n = glm::length(n) > 1e-6f ? glm::normalize(n) : Vec2(1, 0);
        rings.push_back({Vec2(std::max(profile[i].x, 0.0f), profile[i].y), n, total > 0 ? run / total : 0.0f});
    }
    return Turn(rings, segments, "Lathe");
}

} // namespace mp
