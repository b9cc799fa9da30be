// A headless world for tests: its own asset roots and settings folder, frames at a fixed time step.
#pragma once
#include "engine/assets/AssetDatabase.h"
#include "engine/scene/World.h"
#include "engine/store/Settings.h"

#include <filesystem>
#include <random>
#include <string>

namespace mp::test {

// A temporary folder removed when the object goes.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        m_path = std::filesystem::temp_directory_path() / ("mp-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

class TestWorld {
public:
    static constexpr float kDt = 1.0f / 60.0f;

    explicit TestWorld(const std::filesystem::path& assetRoot = MP_ASSET_DIR) {
        auto& db = world.Assets();
        db.ClearOverlays();
        db.ClearCache();
        db.SetBuiltInRoot(assetRoot);
        world.SetSettings(Settings::Open(data.Path()));
    }

    // One frame; the pointer's went-down / went-up flags last for that frame only, as on a device.
    void Frame(float dt = kDt) {
        world.Step(dt);
        world.EndOfFrame();
        world.Input().down = world.Input().up = false;
    }
    // Pointer in viewport units (0,0 bottom left, 1,1 top right), applied to the next frame.
    void PointerDown(Vec2 viewport) {
        Pointer& p = world.Input();
        p.down = p.held = true;
        p.position = viewport * world.ScreenSize();
    }
    void PointerMove(Vec2 viewport) { world.Input().position = viewport * world.ScreenSize(); }
    void PointerUp() {
        Pointer& p = world.Input();
        p.up = true;
        p.held = false;
    }
    void Frames(int n, float dt = kDt) {
        for (int i = 0; i < n; ++i) Frame(dt);
    }
    void Seconds(double s, float dt = kDt) {
        const int n = static_cast<int>(s / dt + 0.5);
        Frames(n, dt);
    }

    TempDir data;
    World world;
};

} // namespace mp::test
