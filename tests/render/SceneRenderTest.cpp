// The renderer draws a scene built in code where it should: boxes by position, cameras by viewport,
// depth order and culling mask, clear flags, blended parts, blob shadows, and the interface on top.
#include "RenderFixture.h"

#include "engine/scene/Layers.h"

#include <nlohmann/json.hpp>

#include <fstream>

using namespace mp;
using mp::test::Rgb;

#ifdef MP_HAVE_SDL
namespace {

class SceneRenderTest : public test::RenderFixture {
protected:
    // Looking straight down from 20 units up on a white floor, over black; for the blob shadows.
    Camera* TopDownOverWhiteFloor() {
        Camera* camera = AddCamera({0, 20, 0}, {90, 0, 0});
        camera->clearFlags = CameraClearFlags::SolidColor;
        camera->backgroundColor = Color::Black();
        AddBox("Floor", {0, -0.5f, 0}, {40, 1, 40}, MakeMaterial(Color::White()));
        return camera;
    }
    // r + g + b of the picture where a point of the world shows.
    static int Brightness(const Pixels& p, const Camera& camera, Vec3 world) {
        const Vec3 v = camera.WorldToViewportPoint(world);
        const Rgb c = At(p, v.x, v.y);
        return c.r + c.g + c.b;
    }
};

constexpr Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1};

// Unlit boxes keep their colour exactly, so a region's colour says which box is there. Where a point
// should show comes from the camera's own conversion, which game code uses too.
TEST_F(SceneRenderTest, BoxesShowWhereTheCameraPutsThemInTheLeftHandedFrame) {
    Camera* camera = AddCamera({0, 0, -10});
    struct Case {
        const char* what;
        Vec3 at;
        Color color;
        Rgb expected;
    } cases[] = {
        {"-X is on the left", {-2.5f, 0, 0}, kRed, {255, 0, 0}},
        {"the origin in the middle", {0, 0, 0}, kGreen, {0, 255, 0}},
        {"+X is on the right", {2.5f, 0, 0}, kBlue, {0, 0, 255}},
        {"+Y is up", {0, 4, 0}, Color(1, 1, 0, 1), {255, 255, 0}},
        {"+Z is away: a far box shows smaller, behind", {0, -4, 20}, Color(1, 0, 1, 1), {255, 0, 255}},
    };
    for (const Case& c : cases) AddBox(c.what, c.at, Vec3(1), MakeMaterial(c.color));
    const Pixels p = Frames();
    for (const Case& c : cases) {
        const Vec3 v = camera->WorldToViewportPoint(c.at - Vec3(0, 0, 0.5f));
        ASSERT_GT(v.x, 0.02f) << c.what;
        ASSERT_LT(v.x, 0.98f) << c.what;
        EXPECT_EQ(Share(p, v.x - 0.01f, v.y - 0.01f, v.x + 0.01f, v.y + 0.01f, c.expected), 1.0f) << c.what << ": " << At(p, v.x, v.y);
    }
    // Beside the far box, only sky.
    const Vec3 beside = camera->WorldToViewportPoint({1.5f, -4, 19.5f});
    EXPECT_EQ(Share(p, beside.x - 0.01f, beside.y - 0.01f, beside.x + 0.01f, beside.y + 0.01f, {255, 0, 255}), 0.0f);
}

// A quad whose front is the side cross(b - a, c - a) points to: here -Z, toward a camera behind it.
std::shared_ptr<Mesh> FrontQuad() {
    auto mesh = std::make_shared<Mesh>();
    mesh->positions = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
    mesh->indices = {0, 1, 2, 0, 2, 3};
    mesh->RecalculateNormals();
    return mesh;
}

TEST_F(SceneRenderTest, FrontFacesShowAndBackFacesAreCulled) {
    Camera* camera = AddCamera({0, 0, -10});
    camera->clearFlags = CameraClearFlags::SolidColor;
    camera->backgroundColor = Color::Black();
    const auto quad = FrontQuad();
    AddBox("Facing", {-2, 0, 0}, Vec3(1), MakeMaterial(kGreen), quad);
    AddBox("Away", {2, 0, 0}, Vec3(1), MakeMaterial(kRed), quad)->Owner().GetTransform().SetLocalEulerAngles({0, 180, 0});
    for (int frames : {1, 4}) {
        const Pixels p = Frames(frames);
        const Vec3 facing = camera->WorldToViewportPoint({-2, 0, 0}), away = camera->WorldToViewportPoint({2, 0, 0});
        EXPECT_EQ(Share(p, facing.x - 0.02f, facing.y - 0.02f, facing.x + 0.02f, facing.y + 0.02f, {0, 255, 0}), 1.0f) << frames;
        EXPECT_EQ(Share(p, away.x - 0.02f, away.y - 0.02f, away.x + 0.02f, away.y + 0.02f, {0, 0, 0}), 1.0f) << frames;
    }
}

TEST_F(SceneRenderTest, ClearFlagsPaintTheSkyGradientOrTheBackgroundColour) {
    Camera* camera = AddCamera({0, 0, 0});
    Pixels p = Frames();
    const Rgb top = At(p, 0.5f, 0.98f), middle = At(p, 0.5f, 0.5f);
    // A sky: bluer up high than at the horizon, and no blacks.
    EXPECT_GT(top.b, 150);
    EXPECT_LT(top.r, middle.r) << "top " << top << " horizon " << middle;
    EXPECT_GT(middle.r, 150);

    camera->clearFlags = CameraClearFlags::SolidColor;
    camera->backgroundColor = Color(0.2f, 0.4f, 0.6f, 1);
    p = Frames();
    EXPECT_EQ(Count(p, 0, 0, 1, 1, {51, 102, 153}, 1), p.width * p.height);
}

TEST_F(SceneRenderTest, CamerasDrawInDepthOrderIntoTheirViewports) {
    Camera* back = AddCamera({0, 0, -10}, {0, 0, 0}, "Back");
    back->clearFlags = CameraClearFlags::SolidColor;
    back->backgroundColor = kRed;
    back->depth = 0;
    Camera* front = AddCamera({0, 0, -10}, {0, 0, 0}, "Front");
    front->clearFlags = CameraClearFlags::SolidColor;
    front->backgroundColor = kBlue;
    front->depth = 1;
    front->rect = {0.5f, 0, 0.5f, 1};
    const Pixels p = Frames();
    EXPECT_EQ(Share(p, 0, 0, 0.49f, 1, {255, 0, 0}, 1), 1.0f) << "left half: the back camera";
    EXPECT_EQ(Share(p, 0.51f, 0, 1, 1, {0, 0, 255}, 1), 1.0f) << "right half: the front camera";
}

TEST_F(SceneRenderTest, ACameraDrawsOnlyTheLayersOfItsCullingMask) {
    Camera* camera = AddCamera({0, 0, -10});
    camera->clearFlags = CameraClearFlags::SolidColor;
    camera->backgroundColor = Color::Black();
    MeshRenderer* hidden = AddBox("Hidden", {-2, 0, 0}, Vec3(2), MakeMaterial(kRed));
    AddBox("Shown", {2, 0, 0}, Vec3(2), MakeMaterial(kGreen));
    const int uiLayer = Layers::NameToLayer("UI");
    hidden->Owner().SetLayer(uiLayer);
    camera->cullingMask = Layers::kEverything & ~(1u << uiLayer);
    // Also after the boxes have settled into static batches.
    for (int frames : {1, 4}) {
        const Pixels p = Frames(frames);
        EXPECT_EQ(Count(p, 0, 0, 1, 1, {255, 0, 0}, 8), 0) << "after " << frames;
        EXPECT_GT(Count(p, 0, 0, 1, 1, {0, 255, 0}, 8), 100) << "after " << frames;
    }
}

TEST_F(SceneRenderTest, TransparentPartsBlendOverWhatIsBehindThemFarthestFirst) {
    Camera* camera = AddCamera({0, 0, -10});
    camera->clearFlags = CameraClearFlags::SolidColor;
    camera->backgroundColor = Color::Black();
    AddBox("Wall", {0, 0, 5}, {20, 20, 1}, MakeMaterial(kRed));
    // Transparent is lit: a light that leaves these colours as they are keeps the arithmetic exact.
    renderer->GetEnvironment().ambientSky = renderer->GetEnvironment().ambientGround = Vec3(1);
    renderer->GetEnvironment().sunColor = Vec3(0);
    auto glass = MakeMaterial(Color(0, 0, 1, 0.5f), ShaderKind::Transparent);
    auto mist = MakeMaterial(Color(0, 1, 0, 0.5f), ShaderKind::Transparent);
    // Added nearest first, so only sorting puts the far one under the near one.
    AddBox("Near", {0, 0, -2}, {4, 4, 0.1f}, mist);
    AddBox("Far", {0, 0, 0}, {4, 4, 0.1f}, glass);
    const Pixels p = Frames();
    // Red, then blue at half, then green at half over that: (64, 128, 64).
    const Rgb c = At(p, 0.5f, 0.5f);
    EXPECT_NEAR(c.r, 64, 4) << c;
    EXPECT_NEAR(c.g, 128, 4) << c;
    EXPECT_NEAR(c.b, 64, 4) << c;
    EXPECT_EQ(Share(p, 0.02f, 0.02f, 0.1f, 0.1f, {255, 0, 0}, 1), 1.0f) << "red wall outside the panes";
}

TEST_F(SceneRenderTest, CastersDropADarkBlobOnTheStaticGroundBelowAndOnlyThey) {
    // Looking straight down on a white floor with two boxes held above it.
    Camera* camera = TopDownOverWhiteFloor();
    MeshRenderer* caster = AddBox("Caster", {-4, 2, 0}, Vec3(1), MakeMaterial(kRed));
    caster->castShadow = true;
    AddBox("NoCaster", {4, 2, 0}, Vec3(1), MakeMaterial(kRed));
    const Pixels p = Frames(4);
    // Just beside each box's own outline, on the floor.
    auto brightness = [&](Vec3 world) { return Brightness(p, *camera, world); };
    EXPECT_LT(brightness({-4, 0, -0.65f}), 3 * 255 - 40) << "under the caster";
    EXPECT_EQ(brightness({4, 0, -0.65f}), 3 * 255) << "under the box that casts none";
    EXPECT_EQ(brightness({0, 0, 0}), 3 * 255) << "open floor";
    EXPECT_EQ(brightness({-4, 0, -3}), 3 * 255) << "beyond the blob";
}

TEST_F(SceneRenderTest, AThinCasterOnItsEdgeStillDropsARoundedShadowAroundItsFoot) {
    // A coin-like slab standing on edge, seen from straight above: its shadow must show on both of its thin
    // sides, not as a line hidden under it that turns with it.
    Camera* camera = TopDownOverWhiteFloor();
    MeshRenderer* slab = AddBox("Slab", {0, 0.5f, 0}, {1, 1, 0.1f}, MakeMaterial(kRed));
    slab->castShadow = true;
    const Pixels p = Frames(4);
    auto brightness = [&](Vec3 world) { return Brightness(p, *camera, world); };
    EXPECT_LT(brightness({0, 0, -0.25f}), 3 * 255 - 30) << "in front of the slab";
    EXPECT_LT(brightness({0, 0, 0.25f}), 3 * 255 - 30) << "behind it";
    EXPECT_EQ(brightness({0, 0, -1.2f}), 3 * 255) << "a snug shadow, not a wide smudge";
}

// Two casters in one place (a figure of many parts) leave the same shadow as one, not a darker stack, and
// the picture stays opaque where the blobs darkened it.
TEST_F(SceneRenderTest, StackedCastersDarkenTheGroundOnceAndThePictureStaysOpaque) {
    Camera* camera = TopDownOverWhiteFloor();
    for (float x : {-4.0f, 4.0f, 4.0f}) AddBox("Caster", {x, 2, 0}, Vec3(1), MakeMaterial(kRed))->castShadow = true;
    const Pixels p = Frames(4);
    auto brightness = [&](Vec3 world) { return Brightness(p, *camera, world); };
    EXPECT_LT(brightness({-4, 0, -0.65f}), 3 * 255 - 40) << "under the single caster";
    for (float dz : {-0.65f, -0.8f, 0.7f, 0.8f}) EXPECT_NEAR(brightness({4, 0, dz}), brightness({-4, 0, dz}), 3) << "at " << dz << " beside the pair";
    int seeThrough = 0;
    for (size_t i = 3; i < p.rgba.size(); i += 4) seeThrough += p.rgba[i] != 255 ? 1 : 0;
    EXPECT_EQ(seeThrough, 0) << "pixels left with an alpha below opaque";
}

TEST_F(SceneRenderTest, OverlayCanvasImagesCoverTheSceneAtTheirPlace) {
    Camera* camera = AddCamera({0, 0, -10});
    camera->clearFlags = CameraClearFlags::SolidColor;
    camera->backgroundColor = Color::Black();
    AddBox("Box", {0, 0, 20}, Vec3(30), MakeMaterial(kRed));
    Canvas* canvas = AddCanvas();
    // Top-left corner, 270 x 270 of the 1080 x 1920 reference: a quarter of the width.
    AddImage(*canvas, "Corner", {0, 1}, {0, 1}, {0, 0}, {270, 270}, kBlue);
    Image* bar = AddImage(*canvas, "Bar", {0, 0}, {0, 0}, {0, 0}, {1080, 192}, kGreen);
    bar->imageType = ImageType::Filled;
    bar->SetFillAmount(0.5f);
    const Pixels p = Frames();
    EXPECT_EQ(Share(p, 0.01f, 0.87f, 0.24f, 0.99f, {0, 0, 255}, 1), 1.0f);
    EXPECT_EQ(Share(p, 0.3f, 0.87f, 0.99f, 0.99f, {255, 0, 0}, 1), 1.0f);
    EXPECT_EQ(Share(p, 0.01f, 0.01f, 0.49f, 0.09f, {0, 255, 0}, 1), 1.0f) << "filled half";
    EXPECT_EQ(Share(p, 0.51f, 0.01f, 0.99f, 0.09f, {255, 0, 0}, 1), 1.0f) << "unfilled half";
}

// Spinners and hammers sleep beyond the main camera's update reach; the fog must hide them before that.
TEST(SceneFogTest, NothingTheMainCameraLetsSleepIsInSight) {
    std::ifstream file(std::filesystem::path(MP_ASSET_DIR) / "Scenes" / "main.json");
    const auto scene = nlohmann::json::parse(file);
    float reach = 0;
    for (const auto& object : scene["objects"])
        if (object.value("name", "") == "MainCamera")
            for (const auto& c : object["components"])
                if (c.value("type", "") == "Camera") reach = c.value("updateReach", 0.0f);
    ASSERT_GT(reach, 0) << "the main camera culls far updates";
    const Environment environment;
    // A few units of margin: a hammer's posts stand out from its centre.
    EXPECT_GE(reach, environment.fogEnd + 5);
}

} // namespace
#endif
