// A hidden window with the desktop renderer and a small world built in code, rendered offscreen and read
// back. Tests skip themselves where no display server can be reached.
#pragma once
#include "TestWorld.h"

#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

#include <gtest/gtest.h>

#ifdef MP_HAVE_SDL
#include "platform/sdl/GlWindow.h"
#include "platform/sdl/RenderTarget.h"
#include "platform/sdl/SceneRenderer.h"
#endif

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

namespace mp::test {

// A colour read from the picture, 0..255 per channel.
struct Rgb {
    int r = 0, g = 0, b = 0;
};
inline std::ostream& operator<<(std::ostream& out, const Rgb& c) { return out << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")"; }

#ifdef MP_HAVE_SDL
class RenderFixture : public ::testing::Test {
protected:
    static constexpr int kWidth = 180;
    static constexpr int kHeight = 320;

    void SetUp() override {
        if (!Window()) GTEST_SKIP() << "no display for the renderer: " << SkipReason();
        std::string error;
        renderer = std::make_unique<SceneRenderer>();
        ASSERT_TRUE(renderer->Init(error)) << error;
        world.SetScreenSize({kWidth, kHeight});
        target.Resize(kWidth, kHeight);
    }
    void TearDown() override { renderer.reset(); }

    // A perspective camera at `position` turned by Euler angles (degrees), drawing the sky behind.
    Camera* AddCamera(Vec3 position, Vec3 euler = {0, 0, 0}, const std::string& name = "Camera") {
        SceneObject* o = world.CreateObject(name);
        o->SetTag(Camera::kMainCameraTag);
        o->GetTransform().SetLocalPosition(position);
        o->GetTransform().SetLocalEulerAngles(euler);
        auto* camera = o->AddComponent<Camera>();
        camera->fieldOfView = 60;
        camera->farClipPlane = 200;
        return camera;
    }
    static std::shared_ptr<Material> MakeMaterial(Color color, ShaderKind shader = ShaderKind::Unlit) {
        auto m = std::make_shared<Material>();
        m->color = color;
        m->shader = shader;
        return m;
    }
    MeshRenderer* AddBox(const std::string& name, Vec3 position, Vec3 scale, std::shared_ptr<Material> material,
                         std::shared_ptr<Mesh> mesh = nullptr) {
        SceneObject* o = world.CreateObject(name);
        o->GetTransform().SetLocalPosition(position);
        o->GetTransform().SetLocalScale(scale);
        auto* r = o->AddComponent<MeshRenderer>();
        r->mesh = mesh ? mesh : UnitBox();
        r->castShadow = false;
        r->SetSharedMaterials({std::move(material)});
        return r;
    }
    std::shared_ptr<Mesh> UnitBox() {
        if (!m_box) m_box = Primitives::Box();
        return m_box;
    }
    // An overlay canvas (1080 x 1920 reference units) and an image on it.
    Canvas* AddCanvas() {
        SceneObject* o = world.CreateObject("Canvas");
        return o->AddComponent<Canvas>();
    }
    Image* AddImage(Canvas& canvas, const std::string& name, Vec2 anchor, Vec2 pivot, Vec2 position, Vec2 size, Color color) {
        SceneObject* o = world.CreateObject(name, &canvas.Owner());
        auto* rt = o->AddComponent<RectTransform>();
        rt->SetAnchorMin(anchor);
        rt->SetAnchorMax(anchor);
        rt->SetPivot(pivot);
        rt->SetAnchoredPosition(position);
        rt->SetSizeDelta(size);
        auto* image = o->AddComponent<Image>();
        image->color = color;
        return image;
    }

    // Runs frames as the desktop loop does (step, render, end of frame) and reads the last picture.
    Pixels Frames(int n = 1) {
        for (int i = 0; i < n; ++i) {
            world.Input().down = world.Input().up = false;
            world.Step(TestWorld::kDt);
            renderer->Render(world, target);
            world.EndOfFrame();
        }
        Pixels picture = target.Read();
        // MP_RENDER_DUMP=DIR keeps each test's last picture, to look at when a check fails.
        if (const char* dir = std::getenv("MP_RENDER_DUMP")) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            std::string error;
            SavePng(picture, std::filesystem::path(dir) / (std::string(info->name()) + ".png"), error);
        }
        return picture;
    }
    // Pixel (x, y) with (0,0) at the bottom left; fractions of the picture for readability.
    // The share of a rectangle's pixels (fractions of the picture) within `tolerance` of a colour.
    static float Share(const Pixels& p, float x0, float y0, float x1, float y1, Rgb color, int tolerance = 8) {
        const int all = Count(p, x0, y0, x1, y1, {0, 0, 0}, 255);
        return all ? static_cast<float>(Count(p, x0, y0, x1, y1, color, tolerance)) / static_cast<float>(all) : 0.0f;
    }
    static Rgb At(const Pixels& p, float fx, float fy) {
        const int x = std::clamp(static_cast<int>(fx * p.width), 0, p.width - 1);
        const int y = std::clamp(static_cast<int>(fy * p.height), 0, p.height - 1);
        const uint8_t* c = p.At(x, y);
        return {c[0], c[1], c[2]};
    }
    // How many pixels in a rectangle (fractions) are within `tolerance` of a colour.
    static int Count(const Pixels& p, float x0, float y0, float x1, float y1, Rgb color, int tolerance = 40) {
        int n = 0;
        for (int y = static_cast<int>(y0 * p.height); y < static_cast<int>(y1 * p.height); ++y)
            for (int x = static_cast<int>(x0 * p.width); x < static_cast<int>(x1 * p.width); ++x) {
                const uint8_t* c = p.At(x, y);
                if (std::abs(c[0] - color.r) <= tolerance && std::abs(c[1] - color.g) <= tolerance && std::abs(c[2] - color.b) <= tolerance) ++n;
            }
        return n;
    }

    // One hidden window for the whole test program, left open until it exits: closing it would unload the
    // GL driver, whose memory would then look leaked to the sanitizer's exit check.
    static GlWindow* Window() {
        static GlWindow* window = [] {
            WindowOptions options;
            options.hidden = true;
            options.width = kWidth;
            options.height = kHeight;
            return GlWindow::Create(options, SkipReason()).release();
        }();
        return window;
    }
    static std::string& SkipReason() {
        static std::string reason;
        return reason;
    }

    TestWorld fixture;
    World& world = fixture.world;
    std::unique_ptr<SceneRenderer> renderer;
    RenderTarget target;

private:
    std::shared_ptr<Mesh> m_box;
};
#endif

} // namespace mp::test
