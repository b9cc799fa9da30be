// Pointer mapping: the left button or the first finger is the primary pointer.
#include "platform/sdl/PointerInput.h"

#include "platform/sdl/WindowFit.h"

#include <SDL2/SDL.h>

namespace mp {

// Turns SDL mouse and finger events into the state of one pointer. BeginFrame clears only the
// one-frame flags, leaving held and position alone, so it has to run before the frame's events go
// through Apply. Apply maps the event's point to game-screen pixels and then updates the flags.
// The steering finger is remembered from one event to the next, and mouse events are ignored until
// it lifts.
void PointerInput::BeginFrame(Pointer& pointer) const { pointer.down = pointer.up = false; }

// Scales each axis and flips y. With an 800x600 window and a 1600x1200 drawable, (100, 50) becomes
// (200, 1200 - 100) = (200, 1100). A window size of zero falls back to a scale of 1 instead of
// dividing by zero.
Vec2 PointerInput::ToPixels(Vec2 p, Vec2 windowSize, Vec2 drawableSize) {
    const float sx = windowSize.x > 0 ? drawableSize.x / windowSize.x : 1;
    const float sy = windowSize.y > 0 ? drawableSize.y / windowSize.y : 1;
    return {p.x * sx, drawableSize.y - p.y * sy};
}

bool PointerInput::Apply(const SDL_Event& e, Pointer& pointer, Vec2 windowSize, Vec2 drawableSize, Vec2 screenSize) {
    const Vec2 screen = screenSize.x > 0 && screenSize.y > 0 ? screenSize : drawableSize;
    // Fingers come as fractions of the window.
    auto finger = [&] { return WindowToScreen({e.tfinger.x * windowSize.x, e.tfinger.y * windowSize.y}, windowSize, drawableSize, screen); };
    auto mouse = [&](int x, int y) { return WindowToScreen({static_cast<float>(x), static_cast<float>(y)}, windowSize, drawableSize, screen); };
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Touches arrive as finger events; SDL's mouse copies of them are skipped.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || m_touching) return false;
            pointer.position = mouse(e.button.x, e.button.y);
            if (e.type == SDL_MOUSEBUTTONDOWN) {
                pointer.down = true;
                pointer.held = true;
            } else if (pointer.held) {
                // Reached only while held, so a release whose press was not taken here raises no
                // up flag.
                pointer.up = true;
                pointer.held = false;
            }
            return true;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || m_touching) return false;
            pointer.position = mouse(e.motion.x, e.motion.y);
            return true;
        case SDL_FINGERDOWN:
            if (m_touching) return false;  // only the first finger steers
            m_touching = true;
            m_finger = e.tfinger.fingerId;
            pointer.position = finger();
            pointer.down = true;
            pointer.held = true;
            return true;
        case SDL_FINGERMOTION:
            if (!m_touching || e.tfinger.fingerId != m_finger) return false;
            pointer.position = finger();
            return true;
        case SDL_FINGERUP:
            if (!m_touching || e.tfinger.fingerId != m_finger) return false;
            // Frees the pointer for the mouse or the next finger that goes down; one already
            // resting on the screen does not take over.
            m_touching = false;
            pointer.position = finger();
            pointer.up = true;
            pointer.held = false;
            return true;
        default: return false;
    }
}

} // namespace mp
