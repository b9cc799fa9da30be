// Blend shapes: weights by index and name reaching the deformed mesh, rebuilt only when something changed.
#include "TestWorld.h"

#include "engine/assets/SceneLoader.h"
#include "engine/render/SkinnedMeshRenderer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace mp {
namespace {

using Json = nlohmann::json;

// Two vertices; "thin" pulls vertex 0 in along x, "fat" pushes vertex 0 out and lifts vertex 1.
std::shared_ptr<Mesh> BodyMesh() {
    auto m = std::make_shared<Mesh>();
    m->positions = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    m->normals = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    m->indices = {0, 1, 2};
    // Deltas are offsets at weight 100, so "thin" at 80 moves vertex 0 to 1 - 0.8 * 0.5 = 0.6. The
    // empty last list gives this shape no normal deltas.
    m->blendShapes.push_back({"thin", {{-0.5f, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {}});
    // Vertex 2 has a normal delta but no position delta, so the tests can expect its position to
    // stay put while its normal turns.
    m->blendShapes.push_back({"fat", {{1, 0, 0}, {0, 2, 0}, {0, 0, 0}}, {{0, 0, 0}, {0, 0, 0}, {2, 0, -1}}});
    return m;
}

// Gives each test its own world holding one "Body" object with the two-shape mesh. skin is a plain
// pointer to a component living in that world, so it must not be used once its object is
// destroyed.
class SkinnedMeshRendererTest : public ::testing::Test {
protected:
    SkinnedMeshRendererTest() {
        skin = tw.world.CreateObject("Body")->AddComponent<SkinnedMeshRenderer>();
        skin->mesh = BodyMesh();
    }
    test::TestWorld tw;
    SkinnedMeshRenderer* skin;
};

TEST_F(SkinnedMeshRendererTest, WeightsMoveVerticesByTheirShareOfEachDelta) {
    // Each expected position is the base plus weight / 100 times every delta. For 50 and 50,
    // vertex 0 has x = 1 - 0.25 + 0.5 = 1.25 and vertex 1 has y = 1 + 0.5 * 2 = 2.
    const struct {
        float thin, fat;
        Vec3 v0, v1;
    } cases[] = {
        {80, 0, {0.6f, 0, 0}, {0, 1, 0}},   // food 0
        {40, 0, {0.8f, 0, 0}, {0, 1, 0}},   // food 100
        {0, 20, {1.2f, 0, 0}, {0, 1.4f, 0}},  // food 250
        {0, 100, {2, 0, 0}, {0, 3, 0}},     // food 450
        {50, 50, {1.25f, 0, 0}, {0, 2, 0}}, // both add up
        {0, 150, {2.5f, 0, 0}, {0, 4, 0}},  // past 100 extrapolates
    };
    // All rows run on the same renderer, so each result has to start from the source mesh again.
    // Deforming the previous result would drift from the second row on.
    for (const auto& c : cases) {
        skin->SetBlendShapeWeight(0, c.thin);
        skin->SetBlendShapeWeight(1, c.fat);
        const Mesh* m = skin->DeformedMesh();
        ASSERT_NE(m, nullptr);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(m->positions[0][k], c.v0[k], 1e-5f) << "thin " << c.thin << " fat " << c.fat;
            EXPECT_NEAR(m->positions[1][k], c.v1[k], 1e-5f) << "thin " << c.thin << " fat " << c.fat;
        }
        EXPECT_EQ(m->positions[2], Vec3(0, 0, 1));
        EXPECT_EQ(m->indices, skin->mesh->indices) << "the triangles are the mesh's";
    }
    EXPECT_EQ(skin->mesh->positions[0], Vec3(1, 0, 0)) << "the shared mesh is not deformed in place";
}

TEST_F(SkinnedMeshRendererTest, AllWeightsAtZeroDrawTheMeshItself) {
    // Pointer equality is the point here: with no weight in effect the renderer hands out the
    // source mesh rather than an equal copy.
    EXPECT_EQ(skin->DeformedMesh(), skin->mesh.get());
    skin->SetBlendShapeWeight(1, 30);
    EXPECT_NE(skin->DeformedMesh(), skin->mesh.get());
    // Going back to zero must drop the deformed copy again, not return one that merely has the
    // original positions.
    skin->SetBlendShapeWeight(1, 0);
    EXPECT_EQ(skin->DeformedMesh(), skin->mesh.get());
}

TEST_F(SkinnedMeshRendererTest, NormalDeltasAreAddedThenNormalised) {
    skin->SetBlendShapeWeight(1, 50);
    // Half of the "fat" delta (2, 0, -1) added to (0, 0, 1) gives (1, 0, 0.5), about 1.118 long,
    // so a missing normalisation would show up in the length check.
    const Vec3 n = skin->DeformedMesh()->normals[2];
    EXPECT_NEAR(glm::length(n), 1, 1e-6f);
    const Vec3 expected = glm::normalize(Vec3(1, 0, 0.5f));
    // For two unit vectors the dot product reaches 1 only when they point the same way.
    EXPECT_NEAR(glm::dot(n, expected), 1, 1e-6f);
}

TEST_F(SkinnedMeshRendererTest, TheCopyIsRebuiltOnlyAfterAChange) {
    skin->SetBlendShapeWeight(0, 10);
    // Builds the pending change first, so the version read next is a settled baseline.
    skin->DeformedMesh();
    const uint64_t built = skin->DeformVersion();
    skin->DeformedMesh();
    skin->SetBlendShapeWeight(0, 10);
    skin->DeformedMesh();
    EXPECT_EQ(skin->DeformVersion(), built) << "same weight, nothing to do";
    skin->SetBlendShapeWeight(0, 11);
    EXPECT_EQ(skin->DeformVersion(), built) << "nothing is built until the mesh is asked for";
    // Weight 11 takes 0.11 * 0.5 = 0.055 off x. This call does the postponed rebuild, which is why
    // the version is one higher afterwards.
    EXPECT_NEAR(skin->DeformedMesh()->positions[0].x, 1 - 0.055f, 1e-6f);
    EXPECT_EQ(skin->DeformVersion(), built + 1);
}

TEST_F(SkinnedMeshRendererTest, ShapesByNameAndIndicesOutOfRange) {
    EXPECT_EQ(skin->BlendShapeCount(), 2);
    EXPECT_EQ(skin->GetBlendShapeIndex("thin"), 0);
    EXPECT_EQ(skin->GetBlendShapeIndex("fat"), 1);
    EXPECT_EQ(skin->GetBlendShapeIndex("tall"), -1);
    skin->SetBlendShapeWeight(2, 50);
    // -1 is also what an unknown name yields, so the result of a failed name lookup can be passed
    // to the setter without effect.
    skin->SetBlendShapeWeight(-1, 50);
    EXPECT_EQ(skin->GetBlendShapeWeight(2), 0);
    EXPECT_EQ(skin->DeformedMesh(), skin->mesh.get()) << "weights for shapes the mesh lacks are ignored";
    skin->SetBlendShapeWeight(skin->GetBlendShapeIndex("fat"), 25);
    EXPECT_EQ(skin->GetBlendShapeWeight(1), 25);
}

TEST_F(SkinnedMeshRendererTest, ANewMeshIsFollowed) {
    skin->SetBlendShapeWeight(1, 100);
    EXPECT_FLOAT_EQ(skin->DeformedMesh()->positions[0].x, 2);
    auto other = BodyMesh();
    other->positions[0] = {10, 0, 0};
    // The mesh is a plain field and no setter runs, so the swap has to be noticed on the next
    // DeformedMesh call even though no weight changed.
    skin->mesh = other;
    EXPECT_FLOAT_EQ(skin->DeformedMesh()->positions[0].x, 11) << "weights carry over to the same shapes";
    // Without a mesh there is nothing to draw and no shapes to count; both queries still have to
    // answer.
    skin->mesh = nullptr;
    EXPECT_EQ(skin->DeformedMesh(), nullptr);
    EXPECT_EQ(skin->BlendShapeCount(), 0);
}

TEST_F(SkinnedMeshRendererTest, AFollowerTakesItsSourcesWeightsShapeByShape) {
    auto* arm = tw.world.CreateObject("Arm")->AddComponent<SkinnedMeshRenderer>();
    arm->mesh = BodyMesh();
    arm->weightSource = Ref<SkinnedMeshRenderer>(skin);
    const struct {
        // x0 is the expected x of the follower's vertex 0. The row with both weights at zero
        // checks that the follower also returns to the undeformed value.
        float thin, fat, x0;
    } cases[] = {{80, 0, 0.6f}, {0, 100, 2}, {0, 0, 1}, {50, 50, 1.25f}};
    for (const auto& c : cases) {
        skin->SetBlendShapeWeight(0, c.thin);
        skin->SetBlendShapeWeight(1, c.fat);
        // The getter reports the source's weight, although nothing has been set on the arm itself
        // so far.
        EXPECT_EQ(arm->GetBlendShapeWeight(0), c.thin);
        EXPECT_EQ(arm->GetBlendShapeWeight(1), c.fat);
        EXPECT_NEAR(arm->DeformedMesh()->positions[0].x, c.x0, 1e-5f) << "thin " << c.thin << " fat " << c.fat;
    }
    // Its own weights are overruled while it follows, and come back once the source is gone.
    skin->SetBlendShapeWeight(0, 0);
    skin->SetBlendShapeWeight(1, 100);
    // The arm's own "fat" is 0 while the source has 100, so x = 2 below can only come from the
    // source.
    arm->SetBlendShapeWeight(1, 0);
    EXPECT_NEAR(arm->DeformedMesh()->positions[0].x, 2, 1e-5f);
    // After this skin must not be touched. The arm still holds its reference, which now has to
    // count as no source, so its own weight of 20 gives 1 + 0.2 = 1.2.
    tw.world.DestroyNow(&skin->Owner());
    arm->SetBlendShapeWeight(1, 20);
    EXPECT_EQ(arm->GetBlendShapeWeight(1), 20);
    EXPECT_NEAR(arm->DeformedMesh()->positions[0].x, 1.2f, 1e-5f);
}

TEST_F(SkinnedMeshRendererTest, FollowersThatPointAtEachOtherOrThemselvesStillAnswer) {
    auto* a = tw.world.CreateObject("A")->AddComponent<SkinnedMeshRenderer>();
    a->mesh = BodyMesh();
    skin->weightSource = Ref<SkinnedMeshRenderer>(a);
    a->weightSource = Ref<SkinnedMeshRenderer>(skin);
    skin->SetBlendShapeWeight(1, 40);
    a->SetBlendShapeWeight(1, 60);
    // One step: each shows the other's own weight, no endless chase.
    EXPECT_EQ(skin->GetBlendShapeWeight(1), 60);
    EXPECT_EQ(a->GetBlendShapeWeight(1), 40);
    auto* self = tw.world.CreateObject("Self")->AddComponent<SkinnedMeshRenderer>();
    self->mesh = BodyMesh();
    // A renderer that names itself as source ends up with its own weights: 80 of "thin" gives 0.6.
    self->weightSource = Ref<SkinnedMeshRenderer>(self);
    self->SetBlendShapeWeight(0, 80);
    EXPECT_NEAR(self->DeformedMesh()->positions[0].x, 0.6f, 1e-5f);
}

TEST(SkinnedMeshSceneTest, DataFilesGiveTheMeshAndStartingWeights) {
    test::TempDir root;
    std::filesystem::create_directories(root.Path() / "Meshes");
    // The stream is a temporary, closed at the end of this statement, so the file is complete on
    // disk before the loader opens it. Deltas are listed sparsely, with "i" naming the vertex they
    // move.
    std::ofstream(root.Path() / "Meshes/body.mesh.json") << R"({
        "vertices": [{"p": [0, 0, 0]}, {"p": [1, 0, 0]}, {"p": [0, 1, 0]}],
        "indices": [0, 1, 2],
        "blendShapes": [{"name": "thin", "deltas": [{"i": 1, "p": [-1, 0, 0]}]},
                        {"name": "fat", "deltas": [{"i": 1, "p": [1, 0, 0]}]}]})";
    // The world is rooted at the temporary directory, which is how "Meshes/body" in the scene
    // finds the file written above.
    test::TestWorld tw(root.Path());
    const Json tree = Json::parse(R"({"name": "Hero", "components": [
        {"type": "SkinnedMeshRenderer", "mesh": "Meshes/body", "blendShapeWeights": [0, 50]}]})");
    SceneObject* hero = SceneLoader::BuildTree(tw.world, tree, "hero.json", nullptr);
    tw.world.Awaken(hero);
    auto* skin = hero->GetComponentInChildren<SkinnedMeshRenderer>();
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->GetBlendShapeWeight(1), 50);
    // Weights in the scene are matched by position, so 50 belongs to "fat", and vertex 1 moves
    // from x = 1 by half of its delta of 1.
    EXPECT_FLOAT_EQ(skin->DeformedMesh()->positions[1].x, 1.5f);
}

} // namespace
} // namespace mp
