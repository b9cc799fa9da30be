// Generated meshes: box, rounded box, sphere, capsule, cylinder, cone and lathes, centred on the origin.
#pragma once
#include "engine/render/Mesh.h"

#include <memory>
#include <vector>

namespace mp {

// Every shape has outward normals and front faces, UVs in 0..1, no vertex colours and one submesh.
// Round shapes stand on the Y axis; segment counts below their minimum (3 around, 1 elsewhere) are raised.
class Primitives {
public:
    static std::shared_ptr<Mesh> Box(const Vec3& size = {1, 1, 1});
    // A box whose edges and corners are quarter circles of `radius` (at most half the smallest side).
    static std::shared_ptr<Mesh> RoundedBox(const Vec3& size, float radius, int cornerSegments = 3);
    // rings: divisions from pole to pole.
    static std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int segments = 16, int rings = 8);
    // height: end to end, caps included (raised to 2 * radius); rings: divisions of each half sphere.
    static std::shared_ptr<Mesh> Capsule(float radius = 0.5f, float height = 2, int segments = 16, int rings = 4);
    static std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 2, int segments = 16);
    // Base at -height/2, apex at +height/2.
    static std::shared_ptr<Mesh> Cone(float radius = 0.5f, float height = 1, int segments = 16);
    // Turns a profile of (radius, height) points about the Y axis. The profile runs from bottom to top with
    // the outside on its right, so its normals are (dy, -dr); a point given twice makes a sharp crease.
    static std::shared_ptr<Mesh> Lathe(const std::vector<Vec2>& profile, int segments = 16);
};

} // namespace mp
