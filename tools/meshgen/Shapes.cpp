// Parametric surfaces and the shapes built on them; every shape faces outward (front face = cross(b-a, c-a)).
#include "Shapes.h"

#include <algorithm>
#include <cmath>

namespace mp::meshgen {

// Builds triangle meshes by sampling a point function on a grid or by stacking rings of an
// outline. Loft, Ellipsoid, Tube and Torus supply the points, and the second Surface stitches them
// into triangles. Extrude and Decal index their own vertices instead and expect counter-clockwise
// outlines around the origin, such as the outline functions here return. Normals are recalculated
// last, once positions and indices are complete.
Mesh Surface(int columns, int rows, const std::function<Vec3(float, float)>& point, float uScale, float vScale) {
    return Surface(columns, rows, point, [=](float u, float v, const Vec3&) { return Vec2(u * uScale, v * vScale); });
}

// Lays out (columns + 1) * (rows + 1) vertices row by row, so a closed shape stores its seam
// twice: the positions meet while u is 0 on one copy and 1 on the other.
Mesh Surface(int columns, int rows, const std::function<Vec3(float, float)>& point,
             const std::function<Vec2(float, float, const Vec3&)>& uv) {
    Mesh mesh;
    columns = std::max(columns, 1);
    rows = std::max(rows, 1);
    const uint32_t stride = static_cast<uint32_t>(columns) + 1;
    for (int i = 0; i <= rows; ++i) {
        for (int j = 0; j <= columns; ++j) {
            const float u = float(j) / float(columns), v = float(i) / float(rows);
            mesh.positions.push_back(point(u, v));
            mesh.uvs.push_back(uv(u, v, mesh.positions.back()));
        }
    }
    auto same = [&](uint32_t a, uint32_t b) { return glm::length(mesh.positions[a] - mesh.positions[b]) < 1e-7f; };
    for (uint32_t i = 0; i < static_cast<uint32_t>(rows); ++i) {
        for (uint32_t j = 0; j < static_cast<uint32_t>(columns); ++j) {
            // Corners a, b lie on one row and d, c on the next. With 2 columns the stride is 3, so
            // the cell at i = 1, j = 0 uses a = 3, b = 4, d = 6, c = 7. Where a and b meet in a
            // pole, only a, c, d is kept.
            const uint32_t a = i * stride + j, b = a + 1, d = a + stride, c = d + 1;
            if (!same(a, b)) mesh.indices.insert(mesh.indices.end(), {a, b, c});
            if (!same(c, d)) mesh.indices.insert(mesh.indices.end(), {a, c, d});
        }
    }
    mesh.RecalculateNormals();
    return mesh;
}

Mesh Loft(int segments, int rings, const std::function<Vec3(float, float)>& section, float tilesAround, float tilesUp) {
    return Surface(
        segments, rings, [&](float u, float v) { return section(u * 2 * kPi, v); }, tilesAround, tilesUp);
}

Mesh Ellipsoid(const Vec3& radii, int segments, int rings) {
    return Loft(segments, rings, [&](float a, float t) {
        const float phi = t * kPi;
        // Poles are returned exactly because sin(kPi) in float is not quite zero; with large radii
        // the remainder could defeat Surface's test for coinciding points.
        if (t <= 0) return Vec3(0, -radii.y, 0);
        if (t >= 1) return Vec3(0, radii.y, 0);
        return Vec3(radii.x * std::sin(phi) * std::sin(a), -radii.y * std::cos(phi), radii.z * std::sin(phi) * std::cos(a));
    });
}

// Puts a ring at each point and capRings shrinking rings beyond each end. Needs at least two
// points, a radius for each, and no zero-length step between a point's neighbours, which would
// leave its tangent without a direction.
Mesh Tube(const std::vector<Vec3>& points, const std::vector<float>& radii, int segments, int capRings) {
    struct RingSpec {
        Vec3 centre;
        float radius;
        Vec3 n, b;
    };
    const size_t count = points.size();
    std::vector<Vec3> tangents(count);
    for (size_t i = 0; i < count; ++i) {
        const Vec3 prev = points[i > 0 ? i - 1 : i], next = points[i + 1 < count ? i + 1 : i];
        tangents[i] = glm::normalize(next - prev);
    }
    // Parallel transport keeps the rings from twisting along the path.
    std::vector<Vec3> normals(count);
    const Vec3 t0 = tangents[0];
    // The seed must not run along the first tangent, or the projection below would leave nothing
    // to normalise; steep paths start from X.
    Vec3 seed = std::abs(t0.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
    normals[0] = glm::normalize(seed - t0 * glm::dot(seed, t0));
    for (size_t i = 1; i < count; ++i) {
        // Removes the part of the previous normal along the new tangent. If a sharp turn leaves
        // almost nothing, the old normal is kept.
        Vec3 n = normals[i - 1] - tangents[i] * glm::dot(normals[i - 1], tangents[i]);
        normals[i] = glm::length(n) > 1e-6f ? glm::normalize(n) : normals[i - 1];
    }
    std::vector<RingSpec> rings;
    capRings = std::max(capRings, 1);
    for (int k = 0; k < capRings; ++k) {
        // beta starts at 90 degrees on the tip and stops short of 0, because the loop over the
        // points adds that ring. With capRings = 2 it is 90, then 45, where the radius is about
        // 0.71 of the end's.
        const float beta = 0.5f * kPi * (1.0f - float(k) / float(capRings));
        rings.push_back({points[0] - t0 * radii[0] * std::sin(beta), radii[0] * std::cos(beta), normals[0],
                         glm::cross(t0, normals[0])});
    }
    for (size_t i = 0; i < count; ++i)
        rings.push_back({points[i], radii[i], normals[i], glm::cross(tangents[i], normals[i])});
    const Vec3 te = tangents[count - 1];
    for (int k = capRings - 1; k >= 0; --k) {
        const float beta = 0.5f * kPi * (1.0f - float(k) / float(capRings));
        rings.push_back({points[count - 1] + te * radii[count - 1] * std::sin(beta), radii[count - 1] * std::cos(beta),
                         normals[count - 1], glm::cross(te, normals[count - 1])});
    }
    const int rowCount = static_cast<int>(rings.size()) - 1;
    return Surface(segments, rowCount, [&](float u, float v) {
        // v is row / rowCount, so rounding recovers the row despite float error; 3 points with 2
        // cap rings give 7 rings and a rowCount of 6.
        const RingSpec& r = rings[static_cast<size_t>(std::lround(v * float(rowCount)))];
        // The tip's cosine is only nearly zero. Returning the centre makes its points identical,
        // so Surface drops the collapsed triangles.
        if (r.radius < 1e-7f) return r.centre;
        const float a = u * 2 * kPi;
        return r.centre + r.radius * (std::cos(a) * r.n + std::sin(a) * r.b);
    });
}

Mesh Torus(float majorRadius, float minorRadius, int segments, int sides) {
    return Surface(segments, sides, [&](float u, float v) {
        const float a = u * 2 * kPi, b = v * 2 * kPi;
        const Vec3 d(std::sin(a), 0, std::cos(a));
        return d * (majorRadius + minorRadius * std::cos(b)) + Vec3(0, minorRadius * std::sin(b), 0);
    });
}

// Joins outline rings along Z, then fans a cap from the axis at each end, so the origin must see
// the whole outline. Depth must be above zero because v divides by it.
Mesh Extrude(const std::vector<Vec2>& outline, float depth, float bevel) {
    const float half = depth * 0.5f;
    // The limit keeps the four rows in order: depth 0.2 with bevel 0.5 gives 0.09, placing them at
    // z = -0.1, -0.01, 0.01 and 0.1.
    bevel = std::clamp(bevel, 0.0f, half * 0.9f);
    const size_t n = outline.size();
    auto inset = [&](const Vec2& p) {
        const float len = glm::length(p);
        return len > 1e-6f ? p * std::max(0.0f, (len - bevel) / len) : p;
    };
    // Rows from the back to the front, each a ring of the outline.
    std::vector<std::pair<float, bool>> rows;  // z, inset
    if (bevel > 0) rows = {{-half, true}, {-half + bevel, false}, {half - bevel, false}, {half, true}};
    else rows = {{-half, false}, {half, false}};
    Mesh mesh;
    const uint32_t stride = static_cast<uint32_t>(n) + 1;
    for (const auto& [z, in] : rows) {
        for (size_t j = 0; j <= n; ++j) {
            const Vec2 p = in ? inset(outline[j % n]) : outline[j % n];
            mesh.positions.emplace_back(p.x, p.y, z);
            mesh.uvs.emplace_back(float(j) / float(n), (z + half) / depth);
        }
    }
    for (uint32_t r = 0; r + 1 < rows.size(); ++r)
        for (uint32_t j = 0; j < static_cast<uint32_t>(n); ++j) {
            const uint32_t a = r * stride + j, b = a + 1, d = a + stride, c = d + 1;
            mesh.indices.insert(mesh.indices.end(), {a, b, c, a, c, d});
        }
    auto cap = [&](uint32_t row, float z, bool front) {
        const uint32_t centre = static_cast<uint32_t>(mesh.positions.size());
        mesh.positions.emplace_back(0, 0, z);
        mesh.uvs.emplace_back(0.5f, 0.5f);
        for (uint32_t j = 0; j < static_cast<uint32_t>(n); ++j) {
            const uint32_t a = row * stride + j, b = a + 1;
            if (front) mesh.indices.insert(mesh.indices.end(), {centre, a, b});
            else mesh.indices.insert(mesh.indices.end(), {centre, b, a});
        }
    };
    cap(static_cast<uint32_t>(rows.size()) - 1, half, true);
    cap(0, -half, false);
    mesh.RecalculateNormals();
    return mesh;
}

std::vector<Vec2> StarOutline(int points, float outer, float inner) {
    std::vector<Vec2> out;
    for (int k = 0; k < points * 2; ++k) {
        // Starts at the top with a tip on each even k; 5 points give 10 corners, 36 degrees apart.
        const float a = 0.5f * kPi + kPi * float(k) / float(points);
        const float r = k % 2 == 0 ? outer : inner;
        out.emplace_back(r * std::cos(a), r * std::sin(a));
    }
    return out;
}

std::vector<Vec2> HeartOutline(float size, int steps) {
    std::vector<Vec2> out;
    for (int k = 0; k < steps; ++k) {
        // The classic heart curve runs clockwise; walk it backwards for a counter-clockwise outline.
        const float t = -2 * kPi * float(k) / float(steps);
        const float x = 16 * std::pow(std::sin(t), 3.0f);
        const float y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
        // x spans -16 to 16, so size is the full width. The shift by 2 roughly centres the height
        // and leaves the notch at 7/32 of size above the origin, keeping the origin inside for
        // Extrude's caps.
        out.emplace_back(x * size / 32, (y + 2) * size / 32);
    }
    return out;
}

std::vector<Vec2> CircleOutline(float radius, int steps) {
    std::vector<Vec2> out;
    for (int k = 0; k < steps; ++k) {
        const float a = 2 * kPi * float(k) / float(steps);
        out.emplace_back(radius * std::cos(a), radius * std::sin(a));
    }
    return out;
}

// Vertices are stored as the middle, a half-size ring, the rim, the skirt and the floor's centre:
// with 24 outline points the rings start at 1, 25 and 49, and the floor is 73. The right vector
// need not be perpendicular to the direction, but must not be parallel to it.
Mesh Decal(const Vec3& centre, const Vec3& radii, const Vec3& dirIn, const Vec3& rightIn, const std::vector<Vec2>& outline,
           float lift, float dome) {
    const Vec3 dir = glm::normalize(dirIn);
    const Vec3 right = glm::normalize(rightIn - dir * glm::dot(rightIn, dir));
    const Vec3 up = glm::cross(dir, right);
    // The surface point of the ellipsoid in a direction, and its normal there.
    auto onSurface = [&](const Vec3& w) {
        // Dividing by q's length lands on the ellipsoid: with radii (2, 1, 1), w = (1, 0, 0) has
        // length 0.5 in q and ends 2 from the centre.
        const Vec3 q = w / radii;
        return centre + w / glm::length(q);
    };
    auto normalAt = [&](const Vec3& p) { return glm::normalize((p - centre) / (radii * radii)); };
    const float scale = glm::length(onSurface(dir) - centre);
    float reach = 0;
    for (const Vec2& q : outline) reach = std::max(reach, glm::length(q));
    auto place = [&](const Vec2& q, float height) {
        // Dividing by scale turns outline units into a slope, so sizes hold near the middle: on a
        // sphere of radius 0.5, an offset of 0.1 lands about 0.098 aside.
        const Vec3 s = onSurface(dir + (q.x * right + q.y * up) / scale);
        return s + normalAt(s) * height;
    };
    // Falls from lift + dome in the middle to lift at the outline's farthest point. Rim points
    // nearer the middle stay higher: at half the reach, lift + 0.75 * dome.
    auto heightAt = [&](float rho) { return lift + dome * (1 - rho * rho); };
    // Rings from the middle out, then a skirt that goes a little into the surface, so the patch has a side.
    const std::vector<float> levels{0.5f, 1.0f};
    const uint32_t n = static_cast<uint32_t>(outline.size());
    Mesh mesh;
    mesh.positions.push_back(place(Vec2(0), heightAt(0)));
    mesh.uvs.emplace_back(0.5f, 0.5f);
    for (float level : levels)
        for (const Vec2& q : outline) {
            mesh.positions.push_back(place(q * level, heightAt(reach > 0 ? glm::length(q * level) / reach : 0)));
            mesh.uvs.push_back(q * level / (2 * reach) + Vec2(0.5f));
        }
    for (const Vec2& q : outline) {
        mesh.positions.push_back(place(q, -0.004f));
        mesh.uvs.push_back(q / (2 * reach) + Vec2(0.5f));
    }
    auto ring = [n](uint32_t level, uint32_t j) { return 1 + level * n + (j % n); };
    for (uint32_t j = 0; j < n; ++j) mesh.indices.insert(mesh.indices.end(), {0, ring(0, j), ring(0, j + 1)});
    auto strip = [&](uint32_t inner, uint32_t outer) {
        for (uint32_t j = 0; j < n; ++j) {
            const uint32_t a = ring(inner, j), b = ring(outer, j), c = ring(outer, j + 1), d = ring(inner, j + 1);
            mesh.indices.insert(mesh.indices.end(), {a, b, c, a, c, d});
        }
    };
    strip(0, 1);
    strip(1, 2);  // the skirt: from the rim down into the surface
    // A floor under the skirt closes the patch into a thin solid.
    const uint32_t floor = static_cast<uint32_t>(mesh.positions.size());
    mesh.positions.push_back(place(Vec2(0), -0.004f));
    mesh.uvs.emplace_back(0.5f, 0.5f);
    for (uint32_t j = 0; j < n; ++j) mesh.indices.insert(mesh.indices.end(), {floor, ring(2, j + 1), ring(2, j)});
    mesh.RecalculateNormals();
    return mesh;
}

} // namespace mp::meshgen
