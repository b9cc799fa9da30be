// Far forms of meshes: what vertex clustering keeps (shape, hard edges, colours, parts, winding), which
// forms a mesh gets, and which form a pixel size picks.
#include "engine/render/MeshLod.h"
#include "engine/render/Primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <tuple>

namespace mp {
namespace {

size_t Triangles(const Mesh& m) { return m.indices.size() / 3; }

// Two meshes as one, the second with its own colour (as the generators paint food).
Mesh Joined(const Mesh& a, Color ca, const Mesh& b, Color cb, const Vec3& offset) {
    Mesh m;
    for (const auto& [part, colour, move] : {std::tuple{&a, ca, Vec3(0)}, std::tuple{&b, cb, offset}}) {
        const auto base = static_cast<uint32_t>(m.positions.size());
        for (size_t i = 0; i < part->positions.size(); ++i) {
            m.positions.push_back(part->positions[i] + move);
            m.normals.push_back(part->normals[i]);
            m.colors.push_back(colour);
        }
        for (uint32_t i : part->indices) m.indices.push_back(base + i);
    }
    return m;
}

struct ShapeCase {
    const char* name;
    std::function<std::shared_ptr<Mesh>()> make;
};
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class FineCells : public ::testing::TestWithParam<ShapeCase> {};

// Cells far smaller than the spacing of the vertices merge only vertices that share a place and a facing.
TEST_P(FineCells, KeepEveryTriangleWhereItWas) {
    const std::shared_ptr<Mesh> mesh = GetParam().make();
    const Mesh out = ClusteredMesh(*mesh, 1e-4f);
    ASSERT_EQ(Triangles(out), Triangles(*mesh));
    for (size_t t = 0; t < Triangles(out); ++t)
        for (int j = 0; j < 3; ++j)
            EXPECT_LT(glm::distance(out.positions[out.indices[t * 3 + j]], mesh->positions[mesh->indices[t * 3 + j]]), 2e-4f);
}

INSTANTIATE_TEST_SUITE_P(Shapes, FineCells,
                         ::testing::Values(ShapeCase{"box", [] { return Primitives::Box(); }},
                                           ShapeCase{"sphere", [] { return Primitives::Sphere(0.5f, 16, 8); }},
                                           ShapeCase{"cylinder", [] { return Primitives::Cylinder(0.3f, 1, 12); }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MeshLod, CoarseCellsCutTrianglesAndStayWithinACellOfTheSurface) {
    const auto sphere = Primitives::Sphere(0.5f, 48, 24);
    const float cell = 0.1f;
    const Mesh out = ClusteredMesh(*sphere, cell);
    EXPECT_LT(Triangles(out), Triangles(*sphere) / 2);
    EXPECT_GT(Triangles(out), 100u);  // still a round shape, not gone
    for (const Vec3& p : out.positions) EXPECT_NEAR(glm::length(p), 0.5f, cell * std::sqrt(3.0f)) << p.x << " " << p.y << " " << p.z;
    const Bounds a = sphere->ComputeBounds(), b = out.ComputeBounds();
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(a.min[i], b.min[i], cell);
        EXPECT_NEAR(a.max[i], b.max[i], cell);
    }
    // Every kept triangle still faces the way its corners' normals say (the winding is kept).
    for (size_t t = 0; t < Triangles(out); ++t) {
        const Vec3 p0 = out.positions[out.indices[t * 3]], p1 = out.positions[out.indices[t * 3 + 1]], p2 = out.positions[out.indices[t * 3 + 2]];
        const Vec3 n = out.normals[out.indices[t * 3]] + out.normals[out.indices[t * 3 + 1]] + out.normals[out.indices[t * 3 + 2]];
        EXPECT_GT(glm::dot(glm::cross(p1 - p0, p2 - p0), n), 0) << "triangle " << t;
    }
}

// A box bigger than a few cells: its corners merge in place, but each face keeps its own normal, so no
// face is shaded as if it were rounded.
TEST(MeshLod, HardEdgesKeepEachFacesNormal) {
    const auto box = Primitives::Box({1, 1, 1});
    const Mesh out = ClusteredMesh(*box, 0.4f);
    ASSERT_EQ(Triangles(out), Triangles(*box));
    for (const Vec3& n : out.normals) {
        const Vec3 a = glm::abs(n);
        EXPECT_NEAR(std::max({a.x, a.y, a.z}), 1.0f, 1e-5f);
        EXPECT_NEAR(a.x + a.y + a.z, 1.0f, 1e-5f);
    }
}

TEST(MeshLod, ColoursStayApartAndNoneIsMadeUp) {
    const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    const Mesh mesh = Joined(*Primitives::Sphere(0.5f, 24, 12), red, *Primitives::Sphere(0.5f, 24, 12), blue, {0.6f, 0, 0});
    const Mesh out = ClusteredMesh(mesh, 0.15f);
    std::set<std::tuple<float, float, float>> colours;
    for (const Color& c : out.colors) colours.emplace(c.r, c.g, c.b);
    EXPECT_EQ(colours, (std::set<std::tuple<float, float, float>>{{1, 0, 0}, {0, 0, 1}}));
    // Where the two overlap, each triangle is of one colour: merged cells do not smear one part into the other.
    for (size_t t = 0; t < Triangles(out); ++t) {
        const Color c0 = out.colors[out.indices[t * 3]];
        for (int j = 1; j < 3; ++j) EXPECT_EQ(out.colors[out.indices[t * 3 + j]].b, c0.b) << "triangle " << t;
    }
}

TEST(MeshLod, PartsSmallerThanACellVanish) {
    const float cell = 0.25f;
    // A bead well inside one cell, beside a big ball.
    const Mesh mesh = Joined(*Primitives::Sphere(0.5f, 24, 12), {1, 1, 1, 1}, *Primitives::Sphere(0.03f, 12, 6), {0, 1, 0, 1}, {1.125f, 0.125f, 0.125f});
    const Mesh out = ClusteredMesh(mesh, cell);
    for (const Color& c : out.colors) EXPECT_EQ(c.g, 1.0f) << "a vertex of the bead is left";
    for (const Color& c : out.colors) EXPECT_EQ(c.r, 1.0f);
    EXPECT_GT(Triangles(out), 0u);
}

TEST(MeshLod, EachSubmeshKeepsItsOwnTriangles) {
    Mesh mesh = Joined(*Primitives::Sphere(0.5f, 24, 12), {1, 0, 0, 1}, *Primitives::Sphere(0.5f, 24, 12), {0, 0, 1, 1}, {2, 0, 0});
    const auto half = static_cast<uint32_t>(mesh.indices.size() / 2);
    mesh.submeshes = {{0, half}, {half, half}};
    const Mesh out = ClusteredMesh(mesh, 0.2f);
    ASSERT_EQ(out.submeshes.size(), 2u);
    EXPECT_EQ(out.submeshes[0].indexStart, 0u);
    EXPECT_EQ(out.submeshes[1].indexStart, out.submeshes[0].indexCount);
    EXPECT_EQ(out.submeshes[1].indexStart + out.submeshes[1].indexCount, out.indices.size());
    for (size_t s = 0; s < 2; ++s) {
        const SubMesh part = out.submeshes[s];
        EXPECT_GT(part.indexCount, 0u);
        for (uint32_t k = part.indexStart; k < part.indexStart + part.indexCount; ++k)
            EXPECT_EQ(out.colors[out.indices[k]].r, s == 0 ? 1.0f : 0.0f) << "part " << s;
    }
}

TEST(MeshLod, BrokenInputGivesNoTriangles) {
    Mesh bad = *Primitives::Box();
    bad.indices.push_back(static_cast<uint32_t>(bad.positions.size()));  // a corner past the vertices
    bad.indices.push_back(0);
    bad.indices.push_back(1);
    const Mesh out = ClusteredMesh(bad, 1e-4f);
    EXPECT_EQ(Triangles(out), Triangles(*Primitives::Box()));
    EXPECT_EQ(Triangles(ClusteredMesh(*Primitives::Box(), 0)), 0u);
    EXPECT_EQ(Triangles(ClusteredMesh(Mesh{}, 0.1f)), 0u);
}

TEST(MeshLod, LevelsGetCoarserAndEachCutsAQuarterAtLeast) {
    const auto sphere = Primitives::Sphere(0.5f, 64, 32);
    const std::vector<MeshLevel> levels = BuildMeshLevels(*sphere);
    ASSERT_FALSE(levels.empty());
    size_t before = Triangles(*sphere);
    float cell = 0;
    for (const MeshLevel& level : levels) {
        EXPECT_GT(level.cell, cell);
        const float share = level.cell / 1.0f;  // of the longest side, 1
        EXPECT_TRUE(share == kFinestFormShare || share == 2 * kFinestFormShare || share == 4 * kFinestFormShare || share == 8 * kFinestFormShare)
            << share;
        EXPECT_LE(Triangles(level.mesh) * 4, before * 3);
        EXPECT_GT(Triangles(level.mesh), 0u);
        cell = level.cell;
        before = Triangles(level.mesh);
    }
    // Its vertices lie 1/20 apart: a grid of 1/64 gains little, one of 1/8 much.
    EXPECT_GT(levels.front().cell, kFinestFormShare);
    EXPECT_LT(Triangles(levels.back().mesh) * 5, Triangles(*sphere));
    // A mesh of a few triangles is drawn as it is everywhere.
    EXPECT_TRUE(BuildMeshLevels(*Primitives::Box()).empty());
}

TEST(MeshLod, TheCoarsestFormWhoseCellFitsInAPixelIsPicked) {
    const std::vector<float> cells{0.01f, 0.02f, 0.04f};
    struct Case {
        float scale, pixel;
        int level;
    };
    for (const Case& c : {Case{1, 0.005f, 0}, Case{1, 0.01f, 1}, Case{1, 0.03f, 2}, Case{1, 0.04f, 3}, Case{1, 5.0f, 3},
                          Case{2, 0.03f, 1}, Case{0.5f, 0.01f, 2}, Case{1, 0, 0}})
        EXPECT_EQ(PickMeshLevel(cells, c.scale, c.pixel), c.level) << "scale " << c.scale << " pixel " << c.pixel;
    EXPECT_EQ(PickMeshLevel({}, 1, 10), 0);
}

} // namespace
} // namespace mp
