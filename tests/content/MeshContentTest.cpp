// Generated meshes: all packaged and loadable, faces wound outward, unit primitives, the runner's thin and fat shapes.
#include "ContentHelpers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <set>
#include <tuple>

namespace mp {
namespace {

using contenttest::PackagedAssets;

// What level pieces, food pickups, effects, the runner and its hair skins refer to.
const char* const kExpectedMeshes[] = {
    "Meshes/Primitives/Box",     "Meshes/Primitives/RoundedBox", "Meshes/Primitives/Sphere", "Meshes/Primitives/Capsule",
    "Meshes/Primitives/Cylinder", "Meshes/Primitives/Cone",      "Meshes/Primitives/Quad",   "Meshes/Primitives/Disc",
    "Meshes/Food/Burger",        "Meshes/Food/Drumstick",       "Meshes/Food/Donut",        "Meshes/Food/Apple",
    "Meshes/Food/Pizza",         "Meshes/Props/Coin",           "Meshes/Effects/Star",      "Meshes/Effects/Heart",
    "Meshes/Effects/Shard",      "Meshes/Effects/Ring",         "Meshes/Effects/Spark",     "Meshes/Effects/Puff",
    "Meshes/Effects/Confetti",   "Meshes/Character/Torso",      "Meshes/Character/Head",    "Meshes/Character/UpperArm",
    "Meshes/Character/ForeArm",  "Meshes/Character/Hand",       "Meshes/Character/Thigh",   "Meshes/Character/Shin",
    "Meshes/Character/Shoe",     "Meshes/Hairs/hair_1",         "Meshes/Hairs/hair_2",      "Meshes/Hairs/hair_3",
    "Meshes/Hairs/hair_4",       "Meshes/Hairs/hair_5",         "Meshes/Hairs/hair_6",      "Meshes/Hairs/hair_7",
    "Meshes/Hairs/hair_8",       "Meshes/Scenery/Island",       "Meshes/Scenery/Rocks",     "Meshes/Scenery/Buoy",
    "Meshes/Scenery/Boat",       "Meshes/Scenery/Cloud",        "Meshes/Road/TurnCurbOuter", "Meshes/Road/TurnCurbInner",
    "Meshes/Road/TurnCapOuter",  "Meshes/Road/TurnFloor",
};

// GoogleTest builds a fresh fixture for each test, so objects one test creates in tw, and the
// blend weights it sets on them, never reach the next test.
class GeneratedMeshes : public ::testing::Test {
protected:
    test::TestWorld tw;
};

TEST_F(GeneratedMeshes, EveryMeshTheContentUsesIsPackaged) {
    // The paths come back without the suffix and relative to the asset root:
    // Meshes/Food/Apple.mesh.json is listed as "Meshes/Food/Apple", which is also the form
    // LoadAsset takes.
    const auto packaged = PackagedAssets("Meshes", ".mesh.json");
    const std::set<std::string> have(packaged.begin(), packaged.end());
    // The check runs one way. A packaged mesh that is absent from the list passes here and is
    // still covered by the tests below that walk the folder.
    for (const char* path : kExpectedMeshes) EXPECT_TRUE(have.count(path)) << path;
}

TEST_F(GeneratedMeshes, EveryPackagedMeshLoadsWithAgreeingArraysAndUnitNormals) {
    const auto paths = PackagedAssets("Meshes", ".mesh.json");
    // Without this, an empty folder would let the loop run zero times and the test pass. The other
    // tests that walk the folder lean on this check.
    ASSERT_FALSE(paths.empty()) << "no meshes under " << MP_ASSET_DIR;
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        auto mesh = LoadAsset<Mesh>(path);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->Validate(), "");
        // Sizes are asserted because a mismatch makes the remaining checks on this mesh
        // meaningless; the facing test reads normals with the same indices as positions.
        ASSERT_EQ(mesh->normals.size(), mesh->positions.size());
        EXPECT_EQ(mesh->uvs.size(), mesh->positions.size());
        EXPECT_GE(mesh->indices.size(), 3u);
        // Asserting instead of expecting stops at the first bad normal, so a broken mesh gives one
        // failure and not one per vertex.
        for (const Vec3& n : mesh->normals) ASSERT_NEAR(glm::length(n), 1.0f, 1e-3f);
        // A submesh is a run of the index list drawn with its own material, so each run must hold
        // whole triangles; a count of 7 would leave one stray corner.
        for (size_t s = 0; s < mesh->SubMeshCount(); ++s)
            EXPECT_EQ(mesh->GetSubMesh(s).indexCount % 3, 0u);
    }
}

TEST_F(GeneratedMeshes, EveryTriangleFacesTheWayItsNormalsPoint) {
    for (const std::string& path : PackagedAssets("Meshes", ".mesh.json")) {
        auto mesh = LoadAsset<Mesh>(path);
        ASSERT_NE(mesh, nullptr) << path;
        // Wrong triangles are counted and reported as one number per mesh, which also shows
        // whether a single face or the whole mesh is flipped.
        int wrong = 0;
        for (size_t t = 0; t + 2 < mesh->indices.size(); t += 3) {
            const uint32_t a = mesh->indices[t], b = mesh->indices[t + 1], c = mesh->indices[t + 2];
            // The cross product points to the side from which a, b, c run counter-clockwise. With
            // a = (0,0,0), b = (0,0,1), c = (1,0,0) it is (0,1,0), so that triangle faces up.
            const Vec3 face = glm::cross(mesh->positions[b] - mesh->positions[a], mesh->positions[c] - mesh->positions[a]);
            // Summing the three normals gives the average direction without dividing, as only the
            // sign matters. A triangle with no area has a zero cross product, so the <= counts it
            // as wrong too.
            if (glm::dot(face, mesh->normals[a] + mesh->normals[b] + mesh->normals[c]) <= 0) ++wrong;
        }
        EXPECT_EQ(wrong, 0) << path;
    }
}

// The mesh's triangles grouped into pieces that share corner positions; for each closed, consistently wound
// piece its signed volume (positive when the faces point out).
struct Piece {
    // Starts true and is only ever cleared, by the edge pass at the end of Pieces; one bad edge is
    // enough to open the whole piece.
    bool closed = true;
    // Kept in double because it sums many positive and negative terms that largely cancel, where
    // float rounding could reach the sign of a small piece.
    double volume = 0;
    size_t triangles = 0;
};

// Works in passes that must keep their order: weld corners by position, join the corners of each
// triangle into sets, add up volumes and edges per set, then test the edges. Vertices cannot be
// used directly, since one point of the surface may be stored several times with different normals
// or uvs.
std::vector<Piece> Pieces(const Mesh& mesh) {
    using Key = std::tuple<long, long, long>;
    // Positions are rounded to a grid of 0.0001 so that copies of a point differing by float noise
    // get one key: x = 0.49998 and x = 0.50002 both become 5000.
    auto key = [&](uint32_t i) {
        const Vec3& p = mesh.positions[i];
        return Key{std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4)};
    };
    std::map<Key, int> ids;
    std::vector<int> corner(mesh.indices.size());
    // emplace leaves an existing entry alone and returns it, so a repeated position gets its first
    // id back. The size is read before the insertion, which numbers new positions 0, 1, 2 in order
    // of appearance.
    for (size_t i = 0; i < mesh.indices.size(); ++i) corner[i] = ids.emplace(key(mesh.indices[i]), int(ids.size())).first->second;
    // Union-find over the welded ids: at first every id is its own root, a set of one.
    std::vector<int> parent(ids.size());
    std::iota(parent.begin(), parent.end(), 0);
    // Walks up to the root and shortens the path on the way. For the chain 3 to 2 to 1 to 0, a
    // search from 3 links 3 straight to 1, steps there and ends at 0.
    auto find = [&](int x) {
        while (parent[x] != x) x = parent[x] = parent[parent[x]];
        return x;
    };
    // Joining both other corners to the first puts a triangle in one set. Triangles sharing any
    // corner position end up together, so two solids touching at one point count as one piece.
    for (size_t t = 0; t + 2 < corner.size(); t += 3) {
        parent[find(corner[t + 1])] = find(corner[t]);
        parent[find(corner[t + 2])] = find(corner[t]);
    }
    // Filled only after all joins are done, because a later join could change a root and split one
    // piece over two entries.
    std::map<int, Piece> pieces;
    // Counts how often each edge is walked in each direction, by welded ids, so triangles on both
    // sides of a seam meet on the same edge.
    std::map<std::pair<int, int>, int> directed;
    for (size_t t = 0; t + 2 < corner.size(); t += 3) {
        Piece& piece = pieces[find(corner[t])];
        ++piece.triangles;
        const Vec3 a = mesh.positions[mesh.indices[t]], b = mesh.positions[mesh.indices[t + 1]], c = mesh.positions[mesh.indices[t + 2]];
        // Signed volume of the tetrahedron from the origin to the triangle. For (1,0,0), (0,1,0),
        // (0,0,1) the product is 1 and the volume 1/6; swapping two corners gives -1/6. Over a
        // closed piece the parts outside the solid cancel, wherever the origin lies.
        piece.volume += glm::dot(glm::dvec3(a), glm::cross(glm::dvec3(b), glm::dvec3(c))) / 6.0;
        // The modulo closes the loop, giving the edges a to b, b to c and c to a.
        for (int k = 0; k < 3; ++k) ++directed[{corner[t + k], corner[t + (k + 1) % 3]}];
    }
    // Closed and consistently wound: every edge is walked once each way.
    for (const auto& [edge, count] : directed) {
        // A neighbour wound the same way walks the shared edge in the opposite direction, so the
        // reverse must exist. A count of 2 means two triangles walk it alike: one is flipped, or
        // more than two meet there.
        const auto back = directed.find({edge.second, edge.first});
        if (count != 1 || back == directed.end() || back->second != 1) pieces[find(edge.first)].closed = false;
    }
    std::vector<Piece> out;
    for (const auto& [id, piece] : pieces) out.push_back(piece);
    return out;
}

TEST_F(GeneratedMeshes, EverySolidIsMadeOfClosedPiecesWithOutwardFaces) {
    for (const std::string& path : PackagedAssets("Meshes", ".mesh.json")) {
        // These two are single sheets with a rim, whose edges have no partner, so they can never
        // count as closed.
        if (path == "Meshes/Primitives/Quad" || path == "Meshes/Primitives/Disc") continue;  // flat, below
        auto mesh = LoadAsset<Mesh>(path);
        ASSERT_NE(mesh, nullptr) << path;
        size_t closedTriangles = 0;
        for (const Piece& piece : Pieces(*mesh)) {
            // The volume of an open piece depends on where the origin lies, so its sign says
            // nothing about facing.
            if (!piece.closed) continue;
            closedTriangles += piece.triangles;
            EXPECT_GT(piece.volume, 0.0) << path << ": a closed piece of " << piece.triangles << " triangles is inside out";
        }
        // A piece left open (a seam that does not meet, a hole) would escape the volume check above.
        EXPECT_EQ(closedTriangles, mesh->indices.size() / 3) << path << " has open pieces";
    }
}

TEST_F(GeneratedMeshes, FlatPrimitivesFaceUp) {
    for (const char* path : {"Meshes/Primitives/Quad", "Meshes/Primitives/Disc"}) {
        auto mesh = LoadAsset<Mesh>(path);
        ASSERT_NE(mesh, nullptr) << path;
        // For a unit normal, y above 0.999 means within about 2.6 degrees of straight up. The
        // facing test ties the triangles to these normals, so the faces point up as well.
        for (const Vec3& n : mesh->normals) EXPECT_GT(n.y, 0.999f) << path;
    }
}

TEST_F(GeneratedMeshes, PrimitivesHaveUnitSizeAroundTheOrigin) {
    // Full sizes, not half sizes: a scale of 3 gives an object 3 units long. The capsule is 2
    // tall, and the flat shapes have no height.
    const struct {
        const char* path;
        Vec3 size;
    } cases[] = {
        {"Meshes/Primitives/Box", {1, 1, 1}},      {"Meshes/Primitives/RoundedBox", {1, 1, 1}},
        {"Meshes/Primitives/Sphere", {1, 1, 1}},   {"Meshes/Primitives/Cylinder", {1, 1, 1}},
        {"Meshes/Primitives/Cone", {1, 1, 1}},     {"Meshes/Primitives/Capsule", {1, 2, 1}},
        {"Meshes/Primitives/Quad", {1, 0, 1}},     {"Meshes/Primitives/Disc", {1, 0, 1}},
    };
    for (const auto& c : cases) {
        auto mesh = LoadAsset<Mesh>(c.path);
        ASSERT_NE(mesh, nullptr) << c.path;
        const Bounds b = mesh->ComputeBounds();
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(b.Size()[k], c.size[k], 0.02f) << c.path << " axis " << k;
            // Size alone would accept a unit shape standing on the origin, whose centre is at 0.5;
            // this requires it to be centred on each axis.
            EXPECT_NEAR(b.Center()[k], 0.0f, 0.01f) << c.path << " axis " << k;
        }
    }
}

TEST_F(GeneratedMeshes, PickupsDrawWithOneMaterialAndColourTheirPartsPerVertex) {
    const struct {
        const char* path;
        size_t colours;  // at least this many distinct colours
    } cases[] = {
        {"Meshes/Food/Burger", 5}, {"Meshes/Food/Drumstick", 2}, {"Meshes/Food/Donut", 4},
        {"Meshes/Food/Apple", 3},  {"Meshes/Food/Pizza", 3},     {"Meshes/Props/Coin", 2},
    };
    for (const auto& c : cases) {
        auto mesh = LoadAsset<Mesh>(c.path);
        ASSERT_NE(mesh, nullptr) << c.path;
        // One submesh leaves a single material slot, so differences in colour between the parts
        // have to come from the vertices.
        EXPECT_EQ(mesh->SubMeshCount(), 1u) << c.path;
        // Also catches a mesh with no vertex colours at all, whose array would be empty.
        ASSERT_EQ(mesh->colors.size(), mesh->positions.size()) << c.path;
        std::set<std::tuple<int, int, int>> distinct;
        // Colours are compared as rounded 8-bit channels, 0.5 becoming 128, so float noise cannot
        // pass for an extra colour.
        for (const Color& k : mesh->colors) distinct.insert({int(k.r * 255 + 0.5f), int(k.g * 255 + 0.5f), int(k.b * 255 + 0.5f)});
        EXPECT_GE(distinct.size(), c.colours) << c.path;
        // Pickup sized: readable on the road, smaller than the runner.
        const Vec3 size = mesh->ComputeBounds().Size();
        // The lower bound looks at width and height, not depth, so a pickup that is long only
        // along z fails. The upper bound below covers all three axes.
        EXPECT_GT(std::max(size.x, size.y), 0.4f) << c.path;
        EXPECT_LT(std::max({size.x, size.y, size.z}), 1.0f) << c.path;
    }
}

// ---- the runner's torso -------------------------------------------------------------------------------

class TorsoShapes : public ::testing::Test {
protected:
    TorsoShapes() {
        // The world owns the object and skin merely points into it. LoadAsset can leave the mesh
        // null, which is why the tests assert it before measuring.
        skin = tw.world.CreateObject("Torso")->AddComponent<SkinnedMeshRenderer>();
        skin->mesh = LoadAsset<Mesh>("Meshes/Character/Torso");
    }

    // Half width (largest |x|) and front depth (largest z) of the vertices between two heights.
    struct Girth {
        // A band holding no vertices yields zeros, so a band that misses the mesh gives a width of
        // 0 instead of an error.
        float width = 0, front = 0;
    };
    // Both weights are set on every call, from 0 for none to 100 for full, so a result does not
    // depend on the call before it. Heights are in the torso's own space.
    Girth Measure(float thin, float fat, float y0, float y1) {
        skin->SetBlendShapeWeight(0, thin);
        skin->SetBlendShapeWeight(1, fat);
        Girth g;
        // Read after the weights are set; the mesh asset itself keeps the neutral shape.
        for (const Vec3& p : skin->DeformedMesh()->positions) {
            if (p.y < y0 || p.y > y1) continue;
            g.width = std::max(g.width, std::abs(p.x));
            g.front = std::max(g.front, p.z);
        }
        return g;
    }

    test::TestWorld tw;
    SkinnedMeshRenderer* skin = nullptr;
};

TEST_F(TorsoShapes, HasSkinDetailsClothesTrousersAndShoesSlots) {
    ASSERT_NE(skin->mesh, nullptr);
    ASSERT_EQ(skin->mesh->SubMeshCount(), 5u);
    // Stops before the fifth slot, which may be empty here. It still has to exist, because the
    // runner's feet take their material from it.
    for (size_t s = 0; s < 4; ++s) EXPECT_GT(skin->mesh->GetSubMesh(s).indexCount, 0u) << "submesh " << s;
}

TEST_F(TorsoShapes, ThinIsShapeZeroAndFatIsShapeOne) {
    ASSERT_NE(skin->mesh, nullptr);
    // Measure and PartWidth address the shapes by number, so a swapped order would turn every thin
    // check into a fat one.
    EXPECT_EQ(skin->GetBlendShapeIndex("thin"), 0);
    EXPECT_EQ(skin->GetBlendShapeIndex("fat"), 1);
}

TEST_F(TorsoShapes, ThinNarrowsTheWaistAndFatGrowsABellyAndWideHips) {
    ASSERT_NE(skin->mesh, nullptr);
    const float waist0 = 0.12f, waist1 = 0.24f, hips0 = -0.1f, hips1 = 0.03f;
    const Girth waist = Measure(0, 0, waist0, waist1), waistThin = Measure(100, 0, waist0, waist1),
                waistFat = Measure(0, 100, waist0, waist1);
    const Girth hips = Measure(0, 0, hips0, hips1), hipsFat = Measure(0, 100, hips0, hips1);
    // Makes sure the band really holds the waist. At a neutral width of 0.25, thin must come out
    // below 0.2 and fat above 0.3125.
    ASSERT_GT(waist.width, 0.2f);
    EXPECT_LT(waistThin.width, waist.width * 0.8f);
    EXPECT_LT(waistThin.front, waist.front * 0.8f);
    EXPECT_GT(waistFat.width, waist.width * 1.25f);
    EXPECT_GT(waistFat.front, waist.front * 1.8f) << "a round belly out front";
    EXPECT_GT(hipsFat.width, hips.width * 1.3f);
}

TEST_F(TorsoShapes, ShouldersKeepTheirWidthSoTheArmsStayOn) {
    ASSERT_NE(skin->mesh, nullptr);
    const float y0 = 0.4f, y1 = 0.45f;
    const float neutral = Measure(0, 0, y0, y1).width;
    // The tolerance scales with the figure: a neutral width of 0.25 may change by 0.02 in either
    // direction.
    EXPECT_NEAR(Measure(100, 0, y0, y1).width, neutral, neutral * 0.08f);
    EXPECT_NEAR(Measure(0, 100, y0, y1).width, neutral, neutral * 0.08f);
}

// ---- the runner's other parts --------------------------------------------------------------------------

constexpr float kHeadCentre = 0.27f;  // the middle of the head above its joint at the neck

// Half width (largest |x|) of a part's vertices between two heights, with thin and fat weights applied.
float PartWidth(SkinnedMeshRenderer& part, float thin, float fat, float y0, float y1) {
    // As in Measure, both weights are written each time, so calls can be made in any order.
    part.SetBlendShapeWeight(0, thin);
    part.SetBlendShapeWeight(1, fat);
    float width = 0;
    for (const Vec3& p : part.DeformedMesh()->positions)
        if (p.y >= y0 && p.y <= y1) width = std::max(width, std::abs(p.x));
    return width;
}

TEST_F(GeneratedMeshes, LimbsAndCheeksGetThinAndFatSoTheSilhouetteChanges) {
    // The band runs from 0.11 to 0.21 above the neck joint, below the middle of the head and clear
    // of the scalp tested next.
    const float cheeks = kHeadCentre - 0.16f, cheeksTop = kHeadCentre - 0.06f;
    const struct {
        const char* path;
        float y0, y1;           // the stretch measured, in the part's space
        float thinBelow, fatAbove;  // width at thin 100 and fat 100 against the neutral width
    } cases[] = {
        {"Meshes/Character/UpperArm", -0.2f, -0.1f, 0.75f, 1.35f},
        {"Meshes/Character/ForeArm", -0.18f, -0.02f, 0.75f, 1.3f},
        {"Meshes/Character/Hand", -0.1f, 0.1f, 0.9f, 1.15f},
        {"Meshes/Character/Thigh", -0.2f, -0.02f, 0.75f, 1.4f},
        {"Meshes/Character/Shin", -0.17f, -0.02f, 0.75f, 1.2f},
        {"Meshes/Character/Head", cheeks, cheeksTop, 0.95f, 1.12f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Each part stands alone with no link to a body, so the weights set on it directly are the
        // ones that shape it.
        auto* part = tw.world.CreateObject(c.path)->AddComponent<SkinnedMeshRenderer>();
        part->mesh = LoadAsset<Mesh>(c.path);
        ASSERT_NE(part->mesh, nullptr);
        EXPECT_EQ(part->GetBlendShapeIndex("thin"), 0);
        EXPECT_EQ(part->GetBlendShapeIndex("fat"), 1);
        const float neutral = PartWidth(*part, 0, 0, c.y0, c.y1);
        ASSERT_GT(neutral, 0.02f);
        // For an upper arm with a neutral half width of 0.08, thin has to be under 0.06 and the
        // fat one over 0.108.
        EXPECT_LT(PartWidth(*part, 100, 0, c.y0, c.y1), neutral * c.thinBelow);
        EXPECT_GT(PartWidth(*part, 0, 100, c.y0, c.y1), neutral * c.fatAbove);
    }
}

TEST_F(GeneratedMeshes, TheScalpKeepsItsShapeSoEveryHairStillFits) {
    auto* head = tw.world.CreateObject("Head")->AddComponent<SkinnedMeshRenderer>();
    head->mesh = LoadAsset<Mesh>("Meshes/Character/Head");
    ASSERT_NE(head->mesh, nullptr);
    // Takes in everything from 0.35 upwards; the upper limit of 1 merely lies above the head.
    const float y0 = kHeadCentre + 0.08f, y1 = 1;
    const float neutral = PartWidth(*head, 0, 0, y0, y1);
    for (auto [thin, fat] : {std::pair{100.0f, 0.0f}, std::pair{0.0f, 100.0f}})
        EXPECT_NEAR(PartWidth(*head, thin, fat, y0, y1), neutral, neutral * 0.03f) << "thin " << thin << " fat " << fat;
}

// The build's binary copies load exactly as the JSON files they stand beside.
TEST_F(GeneratedMeshes, EveryPackagedMeshHasACurrentBinaryCopyThatLoadsAsItsJson) {
    for (const std::string& path : PackagedAssets("Meshes", ".mesh.json")) {
        SCOPED_TRACE(path);
        const std::filesystem::path json = std::filesystem::path(MP_ASSET_DIR) / (path + ".mesh.json");
        const auto bin = Mesh::BinaryBeside(json);
        ASSERT_TRUE(std::filesystem::exists(bin));
        // A JSON file written after its binary fails here, even if both would load alike. Equal
        // times pass.
        EXPECT_GE(std::filesystem::last_write_time(bin), std::filesystem::last_write_time(json));
        std::ifstream in(json, std::ios::binary);
        auto fromJson = Mesh::FromJson(nlohmann::json::parse(in), path);
        auto loaded = LoadAsset<Mesh>(path);
        ASSERT_TRUE(fromJson && loaded);
        // Both meshes are written out in the binary format and compared as bytes, which covers
        // everything that format stores without a field-by-field list.
        EXPECT_EQ(Mesh::ToBinary(*loaded), Mesh::ToBinary(*fromJson));
    }
}

} // namespace
} // namespace mp
