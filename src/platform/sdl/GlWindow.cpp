// Window and context creation through SDL2; GL functions come from libepoxy.
#include "platform/sdl/GlWindow.h"

#include "engine/core/Log.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

namespace mp {

std::unique_ptr<GlWindow> GlWindow::Create(const WindowOptions& options, std::string& error) {
    std::unique_ptr<GlWindow> window(new GlWindow());
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = std::string("no display: ") + SDL_GetError();
            return nullptr;
        }
        window->m_ownsVideo = true;
    }
    if (const char* driver = SDL_GetCurrentVideoDriver(); driver && std::string(driver) == "offscreen" && !options.hidden)
        Log::Info("no display: the window is drawn offscreen (screenshots still work)");
#ifdef MP_GLES
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The scene is drawn into an offscreen target; the window only receives the finished picture.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    window->m_window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        options.width, options.height, flags);
    if (!window->m_window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    window->m_context = SDL_GL_CreateContext(window->m_window);
    if (!window->m_context) {
        error = std::string("no OpenGL 3.3 context: ") + SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(window->m_window, window->m_context);
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    window->m_glRenderer = renderer ? renderer : "";
    window->m_software = window->m_glRenderer.find("llvmpipe") != std::string::npos ||
                         window->m_glRenderer.find("softpipe") != std::string::npos ||
                         window->m_glRenderer.find("Software") != std::string::npos;
    return window;
}

GlWindow::~GlWindow() {
    if (m_context) SDL_GL_DeleteContext(m_context);
    if (m_window) SDL_DestroyWindow(m_window);
    if (m_ownsVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

uint32_t GlWindow::Id() const { return SDL_GetWindowID(m_window); }

Vec2 GlWindow::DrawableSize() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(m_window, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

Vec2 GlWindow::WindowSize() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(m_window, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

void GlWindow::Swap() { SDL_GL_SwapWindow(m_window); }

bool GlWindow::SetVsync(bool on) { return SDL_GL_SetSwapInterval(on ? 1 : 0) == 0; }

} // namespace mp
