// View volume tests and bounds under a matrix.
#include "platform/sdl/RenderTypes.h"

namespace mp {

Frustum Frustum::FromMatrix(const Mat4& m) {
    // Rows of the matrix: a clip-space point is inside when -w <= x, y, z <= w.
    const Vec4 r0{m[0][0], m[1][0], m[2][0], m[3][0]};
    const Vec4 r1{m[0][1], m[1][1], m[2][1], m[3][1]};
    const Vec4 r2{m[0][2], m[1][2], m[2][2], m[3][2]};
    const Vec4 r3{m[0][3], m[1][3], m[2][3], m[3][3]};
    Frustum f;
    f.planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    return f;
}

bool Frustum::Intersects(const Bounds& b) const {
    for (const Vec4& p : planes) {
        // The box corner farthest along the plane's normal.
        const Vec3 corner{p.x >= 0 ? b.max.x : b.min.x, p.y >= 0 ? b.max.y : b.min.y, p.z >= 0 ? b.max.z : b.min.z};
        if (p.x * corner.x + p.y * corner.y + p.z * corner.z + p.w < 0) return false;
    }
    return true;
}

Bounds TransformBounds(const Bounds& local, const Mat4& model) {
    const Vec3 center = Vec3(model * Vec4(local.Center(), 1));
    const Vec3 half = local.Size() * 0.5f;
    Vec3 extent{0};
    for (int c = 0; c < 3; ++c) extent += glm::abs(Vec3(model[c])) * half[c];
    return {center - extent, center + extent};
}

} // namespace mp
