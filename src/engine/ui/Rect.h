// An axis-aligned rectangle: position of its lower-left corner and its size.
#pragma once
#include "engine/core/Math.h"

namespace mp {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    static Rect MinMax(Vec2 min, Vec2 max) { return {min.x, min.y, max.x - min.x, max.y - min.y}; }
    Vec2 Min() const { return {x, y}; }
    Vec2 Max() const { return {x + width, y + height}; }
    Vec2 Size() const { return {width, height}; }
    Vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    // Half open, so two rectangles that share an edge never both contain a point of it.
    bool Contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    bool operator==(const Rect&) const = default;
};

} // namespace mp
