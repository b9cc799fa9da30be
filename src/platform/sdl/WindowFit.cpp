// Window sizes and placements on the desktop, and the letterbox between the window and the game's screen.
#include "platform/sdl/WindowFit.h"

#include <algorithm>
#include <cmath>

namespace mp {

WindowPlacement PlaceWindow(Vec2 wanted, const Rect& usable, const WindowFrame& frame) {
    WindowPlacement p;
    p.width = std::max(1, static_cast<int>(std::lround(wanted.x)));
    p.height = std::max(1, static_cast<int>(std::lround(wanted.y)));
    const float roomX = usable.width - frame.left - frame.right, roomY = usable.height - frame.top - frame.bottom;
    if (usable.width <= 0 || usable.height <= 0 || roomX < 1 || roomY < 1) return p;
    const float scale = std::min({1.0f, roomX / p.width, roomY / p.height});
    if (scale < 1) {
        // Rounded down (past the float's last digit), so the window never pokes a pixel out of the area.
        p.width = std::clamp(static_cast<int>(std::floor(p.width * scale + 1e-3f)), 1, static_cast<int>(roomX));
        p.height = std::clamp(static_cast<int>(std::floor(p.height * scale + 1e-3f)), 1, static_cast<int>(roomY));
    }
    p.x = static_cast<int>(usable.x) + frame.left + static_cast<int>((roomX - p.width) / 2);
    p.y = static_cast<int>(usable.y) + frame.top + static_cast<int>((roomY - p.height) / 2);
    return p;
}

Rect Letterbox(Vec2 screen, Vec2 drawable) {
    if (screen.x <= 0 || screen.y <= 0 || drawable.x <= 0 || drawable.y <= 0) return {0, 0, drawable.x, drawable.y};
    const float scale = std::min(drawable.x / screen.x, drawable.y / screen.y);
    const float w = std::round(screen.x * scale), h = std::round(screen.y * scale);
    return {std::floor((drawable.x - w) / 2), std::floor((drawable.y - h) / 2), w, h};
}

Vec2 WindowToScreen(Vec2 point, Vec2 windowSize, Vec2 drawable, Vec2 screen) {
    if (windowSize.x <= 0 || windowSize.y <= 0) return {0, 0};
    // Window units to drawable pixels, flipped to a bottom-left origin.
    const Vec2 px{point.x * drawable.x / windowSize.x, drawable.y - point.y * drawable.y / windowSize.y};
    const Rect box = Letterbox(screen, drawable);
    if (box.width <= 0 || box.height <= 0) return px;
    const Vec2 inside = glm::clamp((px - box.Min()) / box.Size(), Vec2(0), Vec2(1));
    return inside * screen;
}

} // namespace mp
