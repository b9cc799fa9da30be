// Camera: projection of known points, the clip-space convention, round trips between world, viewport
// and screen points, viewport rectangles, and finding the main and interface cameras by tag.
#include "UiFixture.h"

#include <gmock/gmock.h>

using namespace mp;
using mp::test::ExpectNear;

namespace {

class CameraTest : public ::testing::Test {
protected:
    CameraTest() { world.SetScreenSize({540, 960}); }

    Camera* MakeCamera(const std::string& name, Vec3 position, Vec3 euler, const std::string& tag = Camera::kMainCameraTag) {
        SceneObject* o = world.CreateObject(name);
        o->SetTag(tag);
        o->GetTransform().SetPosition(position);
        o->GetTransform().SetEulerAngles(euler);
        return o->AddComponent<Camera>();
    }

    test::TestWorld tw;
    World& world = tw.world;
};

// 540 x 960 gives an aspect of 0.5625; a 90 degree vertical view spans as far up as ahead.
constexpr float kAspect = 540.0f / 960.0f;

TEST_F(CameraTest, PerspectiveProjectsKnownPointsToPixels) {
    Camera* cam = MakeCamera("Main", {0, 0, 0}, {0, 0, 0});
    cam->fieldOfView = 90;
    struct Case {
        Vec3 world;
        Vec3 screen;
    };
    const Case cases[] = {
        {{0, 0, 10}, {270, 480, 10}},                       // straight ahead: the centre
        {{0, 10, 10}, {270, 960, 10}},                      // top edge
        {{10 * kAspect, 0, 10}, {540, 480, 10}},            // right edge: +X is right
        {{-2.5f * kAspect, -2.5f, 5}, {135, 240, 5}},       // halfway to the lower left corner
        {{0, 0, 0.5f}, {270, 480, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.world.x) + "," + testing::PrintToString(c.world.y) + "," +
                     testing::PrintToString(c.world.z));
        ExpectNear(cam->WorldToScreenPoint(c.world), c.screen);
        ExpectNear(cam->WorldToViewportPoint(c.world), {c.screen.x / 540, c.screen.y / 960, c.screen.z});
    }
}

// With a narrowest width the camera keeps on a tall screen what it shows across a 9:16 one: a point at
// the 9:16 view's side edge stays at the side edge; screens at least that wide are left as they are.
TEST_F(CameraTest, ANarrowScreenKeepsTheWidthOfTheNarrowestAspect) {
    Camera* cam = MakeCamera("Main", {0, 0, 0}, {0, 0, 0});
    cam->fieldOfView = 72;
    cam->minWidthAspect = kAspect;
    const float halfWidth = std::tan(glm::radians(36.0f)) * kAspect * 10;  // across a 9:16 view, 10 ahead
    struct Case {
        Vec2 screen;
        float minWidth;
        float edgeX;  // where the 9:16 view's right edge lands, viewport units
        float fov;
    };
    for (const Case& c : {Case{{540, 960}, kAspect, 1, 72}, Case{{1080, 2340}, kAspect, 1, 0}, Case{{720, 1680}, kAspect, 1, 0},
                          Case{{1280, 720}, kAspect, 0, 72}, Case{{1080, 2340}, 0, 0, 72}}) {
        SCOPED_TRACE(std::to_string(int(c.screen.x)) + "x" + std::to_string(int(c.screen.y)));
        world.SetScreenSize(c.screen);
        cam->minWidthAspect = c.minWidth;
        if (c.edgeX > 0) EXPECT_NEAR(cam->WorldToViewportPoint({halfWidth, 0, 10}).x, c.edgeX, 1e-4f);
        if (c.fov > 0) EXPECT_FLOAT_EQ(cam->VerticalFieldOfView(), c.fov);
        else EXPECT_GT(cam->VerticalFieldOfView(), 72);
        // Points and rays still agree.
        const Vec3 p{1.5f, -2, 10};
        ExpectNear(cam->ViewportToWorldPoint(cam->WorldToViewportPoint(p)), p, 1e-3f);
    }
}

TEST_F(CameraTest, PositiveYawTurnsTheViewTowardRight) {
    // Yaw 90: forward is +X and the camera's right is -Z (left-handed world).
    Camera* cam = MakeCamera("Main", {0, 1, 0}, {0, 90, 0});
    cam->fieldOfView = 90;
    ExpectNear(cam->WorldToScreenPoint({10, 1, 0}), {270, 480, 10});
    ExpectNear(cam->WorldToScreenPoint({10, 1, -10 * kAspect}), {540, 480, 10});
    // A point behind the camera reports a negative distance.
    EXPECT_LT(cam->WorldToScreenPoint({-10, 1, 0}).z, 0);
}

TEST_F(CameraTest, OrthographicMapsItsSizeToTheScreenEdges) {
    Camera* cam = MakeCamera("Ui", {0, 0, -10}, {0, 0, 0}, Camera::kUiCameraTag);
    cam->orthographic = true;
    cam->orthographicSize = 5;
    ExpectNear(cam->WorldToScreenPoint({0, 0, 0}), {270, 480, 10});
    ExpectNear(cam->WorldToScreenPoint({5 * kAspect, 5, 0}), {540, 960, 10});
    ExpectNear(cam->WorldToScreenPoint({-5 * kAspect, -5, 30}), {0, 0, 40});
}

// Clip space as documented: x, y, z in [-w, w], z from -w at near to +w at far, w = distance ahead.
TEST_F(CameraTest, ProjectionGivesTheDocumentedClipSpace) {
    for (bool ortho : {false, true}) {
        SCOPED_TRACE(ortho ? "orthographic" : "perspective");
        Camera* cam = MakeCamera(ortho ? "O" : "P", {2, 3, -4}, {10, 30, 0});
        cam->orthographic = ortho;
        cam->nearClipPlane = 0.5f;
        cam->farClipPlane = 200;
        const Transform& t = cam->GetTransform();
        const Mat4 vp = cam->ViewProjectionMatrix();
        for (float distance : {0.5f, 7.0f, 200.0f}) {
            const Vec3 p = t.Position() + t.Forward() * distance + t.Right() * 0.1f + t.Up() * 0.2f;
            const Vec4 clip = vp * Vec4(p, 1);
            EXPECT_NEAR(clip.w, ortho ? 1.0f : distance, 1e-3f);
            const float depth = clip.z / clip.w;
            if (distance == 0.5f) {
                EXPECT_NEAR(depth, -1, 1e-4f);
            } else if (distance == 200.0f) {
                EXPECT_NEAR(depth, 1, 1e-4f);
            } else {
                EXPECT_TRUE(depth > -1 && depth < 1) << depth;
            }
            // The matrix and the point conversion agree.
            const Vec3 screen = cam->WorldToScreenPoint(p);
            ExpectNear(Vec2(screen), (Vec2(clip) / clip.w * 0.5f + 0.5f) * Vec2(540, 960));
            // Right of the view axis lands right of the centre, above it lands above.
            EXPECT_GT(screen.x, 270);
            EXPECT_GT(screen.y, 480);
        }
    }
}

TEST_F(CameraTest, WorldScreenAndViewportPointsRoundTrip) {
    struct Setup {
        const char* name;
        bool ortho;
        Vec3 position, euler;
        Vec4 rect;
    };
    const Setup setups[] = {
        {"perspective, turned", false, {1, 4, -9}, {20, -35, 5}, {0, 0, 1, 1}},
        {"perspective, part of the screen", false, {0, 2, -5}, {0, 10, 0}, {0.25f, 0.5f, 0.5f, 0.5f}},
        {"orthographic, turned", true, {-3, 1, -10}, {10, 20, 0}, {0, 0, 1, 1}},
    };
    const Vec3 points[] = {{0, 0, 0}, {2, 1, 5}, {-4, 3, 8}, {0.5f, -1, 3}};
    for (const Setup& s : setups) {
        SCOPED_TRACE(s.name);
        Camera* cam = MakeCamera(s.name, s.position, s.euler);
        cam->orthographic = s.ortho;
        cam->rect = s.rect;
        for (const Vec3& p : points) {
            const Vec3 screen = cam->WorldToScreenPoint(p);
            ExpectNear(cam->ScreenToWorldPoint(screen), p, 1e-3f);
            ExpectNear(cam->ViewportToScreenPoint(cam->ScreenToViewportPoint(screen)), screen, 1e-3f);
            // The ray through the pixel passes through the point.
            const Ray ray = cam->ScreenPointToRay(Vec2(screen));
            EXPECT_NEAR(glm::length(ray.direction), 1, 1e-5f);
            const Vec3 toPoint = p - ray.origin;
            EXPECT_NEAR(glm::length(glm::cross(toPoint, ray.direction)), 0, 2e-3f);
            EXPECT_GT(glm::dot(toPoint, ray.direction), 0);
        }
    }
}

TEST_F(CameraTest, ViewportRectPlacesTheViewOnItsPartOfTheScreen) {
    Camera* cam = MakeCamera("Main", {0, 0, 0}, {0, 0, 0});
    cam->rect = {0.5f, 0.25f, 0.5f, 0.5f};
    const Vec4 px = cam->PixelRect();
    EXPECT_EQ(px, Vec4(270, 240, 270, 480));
    EXPECT_FLOAT_EQ(cam->Aspect(), 270.0f / 480.0f);
    ExpectNear(cam->WorldToScreenPoint({0, 0, 10}), {405, 480, 10});
    ExpectNear(cam->ScreenToViewportPoint(Vec2(270, 240)), {0, 0});
    ExpectNear(cam->ScreenToViewportPoint(Vec2(540, 720)), {1, 1});
    ExpectNear(cam->ViewportToScreenPoint(Vec2(0.5f, 0.5f)), {405, 480});
}

TEST_F(CameraTest, AnEmptyScreenKeepsTheAspectFinite) {
    Camera* cam = MakeCamera("Main", {0, 0, 0}, {0, 0, 0});
    world.SetScreenSize({0, 0});
    EXPECT_FLOAT_EQ(cam->Aspect(), 1);
    const Mat4 p = cam->ProjectionMatrix();
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_TRUE(std::isfinite(p[c][r]));
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedMainCamera) {
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera* untagged = MakeCamera("Other", {}, {}, "Untagged");
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera* ui = MakeCamera("Ui", {}, {}, Camera::kUiCameraTag);
    Camera* first = MakeCamera("First", {}, {});
    Camera* second = MakeCamera("Second", {}, {});
    EXPECT_EQ(Camera::Main(), first);
    EXPECT_EQ(Camera::Main(world), first);
    EXPECT_EQ(Camera::Ui(world), ui);

    first->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), second);
    second->Owner().SetActive(false);
    EXPECT_EQ(Camera::Main(), nullptr);
    first->SetEnabled(true);
    EXPECT_EQ(Camera::Main(), first);
    // The tag is read when asked, not when the camera was enabled.
    first->Owner().SetTag("Untagged");
    untagged->Owner().SetTag(Camera::kMainCameraTag);
    EXPECT_EQ(Camera::Main(), untagged);
    world.DestroyNow(&untagged->Owner());
    EXPECT_EQ(Camera::Main(), nullptr);
}

TEST_F(CameraTest, SortedCamerasFollowDepth) {
    Camera* a = MakeCamera("A", {}, {});
    Camera* b = MakeCamera("B", {}, {});
    Camera* c = MakeCamera("C", {}, {});
    a->depth = 1;
    b->depth = -1;
    c->depth = 1;
    EXPECT_THAT(world.System<CameraList>().Sorted(), testing::ElementsAre(b, a, c));
}

} // namespace
