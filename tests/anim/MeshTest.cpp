// Meshes: generated shapes (closed, outward, sized as asked), the mesh file format and its errors.
#include "TestWorld.h"

#include "engine/render/Mesh.h"
#include "engine/render/Primitives.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <functional>

namespace mp {
namespace {

using Json = nlohmann::json;
constexpr float kPi = 3.14159265358979f;

// Volume enclosed by the triangles (divergence theorem): right only for a closed, outward-wound surface.
double SignedVolume(const Mesh& m) {
    // Each triangle forms a tetrahedron with the origin, of volume dot(a, cross(b, c)) / 6,
    // negative when the face looks toward the origin, so the parts outside the solid cancel out.
    // For (1,0,0), (0,1,0), (0,0,1) it is 1/6.
    double v = 0;
    // Written as i + 2 < size because size() - 2 would wrap round to a huge number for an empty
    // mesh.
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const Vec3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]], c = m.positions[m.indices[i + 2]];
        v += glm::dot(a, glm::cross(b, c)) / 6.0;
    }
    return v;
}

struct ShapeCase {
    // Becomes the test's name suffix, so it must be unique in the list and hold only letters,
    // digits or underscores.
    const char* name;
    std::function<std::shared_ptr<Mesh>()> make;
    Vec3 size;      // bounding box
    double volume;  // of the ideal solid
    double tolerance;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }

class PrimitiveTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(PrimitiveTest, IsAClosedOutwardSurfaceOfTheAskedSize) {
    const ShapeCase& c = GetParam();
    const auto mesh = c.make();
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->Validate(), "");
    ASSERT_EQ(mesh->normals.size(), mesh->positions.size());
    ASSERT_EQ(mesh->uvs.size(), mesh->positions.size());
    EXPECT_EQ(mesh->SubMeshCount(), 1u);

    const Bounds b = mesh->ComputeBounds();
    for (int axisIndex = 0; axisIndex < 3; ++axisIndex) {
        EXPECT_NEAR(b.Size()[axisIndex], c.size[axisIndex], 1e-4f) << "axis " << axisIndex;
        EXPECT_NEAR(b.Center()[axisIndex], 0, 1e-4f) << "centred, axis " << axisIndex;
    }
    // The tolerance is a fraction of the volume, because flat faces fall a little short of a
    // curved solid. A regular 64-gon inscribed in a circle, for instance, has sin(t) / t of its
    // area with t = 2 pi / 64, about 0.998, well within 0.01.
    EXPECT_NEAR(SignedVolume(*mesh), c.volume, c.volume * c.tolerance);

    for (size_t i = 0; i < mesh->positions.size(); ++i) {
        EXPECT_NEAR(glm::length(mesh->normals[i]), 1, 1e-4f) << "vertex " << i;
        EXPECT_GE(mesh->uvs[i].x, -1e-6f);
        EXPECT_LE(mesh->uvs[i].x, 1 + 1e-6f);
        EXPECT_GE(mesh->uvs[i].y, -1e-6f);
        EXPECT_LE(mesh->uvs[i].y, 1 + 1e-6f);
    }
    // Every face points the way its vertex normals do and away from the centre of the convex solid.
    int bad = 0;
    // Wrong faces are counted and reported once, so a shape with flipped winding gives one failure
    // instead of hundreds.
    for (size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
        const uint32_t ia = mesh->indices[i], ib = mesh->indices[i + 1], ic = mesh->indices[i + 2];
        const Vec3 a = mesh->positions[ia], bb = mesh->positions[ib], cc = mesh->positions[ic];
        const Vec3 face = glm::cross(bb - a, cc - a);
        // The cross product's length is twice the triangle's area, so zero means corners that
        // coincide or lie on a line, as in triangles collapsed at a pole.
        ASSERT_GT(glm::length(face), 0) << "degenerate triangle " << i / 3;
        const Vec3 centroid = (a + bb + cc) / 3.0f;
        // Relies on a convex solid centred on the origin, which the bounds check above covers for
        // position; a shape with a hollow profile could fail here while being wound correctly.
        if (glm::dot(face, centroid) <= 0) ++bad;
        for (uint32_t v : {ia, ib, ic})
            if (glm::dot(face, mesh->normals[v]) <= 0) ++bad;
    }
    EXPECT_EQ(bad, 0);
}

const float kRoundedVolume = [] {
    // 2 x 1 x 1 box with edges rounded by 0.25: core, slabs, quarter cylinders and the corner sphere.
    const float r = 0.25f, a = 2 - 2 * r, b = 1 - 2 * r, c = 1 - 2 * r;
    // With a = 1.5 and b = c = 0.5: core 0.375, three pairs of slabs 0.875, twelve quarter
    // cylinders that make three whole ones 0.491, eight corner pieces that make one sphere 0.065,
    // about 1.806 in all.
    return a * b * c + 2 * r * (a * b + b * c + a * c) + kPi * r * r * (a + b + c) + 4.0f / 3 * kPi * r * r * r;
}();

// The volumes come from the formulas of the solids. A rounded box whose radius is half its side is
// a sphere; radius 0 must give a plain box, so its tolerance is tight. The capsule's height of 2
// includes both caps, which leaves 1 for the straight part. Each half of the barrel is a frustum
// of height 1 with volume pi / 3 * (1 + 0.8 + 0.64) = 2.44 pi / 3.
INSTANTIATE_TEST_SUITE_P(
    Shapes, PrimitiveTest,
    ::testing::Values(
        ShapeCase{"Box", [] { return Primitives::Box({2, 1, 3}); }, {2, 1, 3}, 6, 1e-5},
        ShapeCase{"RoundedBox", [] { return Primitives::RoundedBox({2, 1, 1}, 0.25f, 6); }, {2, 1, 1}, kRoundedVolume, 0.01},
        ShapeCase{"RoundedBoxAllRound", [] { return Primitives::RoundedBox({1, 1, 1}, 0.5f, 8); }, {1, 1, 1},
                  4.0 / 3 * kPi * 0.125, 0.03},
        ShapeCase{"RoundedBoxNoRadius", [] { return Primitives::RoundedBox({1, 2, 1}, 0, 3); }, {1, 2, 1}, 2, 1e-5},
        ShapeCase{"Sphere", [] { return Primitives::Sphere(0.5f, 48, 24); }, {1, 1, 1}, 4.0 / 3 * kPi * 0.125, 0.01},
        ShapeCase{"Capsule", [] { return Primitives::Capsule(0.5f, 2, 48, 12); }, {1, 2, 1},
                  kPi * 0.25 * 1 + 4.0 / 3 * kPi * 0.125, 0.01},
        ShapeCase{"Cylinder", [] { return Primitives::Cylinder(0.5f, 2, 64); }, {1, 2, 1}, kPi * 0.25 * 2, 0.01},
        ShapeCase{"Cone", [] { return Primitives::Cone(1, 3, 64); }, {2, 3, 2}, kPi * 1 * 3 / 3.0, 0.01},
        ShapeCase{"LatheBarrel",
                  [] { return Primitives::Lathe({{0, -1}, {0.8f, -1}, {0.8f, -1}, {1, 0}, {0.8f, 1}, {0.8f, 1}, {0, 1}}, 64); },
                  {2, 2, 2}, 2 * kPi * 2.44 / 3, 0.01}),  // two frustums of radii 0.8 and 1
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

TEST(PrimitivesTest, LatheVolumeMatchesItsProfileAndRepeatedPointsMakeCreases) {
    // A cylinder of radius 1 and height 2 with a sharp rim at the top and the bottom.
    auto mesh = Primitives::Lathe({{0, -1}, {1, -1}, {1, -1}, {1, 1}, {1, 1}, {0, 1}}, 64);
    EXPECT_NEAR(SignedVolume(*mesh), kPi * 2, kPi * 2 * 0.01);
    bool sideSeen = false, capSeen = false;
    for (size_t i = 0; i < mesh->positions.size(); ++i) {
        const Vec3 p = mesh->positions[i];
        if (std::abs(p.y - 1) > 1e-5f || std::abs(glm::length(Vec2(p.x, p.z)) - 1) > 1e-4f) continue;
        const Vec3 n = mesh->normals[i];
        // One smoothed normal at the rim would tilt between up and sideways and set neither flag.
        if (n.y > 0.999f) capSeen = true;
        if (std::abs(n.y) < 1e-4f) sideSeen = true;
    }
    EXPECT_TRUE(sideSeen && capSeen) << "the rim carries the side normal and the cap normal separately";
}

TEST(PrimitivesTest, SpherePointsLieOnTheRadiusWithRadialNormals) {
    auto mesh = Primitives::Sphere(2, 12, 6);
    for (size_t i = 0; i < mesh->positions.size(); ++i) {
        EXPECT_NEAR(glm::length(mesh->positions[i]), 2, 1e-4f);
        EXPECT_GT(glm::dot(mesh->normals[i], glm::normalize(mesh->positions[i])), 0.9999f);
    }
}

TEST(PrimitivesTest, RoundedBoxIsFlatAwayFromItsEdges) {
    // The top lies at y = 2 and its flat part spans 4 - 2 * 0.5 = 3 units each way. The rounding
    // drops away beyond that, so vertices at this height must point straight up.
    auto mesh = Primitives::RoundedBox({4, 4, 4}, 0.5f, 3);
    int flatTop = 0;
    for (size_t i = 0; i < mesh->positions.size(); ++i)
        if (std::abs(mesh->positions[i].y - 2) < 1e-5f) {
            EXPECT_GT(mesh->normals[i].y, 0.99999f);
            ++flatTop;
        }
    EXPECT_GE(flatTop, 4) << "the top has a flat middle";
}

TEST(PrimitivesTest, TooFewSegmentsAreRaised) {
    // Asks for one segment. A triangular prism in a circle of radius 1 has a base of 3 * sqrt(3) /
    // 4, about 1.3, and height 1, so it passes 0.5 easily, while one or two sides would enclose
    // nothing.
    auto mesh = Primitives::Cylinder(1, 1, 1);
    EXPECT_EQ(mesh->Validate(), "");
    EXPECT_GT(SignedVolume(*mesh), 0.5) << "at least a triangular prism";
}

TEST(MeshTest, RecalculatedNormalsFollowTheFaces) {
    Mesh m;
    m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    // For the first triangle, 0, 2, 1, b - a = (0,0,1) and c - a = (1,0,0), whose cross product is
    // (0,1,0). The order 0, 1, 2 would point down.
    m.indices = {0, 2, 1, 1, 2, 3};
    m.RecalculateNormals();
    for (const Vec3& n : m.normals) EXPECT_NEAR(n.y, 1, 1e-6f) << "cross(b - a, c - a) of a ground quad points up";
}

TEST(MeshTest, ReadsVerticesSubmeshesAndSparseBlendShapes) {
    const auto mesh = Mesh::FromJson(Json::parse(R"({
        "vertices": [
            {"p": [0, 0, 0], "uv": [0, 0], "c": [1, 0, 0]},
            {"p": [1, 0, 0], "uv": [1, 0], "c": [0, 1, 0, 0.5]},
            {"p": [0, 0, 1], "uv": [0, 1], "c": [0, 0, 1]},
            {"p": [1, 0, 1], "uv": [1, 1], "c": [1, 1, 1]}
        ],
        "submeshes": [[0, 2, 1], [1, 2, 3]],
        "blendShapes": [
            {"name": "thin", "deltas": [{"i": 3, "p": [-0.5, 0, 0]}]},
            {"name": "fat", "deltas": [{"i": 0, "p": [0, 1, 0], "n": [0.1, 0, 0]}, {"i": 2, "p": [0, 2, 0]}]}
        ]})"),
                                     "Meshes/body");
    ASSERT_TRUE(mesh);
    EXPECT_EQ(mesh->name, "body");
    EXPECT_EQ(mesh->VertexCount(), 4u);
    EXPECT_EQ(mesh->SubMeshCount(), 2u);
    // The index lists of the submeshes are joined into one array, so the second starts after the
    // first one's 3 indices.
    EXPECT_EQ(mesh->GetSubMesh(1).indexStart, 3u);
    EXPECT_EQ(mesh->GetSubMesh(1).indexCount, 3u);
    EXPECT_EQ(mesh->indices, (std::vector<uint32_t>{0, 2, 1, 1, 2, 3}));
    EXPECT_FLOAT_EQ(mesh->colors[1].a, 0.5f);
    EXPECT_FLOAT_EQ(mesh->colors[0].a, 1) << "three components are opaque";
    EXPECT_NEAR(mesh->normals[0].y, 1, 1e-6f) << "normals not given are computed";
    EXPECT_EQ(mesh->BlendShapeIndex("fat"), 1);
    EXPECT_EQ(mesh->BlendShapeIndex("Fat"), -1);
    const BlendShape& fat = mesh->blendShapes[1];
    // The file lists only the vertices that move, but in memory a shape holds one delta per mesh
    // vertex, zero for the rest.
    ASSERT_EQ(fat.deltaPositions.size(), 4u);
    EXPECT_EQ(fat.deltaPositions[2], Vec3(0, 2, 0));
    EXPECT_EQ(fat.deltaPositions[1], Vec3(0)) << "vertices not listed do not move";
    // One delta with "n" is enough to give the shape a full array of normal deltas; a shape
    // without any keeps it empty.
    EXPECT_EQ(fat.deltaNormals.size(), 4u);
    EXPECT_TRUE(mesh->blendShapes[0].deltaNormals.empty());
}

TEST(MeshTest, BrokenMeshFilesAreRejectedWithTheReason) {
    const char* tri = R"([{"p": [0, 0, 0]}, {"p": [1, 0, 0]}, {"p": [0, 0, 1]}])";
    auto with = [&](const std::string& rest) { return std::string(R"({"vertices": )") + tri + ", " + rest + "}"; };
    const struct {
        // A std::string, since with() returns a temporary that a plain pointer would outlive.
        std::string text;
        const char* reason;
    } cases[] = {
        {with(R"("indices": [0, 1, 3])"), "past the last vertex"},
        {with(R"("indices": [0, 1])"), "multiple of 3"},
        {with(R"("indices": [0, 1, 2], "submeshes": [[0, 1, 2]])"), "\"indices\" or as \"submeshes\""},
        {with(R"("indices": [0, -1, 2])"), "vertex indices"},
        {R"({"vertices": [{"p": [0, 0, 0], "n": [0, 1, 0]}, {"p": [1, 0, 0]}, {"p": [0, 0, 1]}], "indices": [0, 1, 2]})", "every vertex or for none"},
        {R"({"vertices": [{"p": [0, 0]}], "indices": []})", "array of 3 numbers"},
        {R"({"vertices": [{"q": [0, 0, 0]}], "indices": []})", "unknown key"},
        {with(R"("indices": [0, 1, 2], "blendShapes": [{"name": "a"}, {"name": "a"}])"), "two blend shapes"},
        {with(R"("indices": [0, 1, 2], "blendShapes": [{"name": "a", "deltas": [{"i": 7, "p": [0, 0, 0]}]}])"), "past the last vertex"},
        {with(R"("indices": [0, 1, 2], "blendShapes": [{"name": "a", "deltas": [{"i": 1}, {"i": 1}]}])"), "listed twice"},
        {with(R"("indices": [0, 1, 2], "blendShapes": [{"deltas": []}])"), "\"name\" is required"},
    };
    for (const auto& c : cases) {
        try {
            Mesh::FromJson(Json::parse(c.text), "Meshes/bad");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

TEST(MeshTest, MeshFilesResolveByPathAndAMissingOneIsNothing) {
    test::TempDir root;
    std::filesystem::create_directories(root.Path() / "Meshes");
    std::ofstream(root.Path() / "Meshes/tri.mesh.json")
        << R"({"vertices": [{"p": [0, 0, 0]}, {"p": [0, 1, 0]}, {"p": [1, 0, 0]}], "indices": [0, 1, 2]})";
    test::TestWorld tw(root.Path());
    auto tri = LoadAsset<Mesh>("Meshes/tri");
    ASSERT_TRUE(tri);
    EXPECT_EQ(tri->path, "Meshes/tri");
    // The file gives no normals, so this one is computed: cross((0,1,0), (1,0,0)) = (0,0,-1).
    EXPECT_NEAR(tri->normals[0].z, -1, 1e-6f) << "front face toward -Z for this winding";
    EXPECT_FALSE(LoadAsset<Mesh>("Meshes/none"));
}

// The binary copy beside a mesh file: what loads from it is what the JSON gives; a damaged copy is refused
// for a stated reason, and the loader then reads the JSON; a copy older than its JSON is left alone.
Mesh BinaryFixture() {
    Mesh m;
    m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    m.normals = {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}, {0, 1, 0}};
    m.uvs = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    m.colors = {Color(1, 0, 0), Color(0, 1, 0), Color(0, 0, 1), Color(1, 1, 1, 0.5f)};
    m.indices = {0, 2, 1, 1, 2, 3};
    m.submeshes = {{0, 3}, {3, 3}};
    // The first blend shape has no normal deltas and the second does, so both forms are written
    // and read back.
    m.blendShapes = {{"fat", {{0, 1, 0}, {0, 0, 0}, {0, 0.5f, 0}, {0, 0, 0}}, {}},
                     {"thin", {{0, 0, 0}, {0, -1, 0}, {0, 0, 0}, {0, 0, 0}}, {{0, 0, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}}};
    return m;
}

// A mesh with only positions and indices: its empty arrays read back empty (no copy into no storage).
TEST(MeshTest, BinaryFormOfABareMeshGivesBackEmptyArrays) {
    Mesh m;
    m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    m.indices = {0, 2, 1};
    std::string error;
    // FromBinary reports failure by a null result and the error text, unlike FromJson, which
    // throws.
    auto back = Mesh::FromBinary(Mesh::ToBinary(m), "Meshes/tri", error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(back->positions, m.positions);
    EXPECT_EQ(back->indices, m.indices);
    EXPECT_TRUE(back->colors.empty());
    EXPECT_TRUE(back->uvs.empty());
    EXPECT_TRUE(back->blendShapes.empty());
}

TEST(MeshTest, BinaryFormGivesBackEveryArray) {
    const Mesh m = BinaryFixture();
    std::string error;
    auto back = Mesh::FromBinary(Mesh::ToBinary(m), "Meshes/quad", error);
    ASSERT_TRUE(back) << error;
    // The fixture sets no name, so "quad" comes from the last part of the path and not from the
    // bytes.
    EXPECT_EQ(back->name, "quad");
    EXPECT_EQ(back->positions, m.positions);
    EXPECT_EQ(back->normals, m.normals);
    EXPECT_EQ(back->uvs, m.uvs);
    EXPECT_EQ(back->colors, m.colors);
    EXPECT_EQ(back->indices, m.indices);
    ASSERT_EQ(back->submeshes.size(), 2u);
    EXPECT_EQ(back->submeshes[1].indexStart, 3u);
    ASSERT_EQ(back->blendShapes.size(), 2u);
    EXPECT_EQ(back->blendShapes[0].name, "fat");
    EXPECT_TRUE(back->blendShapes[0].deltaNormals.empty());
    EXPECT_EQ(back->blendShapes[1].deltaPositions, m.blendShapes[1].deltaPositions);
    EXPECT_EQ(back->blendShapes[1].deltaNormals, m.blendShapes[1].deltaNormals);
}

TEST(MeshTest, DamagedBinaryFormsAreRefusedWithTheReason) {
    const std::string good = Mesh::ToBinary(BinaryFixture());
    // Overwrites n bytes in a copy of the good form. The length stays the same, and memcpy checks
    // nothing, so at + n must lie within it.
    auto patched = [&](size_t at, const void* bytes, size_t n) {
        std::string s = good;
        std::memcpy(s.data() + at, bytes, n);
        return s;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 0x40000000 is 2^30: multiplied by an entry size of 12, 16 or 8 bytes it gives 0 in 32-bit
    // arithmetic, so a length computed that way would not show the damage.
    const uint32_t hugeCount = 0x40000000u, badIndex = 9;
    // The header is 8 bytes of magic and five 4-byte numbers, 28 in all. Four vertices with
    // position, normal, colour and uv take 48 bytes each, so the indices begin at 28 + 192 = 220.
    // A change to the layout or to the fixture's vertex count has to be carried into these sums.
    const size_t header = 8 + 5 * 4, indicesAt = header + 4 * (12 + 12 + 16 + 8);
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "binary form"},
        {"other magic", "MPMESH99" + good.substr(8), "binary form"},
        {"cut short", good.substr(0, good.size() - 5), "cut short"},
        {"trailing bytes", good + "x", "cut short"},
        {"vertex count past the end", patched(12, &hugeCount, 4), "cut short"},
        {"not finite", patched(header, &nan, 4), "not finite"},
        {"index past the vertices", patched(indicesAt, &badIndex, 4), "past the last vertex"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Mesh::FromBinary(c.bytes, "Meshes/bad", error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

TEST(MeshTest, TheLoaderTakesTheBinaryCopyOnlyWhileItIsCurrentAndSound) {
    const struct {
        const char* name;
        bool withJson;
        bool binaryIsNewer;
        bool binaryIsBroken;
        float expectedX;  // position of vertex 1: 5 in the binary, 1 in the JSON, NAN for no mesh
    } cases[] = {
        {"current copy", true, true, false, 5},
        {"copy older than the JSON", true, false, false, 1},
        {"broken copy", true, true, true, 1},
        {"copy alone", false, true, false, 5},
        {"broken copy alone", false, true, true, NAN},
    };
    // A new folder and world per case keep one case's files out of the next.
    for (const auto& c : cases) {
        test::TempDir root;
        std::filesystem::create_directories(root.Path() / "Meshes");
        const auto json = root.Path() / "Meshes/tri.mesh.json";
        std::ofstream(json) << R"({"vertices": [{"p": [0, 0, 0]}, {"p": [1, 0, 0]}, {"p": [0, 0, 1]}], "indices": [0, 2, 1]})";
        Mesh other;
        other.positions = {{0, 0, 0}, {5, 0, 0}, {0, 0, 1}};
        other.indices = {0, 2, 1};
        other.RecalculateNormals();
        const std::string bytes = c.binaryIsBroken ? std::string("MPMESH01") : Mesh::ToBinary(other);
        const auto bin = Mesh::BinaryBeside(json);
        EXPECT_EQ(bin.filename(), "tri.mesh.bin");
        std::ofstream(bin, std::ios::binary) << bytes;
        // The times are set by hand because the binary was written last and would count as newer,
        // or as equal on a clock with coarse ticks. One second either way settles it.
        const auto now = std::filesystem::last_write_time(json);
        std::filesystem::last_write_time(bin, c.binaryIsNewer ? now + std::chrono::seconds(1) : now - std::chrono::seconds(1));
        if (!c.withJson) std::filesystem::remove(json);
        test::TestWorld tw(root.Path());
        auto tri = LoadAsset<Mesh>("Meshes/tri");
        // NAN is unequal to everything, itself included, so it needs isnan and cannot go through
        // the comparison at the end of the loop.
        if (std::isnan(c.expectedX)) {
            EXPECT_FALSE(tri) << c.name;
            continue;
        }
        ASSERT_TRUE(tri) << c.name;
        EXPECT_EQ(tri->positions[1].x, c.expectedX) << c.name;
    }
}

} // namespace
} // namespace mp
