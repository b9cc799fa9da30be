// Where the desktop window opens and how the game's screen sits in it: sizes scaled to fit the desktop's
// usable area, the picture letterboxed into the window, window points mapped to the game's pixels.
#pragma once
#include "engine/core/Math.h"
#include "engine/ui/Rect.h"

namespace mp {

struct WindowPlacement {
    int x = 0, y = 0;           // top left of the window's inside, in desktop coordinates (y down)
    int width = 0, height = 0;  // of the window's inside
};

// The frame a window manager adds around a window: title bar above, borders elsewhere.
struct WindowFrame {
    int top = 0, left = 0, bottom = 0, right = 0;
};

// A window of `wanted` size, scaled down (never up, aspect kept) so that it and its frame fit the usable
// area (`usable`: x, y of its top left, y down), centred there. An empty usable area keeps the size.
WindowPlacement PlaceWindow(Vec2 wanted, const Rect& usable, const WindowFrame& frame);

// The part of a drawable of `drawable` pixels that shows a screen of `screen` pixels whole, aspect kept
// and centred (bars on two sides when the shapes differ); bottom-left origin, like GL's viewport.
Rect Letterbox(Vec2 screen, Vec2 drawable);

// A point of the window (mouse units, y down from the top) as a pixel of the game's screen (y up from the
// bottom), through the letterbox; points on the bars map to the nearest edge.
Vec2 WindowToScreen(Vec2 point, Vec2 windowSize, Vec2 drawable, Vec2 screen);

} // namespace mp
