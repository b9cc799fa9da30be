// Window and context creation through SDL2; GL functions come from libepoxy.
#include "platform/sdl/GlWindow.h"

#include "engine/core/Log.h"
#include "platform/sdl/WindowFit.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

namespace mp {
namespace {
// Room kept for a window manager's frame before it can be asked (a title bar above, thin borders).
constexpr int kTitleBarGuess = 40;
constexpr int kBorderGuess = 4;
} // namespace

// Each step fills one member as soon as it succeeds. On an early return the unique_ptr destroys
// the half-built window, and the destructor releases exactly what was made so far.
std::unique_ptr<GlWindow> GlWindow::Create(const WindowOptions& options, std::string& error) {
    std::unique_ptr<GlWindow> window(new GlWindow());
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = std::string("no display: ") + SDL_GetError();
            return nullptr;
        }
        // Set only when this call started the video part, so closing the window does not shut down
        // video that someone else started.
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
    // SDL reads the GL attributes while it creates the window and the context, so all of them, the
    // version and profile above included, must be set before SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The scene is drawn into an offscreen target; the window only receives the finished picture.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    // Inside the desktop's usable area (panels and docks excluded), with room for a title bar until the
    // window manager tells the real frame.
    SDL_Rect bounds{};
    // Stays all zero when fitting is off or the query fails. The zero width then makes `placed`
    // false, SDL centres the window, and the frame check below is skipped.
    const Rect usable = options.fitDesktop && SDL_GetDisplayUsableBounds(0, &bounds) == 0
                            ? Rect{static_cast<float>(bounds.x), static_cast<float>(bounds.y), static_cast<float>(bounds.w), static_cast<float>(bounds.h)}
                            : Rect{};
    const Vec2 wanted{static_cast<float>(options.width), static_cast<float>(options.height)};
    const WindowFrame guess{kTitleBarGuess, kBorderGuess, kBorderGuess, kBorderGuess};
    const WindowPlacement place = PlaceWindow(wanted, usable, guess);
    const bool placed = usable.width > 0;
    window->m_window = SDL_CreateWindow(options.title.c_str(), placed ? place.x : SDL_WINDOWPOS_CENTERED,
                                        placed ? place.y : SDL_WINDOWPOS_CENTERED, place.width, place.height, flags);
    if (!window->m_window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    WindowPlacement shown = place;
    WindowFrame frame;
    // The real frame is known only once the window exists, and some platforms cannot tell it (a
    // non-zero result), in which case the guess stands. A second placement happens only if a side
    // exceeds its guess: a 52 pixel title bar against 40 refits the window, one of 30 leaves it
    // where it is.
    if (placed && SDL_GetWindowBordersSize(window->m_window, &frame.top, &frame.left, &frame.bottom, &frame.right) == 0 &&
        (frame.top > guess.top || frame.left > guess.left || frame.bottom > guess.bottom || frame.right > guess.right)) {
        // Starts again from the wanted size, not from the already reduced one, so the two fits do
        // not compound.
        shown = PlaceWindow(wanted, usable, frame);
        SDL_SetWindowSize(window->m_window, shown.width, shown.height);
        SDL_SetWindowPosition(window->m_window, shown.x, shown.y);
    }
    if (shown.width != options.width || shown.height != options.height)
        Log::Info("window " + std::to_string(shown.width) + "x" + std::to_string(shown.height) + " at " + std::to_string(shown.x) + "," +
                  std::to_string(shown.y) + ", scaled to fit the desktop's usable " + std::to_string(bounds.w) + "x" +
                  std::to_string(bounds.h) + " at " + std::to_string(bounds.x) + "," + std::to_string(bounds.y));
    window->m_context = SDL_GL_CreateContext(window->m_window);
    if (!window->m_context) {
        error = std::string("no OpenGL 3.3 context: ") + SDL_GetError();
        return nullptr;
    }
    // glGetString answers only for a current context, so this precedes the renderer query.
    SDL_GL_MakeCurrent(window->m_window, window->m_context);
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString may return null, which a std::string must not be built from.
    window->m_glRenderer = renderer ? renderer : "";
    // Matches renderer names by substring, as Mesa adds details after names such as llvmpipe. A
    // name not listed here counts as hardware.
    window->m_software = window->m_glRenderer.find("llvmpipe") != std::string::npos ||
                         window->m_glRenderer.find("softpipe") != std::string::npos ||
                         window->m_glRenderer.find("Software") != std::string::npos;
    return window;
}

GlWindow::~GlWindow() {
    // Reverse order of creation: the context needs its window, and both need the video part.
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

// The swap interval belongs to the current context. False means the driver refused the setting, so
// the caller then has to pace frames in another way.
bool GlWindow::SetVsync(bool on) { return SDL_GL_SetSwapInterval(on ? 1 : 0) == 0; }

} // namespace mp
