// Shape generators beyond the engine's primitives: lofts, tubes, tori, extrusions, surface patches.
#pragma once
#include "engine/render/Mesh.h"

#include <functional>
#include <vector>

namespace mp::meshgen {

constexpr float kPi = 3.14159265358979323846f;

// A grid surface P(u, v), u and v in 0..1, faces outward along cross(dP/du, dP/dv). Rows whose points all
// coincide (poles) get one triangle per cell, so no face is degenerate. UVs are (u * uScale, v * vScale).
Mesh Surface(int columns, int rows, const std::function<Vec3(float u, float v)>& point, float uScale = 1, float vScale = 1);
// The same with UVs from a function of (u, v, point).
Mesh Surface(int columns, int rows, const std::function<Vec3(float u, float v)>& point,
             const std::function<Vec2(float u, float v, const Vec3& p)>& uv);

// A closed body around the Y axis from cross-sections: `section(angle, t)` gives the point at the angle
// (0 at +Z, turning toward +X) on section t (0 = bottom pole, 1 = top pole, both single points).
// UVs: u = angle / 2pi * tilesAround, v = t * tilesUp.
Mesh Loft(int segments, int rings, const std::function<Vec3(float angle, float t)>& section, float tilesAround = 1,
          float tilesUp = 1);

// An ellipsoid of the given half sizes (the engine's sphere, stretched).
Mesh Ellipsoid(const Vec3& radii, int segments = 14, int rings = 9);

// A closed tube through `points` with a radius per point; the ends are rounded with `capRings` rings.
Mesh Tube(const std::vector<Vec3>& points, const std::vector<float>& radii, int segments = 10, int capRings = 2);

// A ring of major radius R (in the XZ plane) and tube radius r.
Mesh Torus(float majorRadius, float minorRadius, int segments = 20, int sides = 8);

// A flat star-shaped outline (given around the origin, counter-clockwise seen from +Z) pushed out to a slab of
// `depth` along Z, centred on z = 0, with bevelled edges of `bevel`.
Mesh Extrude(const std::vector<Vec2>& outline, float depth, float bevel = 0);

// Outlines for Extrude.
std::vector<Vec2> StarOutline(int points, float outer, float inner);
std::vector<Vec2> HeartOutline(float size, int steps = 24);
std::vector<Vec2> CircleOutline(float radius, int steps);

// A thin raised patch lying on an ellipsoid (centre `centre`, half sizes `radii`): the outline, given in the
// tangent plane around the direction `dir` (x along `right`, y along the up of that plane), is projected
// onto the surface, lifted by `lift`, and domed by `dome` in its middle; a skirt and a floor just under the
// surface close it.
Mesh Decal(const Vec3& centre, const Vec3& radii, const Vec3& dir, const Vec3& right, const std::vector<Vec2>& outline,
           float lift, float dome);

} // namespace mp::meshgen
