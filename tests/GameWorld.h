// The real game scene in a headless world: its own data folder, fixed 60 Hz frames, taps on widgets.
#pragma once
#include "TestWorld.h"

#include "engine/assets/AssetDatabase.h"
#include "engine/runner/GameHost.h"
#include "engine/runner/Options.h"
#include "engine/scene/World.h"
#include "engine/ui/UiEventSystem.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mp::test {

class GameWorld {
public:
    static constexpr float kDt = 1.0f / 60.0f;

    // `sets` are scene overrides as on the command line ("MyGameLogic.editorMode" = "true"); `ads` is a
    // --ads mode of the simulated ad network; `screen` the screen's size in pixels.
    explicit GameWorld(std::vector<std::pair<std::string, std::string>> sets = {}, const std::filesystem::path& dataDir = {},
                       std::vector<std::string> overlays = {}, std::string ads = {}, Vec2 screen = {540, 960}) {
        Options options;
        options.headless = true;
        options.dataDir = dataDir.empty() ? data.Path().string() : dataDir.string();
        options.sets = std::move(sets);
        options.assetDirs = std::move(overlays);
        options.ads = std::move(ads);
        options.width = static_cast<int>(screen.x);
        options.height = static_cast<int>(screen.y);
        options.assetRoot = MP_ASSET_DIR;
        world = std::make_unique<World>();
        GameHost::LoadGame(*world, options);
    }
    // Makes this world the one Instance() answers for until the scope goes (for tests holding two).
    World::Scope Use() const { return World::Scope(*world); }

    void Frame() {
        world->Step(kDt);
        world->EndOfFrame();
        world->Input().down = world->Input().up = false;
    }
    void Seconds(double s) {
        for (int i = 0, n = static_cast<int>(s / kDt + 0.5); i < n; ++i) Frame();
    }
    // A tap on the centre of the widget on the object of that name: down one frame, up the next.
    void Press(const std::string& name) {
        std::optional<Vec2> at = world->System<UiEventSystem>().PressPoint(name);
        ASSERT_TRUE(at.has_value()) << "no widget named " << name;
        Pointer& p = world->Input();
        p.down = p.held = true;
        p.position = *at;
        Frame();
        p.up = true;
        p.held = false;
        Frame();
    }
    void PointerDown(Vec2 viewport) {
        Pointer& p = world->Input();
        p.down = p.held = true;
        p.position = viewport * world->ScreenSize();
    }
    void PointerMove(Vec2 viewport) { world->Input().position = viewport * world->ScreenSize(); }
    void PointerUp() {
        world->Input().up = true;
        world->Input().held = false;
    }

    TempDir data;
    std::unique_ptr<World> world;
};

} // namespace mp::test
