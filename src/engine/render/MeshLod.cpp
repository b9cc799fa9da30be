// Vertex clustering on a grid, and picking a far form by the size of a pixel.
#include "engine/render/MeshLod.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <unordered_map>

namespace mp {
namespace {
// Vertices of one cell whose normals are further apart than this stay apart: a hard edge, not a curve.
constexpr float kHardEdgeCos = 0.5f;  // 60 degrees

// Each channel is clamped to 0..1 and rounded to 8 bits, so 0.5 becomes 128. Colours that round to
// the same bytes count as equal when clustering.
uint32_t PackColor(const Color& c) {
    auto u = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return u(c.r) | u(c.g) << 8 | u(c.b) << 16 | u(c.a) << 24;
}

struct CellKey {
    int x, y, z;
    bool operator==(const CellKey&) const = default;
};
struct CellHash {
    // Unequal keys may share a hash; operator== still separates them, so a collision costs time
    // but never merges cells.
    size_t operator()(const CellKey& k) const {
        return (static_cast<size_t>(static_cast<uint32_t>(k.x)) * 73856093u) ^ (static_cast<size_t>(static_cast<uint32_t>(k.y)) * 19349663u) ^
               (static_cast<size_t>(static_cast<uint32_t>(k.z)) * 83492791u);
    }
};
struct TriangleHash {
    // Depends on the order of the corners, so callers must first rotate a triangle to a fixed
    // starting corner.
    size_t operator()(const std::array<uint32_t, 3>& t) const {
        return (static_cast<size_t>(t[0]) * 73856093u) ^ (static_cast<size_t>(t[1]) * 19349663u) ^ (static_cast<size_t>(t[2]) * 83492791u);
    }
};
} // namespace

// Works in three passes: sum positions per cell, split each cell into clusters by colour and
// normal, then emit triangles over the clusters. The mean position needs the whole first pass,
// which is why the first two can't be joined.
Mesh ClusteredMesh(const Mesh& mesh, float cell) {
    Mesh out;
    out.path = mesh.path;
    out.name = mesh.name;
    const size_t n = mesh.positions.size();
    // Written as a negation so that a NaN cell size is refused along with zero and negative ones;
    // the result then carries only path and name.
    if (n == 0 || !(cell > 0)) return out;
    // An attribute array counts only when it has one entry per vertex; otherwise it is treated as
    // absent and never indexed.
    const bool hasNormals = mesh.normals.size() == n, hasColors = mesh.colors.size() == n, hasUvs = mesh.uvs.size() == n;
    const Bounds bounds = mesh.ComputeBounds();

    // Cells, and each cell's mean position.
    std::unordered_map<CellKey, uint32_t, CellHash> cellIndex;
    std::vector<uint32_t> cellOf(n);
    std::vector<Vec3> cellSum;
    std::vector<int> cellCount;
    for (size_t i = 0; i < n; ++i) {
        // Measured from the lowest corner, so the grid moves with the mesh. With min.x = -1 and a
        // cell of 0.5, x = 0.3 gives 1.3 / 0.5 = 2.6, cell 2.
        const Vec3 g = glm::floor((mesh.positions[i] - bounds.min) / cell);
        const CellKey key{static_cast<int>(g.x), static_cast<int>(g.y), static_cast<int>(g.z)};
        auto [it, added] = cellIndex.try_emplace(key, static_cast<uint32_t>(cellSum.size()));
        if (added) {
            cellSum.emplace_back(0);
            cellCount.push_back(0);
        }
        cellOf[i] = it->second;
        cellSum[it->second] += mesh.positions[i];
        ++cellCount[it->second];
    }

    // Clusters: vertices of one cell of the same colour whose normals are close to the first one's.
    std::vector<std::vector<uint32_t>> cellClusters(cellSum.size());
    std::vector<uint32_t> clusterOf(n);
    std::vector<uint32_t> clusterCell, clusterColor;
    std::vector<Vec3> clusterSeed, normalSum;
    std::vector<uint32_t> nearest;  // the member nearest its cell's mean, whose colour and uv the cluster takes
    std::vector<float> nearestDistance;
    for (size_t i = 0; i < n; ++i) {
        const Vec3 normal = hasNormals ? mesh.normals[i] : Vec3(0, 1, 0);
        const uint32_t color = hasColors ? PackColor(mesh.colors[i]) : 0u;
        const uint32_t cellId = cellOf[i];
        // ~0u means no cluster fits yet. The first match wins, and normals are compared with the
        // cluster's first member rather than a running mean, so a cluster can't drift round a
        // curve, but the outcome depends on vertex order.
        uint32_t c = ~0u;
        for (uint32_t k : cellClusters[cellId])
            if (clusterColor[k] == color && glm::dot(clusterSeed[k], normal) >= kHardEdgeCos) {
                c = k;
                break;
            }
        const Vec3 mean = cellSum[cellId] / static_cast<float>(cellCount[cellId]);
        const float d = glm::distance(mesh.positions[i], mean);
        if (c == ~0u) {
            c = static_cast<uint32_t>(clusterCell.size());
            cellClusters[cellId].push_back(c);
            clusterCell.push_back(cellId);
            clusterColor.push_back(color);
            clusterSeed.push_back(normal);
            normalSum.emplace_back(0);
            nearest.push_back(static_cast<uint32_t>(i));
            nearestDistance.push_back(d);
        } else if (d < nearestDistance[c]) {
            nearest[c] = static_cast<uint32_t>(i);
            nearestDistance[c] = d;
        }
        clusterOf[i] = c;
        normalSum[c] += normal;
    }

    // Triangles over the clusters; only clusters some kept triangle uses become vertices.
    std::vector<uint32_t> vertexOf(clusterCell.size(), ~0u);
    // Creates the output vertex on first use and returns its index after that. The position comes
    // from the cell, not the cluster, so clusters split by a hard edge or colour still coincide
    // and leave no gap.
    auto vertex = [&](uint32_t c) {
        if (vertexOf[c] == ~0u) {
            vertexOf[c] = static_cast<uint32_t>(out.positions.size());
            out.positions.push_back(cellSum[clusterCell[c]] / static_cast<float>(cellCount[clusterCell[c]]));
            const float len = glm::length(normalSum[c]);
            // A sum too short to normalize falls back to the nearest member's normal, avoiding a
            // division by zero.
            out.normals.push_back(len > 1e-12f ? normalSum[c] / len : (hasNormals ? mesh.normals[nearest[c]] : Vec3(0, 1, 0)));
            if (hasColors) out.colors.push_back(mesh.colors[nearest[c]]);
            if (hasUvs) out.uvs.push_back(mesh.uvs[nearest[c]]);
        }
        return vertexOf[c];
    };
    const size_t parts = mesh.SubMeshCount();
    for (size_t s = 0; s < parts; ++s) {
        const SubMesh part = mesh.GetSubMesh(s);
        SubMesh kept{static_cast<uint32_t>(out.indices.size()), 0};
        // Kept per submesh, so a triangle present under two materials is still drawn with both.
        std::unordered_map<std::array<uint32_t, 3>, bool, TriangleHash> seen;
        const uint32_t end = std::min<uint32_t>(part.indexStart + part.indexCount, static_cast<uint32_t>(mesh.indices.size()));
        for (uint32_t k = part.indexStart; k + 3 <= end; k += 3) {
            std::array<uint32_t, 3> c{};
            bool valid = true;
            for (int j = 0; j < 3; ++j) {
                const uint32_t v = mesh.indices[k + j];
                if (v >= n) valid = false;
                else c[j] = clusterOf[v];
            }
            if (!valid) continue;
            // Compares cells rather than clusters: two clusters of one cell share a position, so a
            // triangle using both has no area.
            const uint32_t a = clusterCell[c[0]], b = clusterCell[c[1]], d = clusterCell[c[2]];
            if (a == b || b == d || a == d) continue;  // folded to a line or a point
            // The same triangle met again (from any corner, same winding) is drawn once.
            const int first = c[0] < c[1] ? (c[0] < c[2] ? 0 : 2) : (c[1] < c[2] ? 1 : 2);
            // Rotated to start at the smallest cluster: (7, 2, 5) becomes (2, 5, 7). The reverse
            // (7, 5, 2) becomes (2, 7, 5), so a back-to-back face is kept.
            const std::array<uint32_t, 3> canonical{c[first], c[(first + 1) % 3], c[(first + 2) % 3]};
            if (!seen.emplace(canonical, true).second) continue;
            for (int j = 0; j < 3; ++j) out.indices.push_back(vertex(c[j]));
            kept.indexCount += 3;
        }
        // Pushed even when no triangle was kept, so submesh i still goes with material i.
        out.submeshes.push_back(kept);
    }
    return out;
}

std::vector<MeshLevel> BuildMeshLevels(const Mesh& mesh) {
    std::vector<MeshLevel> levels;
    if (mesh.indices.size() / 3 < kMinLevelTriangles) return levels;
    const Vec3 size = mesh.ComputeBounds().Size();
    const float longest = std::max({size.x, size.y, size.z});
    if (!(longest > 0)) return levels;
    size_t triangles = mesh.indices.size() / 3;
    for (float share : {kFinestFormShare, 2 * kFinestFormShare, 4 * kFinestFormShare, 8 * kFinestFormShare}) {
        // Every form is built from the full mesh, not from the finer form, so merging errors don't
        // add up.
        MeshLevel level{longest * share, ClusteredMesh(mesh, longest * share)};
        const size_t count = level.mesh.indices.size() / 3;
        // After 1000 triangles, 750 are kept and 751 are not. A skipped form leaves the count
        // alone, so the next is measured against the last one kept.
        if (count * 4 > triangles * 3) continue;  // too little gained over the finer form
        triangles = count;
        levels.push_back(std::move(level));
    }
    return levels;
}

// Takes the last cell that fits, so cells must be in ascending order, as BuildMeshLevels gives
// them. Cells 0.1, 0.2, 0.4 at scale 2 become 0.2, 0.4, 0.8; a pixel of 0.5 picks 2.
int PickMeshLevel(const std::vector<float>& cells, float scale, float pixel) {
    int pick = 0;
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i] * scale <= pixel) pick = static_cast<int>(i) + 1;
    return pick;
}

} // namespace mp
