// Static batching: renderers that stay put are merged without changing the picture, leave their batch
// when they move, change or go, and a stage of many boxes takes few draw calls. Far forms of moving meshes.
#include "RenderFixture.h"

#include "engine/scene/Rotator.h"
#include "platform/sdl/MeshPass.h"

using namespace mp;
using mp::test::Rgb;

#ifdef MP_HAVE_SDL
namespace {

class BatchingTest : public test::RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        if (IsSkipped()) return;
        camera = AddCamera({0, 8, -12}, {30, 0, 0});
    }
    // Two materials on a grid of boxes, lit so that the merged normals matter too.
    void AddGrid(int columns, int rows) {
        const auto orange = MakeMaterial(Color(1, 0.5f, 0.1f, 1), ShaderKind::Lit);
        const auto teal = MakeMaterial(Color(0.1f, 0.7f, 0.7f, 1), ShaderKind::Lit);
        for (int x = 0; x < columns; ++x)
            for (int z = 0; z < rows; ++z) {
                MeshRenderer* r = AddBox("Box", {x * 1.5f - columns * 0.75f, 0, z * 1.5f}, {1, 0.5f + 0.1f * (x % 3), 1},
                                         (x + z) % 2 ? orange : teal);
                r->Owner().GetTransform().SetLocalEulerAngles({0, 15.0f * (z % 4), 0});
            }
    }
    // Share of pixels that differ by more than `tolerance` in some channel.
    static float Difference(const Pixels& a, const Pixels& b, int tolerance = 3) {
        size_t differ = 0;
        for (size_t i = 0; i < a.rgba.size(); i += 4)
            for (int c = 0; c < 3; ++c)
                if (std::abs(a.rgba[i + c] - b.rgba[i + c]) > tolerance) {
                    ++differ;
                    break;
                }
        return static_cast<float>(differ) / static_cast<float>(a.rgba.size() / 4);
    }
    Camera* camera = nullptr;
};

TEST_F(BatchingTest, MergingStaticRenderersLeavesThePictureAsItWas) {
    AddGrid(6, 8);
    const Pixels dynamic = Frames(1);
    ASSERT_EQ(renderer->Meshes().StaticBatchCount(), 0u) << "nothing has stayed put yet";
    const Pixels merged = Frames(3);
    ASSERT_GT(renderer->Meshes().StaticRendererCount(), 40u);
    EXPECT_LT(Difference(dynamic, merged), 0.002f);
}

// Moving meshes far off are drawn in their far forms: a fraction of the triangles, the same picture.
TEST_F(BatchingTest, FarMovingMeshesTakeFewerTrianglesAndLookTheSame) {
    const auto ball = Primitives::Sphere(0.5f, 64, 32);
    const auto lit = MakeMaterial(Color(0.9f, 0.6f, 0.2f, 1), ShaderKind::Lit);
    // A big one near the eye, which must keep its shape, and a row going off into the distance.
    AddBox("Near", {0, 2.5f, -3}, Vec3(3), lit, ball)->Owner().AddComponent<Rotator>()->degreesPerSecond = {0, 30, 0};
    for (int i = 0; i < 12; ++i) {
        MeshRenderer* r = AddBox("Ball", {(i % 3 - 1) * 2.5f, 0.5f, 8.0f + i * 8.0f}, Vec3(1.6f), lit, ball);
        r->Owner().AddComponent<Rotator>()->degreesPerSecond = {0, 30, 0};  // never joins a static batch
    }
    Frames(3);
    auto draw = [&](float formPixels, int& triangles) {
        renderer->GetEnvironment().formPixels = formPixels;
        const Pixels picture = Frames(1);
        triangles = renderer->Stats().triangles;
        return picture;
    };
    int whole = 0, far = 0;
    const Pixels exact = draw(0, whole);
    const Pixels cheap = draw(1, far);
    EXPECT_EQ(whole, 13 * 64 * 31 * 2);  // every ball whole
    EXPECT_LT(far, whole / 2);
    // The balls' pixels: those not of the sky's colours (all of them far bluer than the orange balls).
    int balls = 0, outline = 0;
    for (size_t i = 0; i < exact.rgba.size(); i += 4) {
        const bool ball = exact.rgba[i + 2] < 150;
        balls += ball ? 1 : 0;
        outline += ball != (cheap.rgba[i + 2] < 150) ? 1 : 0;
    }
    ASSERT_GT(balls, 2000);
    const float share = Difference(exact, cheap, 24) * static_cast<float>(exact.rgba.size() / 4) / static_cast<float>(balls);
    EXPECT_LT(share, 0.01f) << "of the balls' pixels changed colour";
    // Outlines move by a pixel here and there at most (forms of 8 times the error move about 50).
    EXPECT_LE(outline, 20) << "pixels changed between ball and sky";
}

// The sea, far wider than a cell, is drawn after the road standing over it however near it comes; the
// rest nearest first.
TEST(BatchingOrder, BackdropsGoLastAndTheRestNearestFirst) {
    const Vec3 eye{0, 10, -5};
    const Bounds sea{{-350, -3, -350}, {350, -3, 350}};
    const Bounds nearRoad{{-3, -0.5f, 0}, {3, 0, 36}}, farRoad{{-3, -0.5f, 72}, {3, 0, 108}};
    const Bounds column{{-2, 0, 200}, {2, 85, 201}};  // tall, but no backdrop
    auto before = [&](const Bounds& a, const Bounds& b) { return MeshPass::DrawOrder(a, eye) < MeshPass::DrawOrder(b, eye); };
    EXPECT_TRUE(before(nearRoad, farRoad));
    EXPECT_TRUE(before(farRoad, column));
    EXPECT_TRUE(before(column, sea));
    EXPECT_TRUE(before(farRoad, sea));
    EXPECT_FALSE(before(sea, nearRoad));
}

TEST_F(BatchingTest, ARendererThatMovesOrGoesLeavesItsBatch) {
    const auto red = MakeMaterial(Color(1, 0, 0, 1));
    MeshRenderer* a = AddBox("A", {-2, 0, 0}, Vec3(1), red);
    MeshRenderer* b = AddBox("B", {2, 0, 0}, Vec3(1), red);
    Frames(4);
    ASSERT_EQ(renderer->Meshes().StaticRendererCount(), 2u);

    a->Owner().GetTransform().SetLocalPosition({-2, 3, 0});
    Pixels p = Frames(1);
    Vec3 now = camera->WorldToViewportPoint({-2, 3, -0.5f}), before = camera->WorldToViewportPoint({-2, 0, -0.5f});
    EXPECT_EQ(Share(p, now.x - 0.01f, now.y - 0.01f, now.x + 0.01f, now.y + 0.01f, {255, 0, 0}), 1.0f) << "drawn where it went";
    EXPECT_EQ(Share(p, before.x - 0.01f, before.y - 0.01f, before.x + 0.01f, before.y + 0.01f, {255, 0, 0}), 0.0f) << "not where it was";

    world.DestroyNow(&b->Owner());
    p = Frames(1);
    const Vec3 gone = camera->WorldToViewportPoint({2, 0, -0.5f});
    EXPECT_EQ(Share(p, gone.x - 0.01f, gone.y - 0.01f, gone.x + 0.01f, gone.y + 0.01f, {255, 0, 0}), 0.0f) << "destroyed";

    a->Owner().SetActive(false);
    p = Frames(4);
    EXPECT_EQ(Count(p, 0, 0, 1, 1, {255, 0, 0}, 8), 0) << "deactivated";
    EXPECT_EQ(renderer->Meshes().StaticRendererCount(), 0u);
}

TEST_F(BatchingTest, AColourChangeOnABatchedRenderersOwnMaterialShowsAtOnce) {
    MeshRenderer* r = AddBox("Box", {0, 0, 0}, Vec3(2), MakeMaterial(Color(1, 0, 0, 1)));
    Material* own = r->GetMaterial(0);
    Frames(4);
    ASSERT_EQ(renderer->Meshes().StaticRendererCount(), 1u);
    own->color = Color(0, 0, 1, 1);
    const Pixels p = Frames(1);
    const Vec3 v = camera->WorldToViewportPoint({0, 0, -1});
    EXPECT_EQ(Share(p, v.x - 0.02f, v.y - 0.02f, v.x + 0.02f, v.y + 0.02f, {0, 0, 255}), 1.0f);
}

// A stage-sized scene: 200 pieces of a floor, two walls and a dozen obstacles, on four materials.
TEST_F(BatchingTest, TwoHundredRoadPiecesTakeFewDrawCallsOnceSettled) {
    const auto floor = MakeMaterial(Color(0.95f, 0.9f, 0.8f, 1), ShaderKind::Lit);
    const auto left = MakeMaterial(Color(0.7f, 0.4f, 1, 1), ShaderKind::Lit);
    const auto right = MakeMaterial(Color(0.3f, 0.9f, 0.4f, 1), ShaderKind::Lit);
    const auto block = MakeMaterial(Color(1, 0.3f, 0.3f, 1), ShaderKind::Lit);
    for (int piece = 0; piece < 200; ++piece) {
        const float z = piece * 10.0f;
        AddBox("Floor", {0, -0.25f, z}, {8, 0.5f, 10}, floor);
        AddBox("Left", {-4.25f, 0.5f, z}, {0.5f, 1, 10}, left);
        AddBox("Right", {4.25f, 0.5f, z}, {0.5f, 1, 10}, right);
        for (int k = 0; k < 12; ++k) AddBox("Block", {-3 + (k % 4) * 2.0f, 0.5f, z - 4 + (k / 4) * 3.0f}, Vec3(0.6f), block);
    }
    Frames(3);
    EXPECT_EQ(renderer->Meshes().StaticRendererCount(), 200u * 15u);
    EXPECT_LT(renderer->Stats().drawCalls, 60);
}

} // namespace
#endif
