// The desktop window and its OpenGL context (3.3 core; ES 3.0 when built for phones), made through SDL2.
#pragma once
#include "engine/core/Math.h"

#include <memory>
#include <string>

struct SDL_Window;

namespace mp {

struct WindowOptions {
    std::string title = "Munch Punch";
    int width = 540;
    int height = 960;
    bool hidden = false;  // for tests and benchmarks that only need the context
    bool resizable = true;
    bool fitDesktop = true;  // scaled down (aspect kept) and centred to fit the desktop's usable area
};

class GlWindow {
public:
    // Starts SDL's video part if needed, opens the window and makes its context current.
    // Null with `error` set when there is no display or no suitable OpenGL.
    static std::unique_ptr<GlWindow> Create(const WindowOptions& options, std::string& error);
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    SDL_Window* Handle() const { return m_window; }
    uint32_t Id() const;
    // Pixels of the drawable surface (more than the window size on high-density screens).
    Vec2 DrawableSize() const;
    // Window size in the units of mouse events.
    Vec2 WindowSize() const;
    void Swap();
    // Whether the GL is a software rasteriser (as under Xvfb); vsync is left off there.
    bool SoftwareGl() const { return m_software; }
    const std::string& GlRenderer() const { return m_glRenderer; }
    bool SetVsync(bool on);

private:
    GlWindow() = default;
    SDL_Window* m_window = nullptr;
    void* m_context = nullptr;
    bool m_software = false;
    bool m_ownsVideo = false;
    std::string m_glRenderer;
};

} // namespace mp
