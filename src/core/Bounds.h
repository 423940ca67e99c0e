#pragma once

#include "core/Vec.h"

namespace pillars {

// An axis-aligned box in the screen plane.
struct Bounds {
    Vec2 min{};
    Vec2 max{};

    Vec2 center() const { return {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f}; }
    Vec2 size() const { return {max.x - min.x, max.y - min.y}; }
    bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

}  // namespace pillars
