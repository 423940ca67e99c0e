#include "content/ArtTools.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pillars::art {

Shape Pen::poly(std::initializer_list<Vec2> points) const {
    std::vector<Vec2> v;
    for (Vec2 q : points) {
        v.push_back(p(q.x, q.y));
    }
    return polygon(std::move(v));
}

void outlined(Canvas& c, const Pen& pen, const Shape& s, const Paint& fill, float width, Color ink) {
    c.fill(grow(s, width * pen.k), Paint::solid(ink));
    c.fill(s, fill);
}

Paint white(float alpha) { return Paint::solid(withAlpha(hex(0xffffff), alpha)); }

int px(float v) { return std::max(1, static_cast<int>(std::lround(v))); }

float hash(float n) {
    float s = std::sin(n * 12.9898f) * 43758.5453f;
    return s - std::floor(s);
}

}  // namespace pillars::art
