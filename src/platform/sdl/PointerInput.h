// Mouse and touch events to the world's primary pointer: went down / went up this frame, held, and the
// position in pixels of the game's screen with (0,0) at the bottom left.
#pragma once
#include "engine/core/Math.h"
#include "engine/scene/World.h"

#include <cstdint>

union SDL_Event;

namespace mp {

class PointerInput {
public:
    // Call at the start of each frame: the down and up flags last one frame.
    void BeginFrame(Pointer& pointer) const;
    // Applies one event. `windowSize` is in event units, `drawableSize` in pixels; `screenSize` is the game's
    // screen, letterboxed into the drawable (empty: the drawable itself). Returns whether the event
    // concerned the pointer.
    bool Apply(const SDL_Event& event, Pointer& pointer, Vec2 windowSize, Vec2 drawableSize, Vec2 screenSize = {0, 0});

    // A window point (top-left origin, event units) in drawable pixels with a bottom-left origin.
    static Vec2 ToPixels(Vec2 windowPoint, Vec2 windowSize, Vec2 drawableSize);

private:
    bool m_touching = false;   // the primary pointer is a finger
    int64_t m_finger = 0;      // which finger
};

} // namespace mp
