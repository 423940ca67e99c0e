#include "engine/Sprite.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/Transform.h"

namespace pillars {

void Sprite::awake() { engine().addSprite(*this); }

void Sprite::onDestroy() { engine().removeSprite(*this); }

void Sprite::worldCorners(Vec2 out[4]) const {
    const Transform& t = transform();
    float left = -pivot_.x * size_.x;
    float bottom = -pivot_.y * size_.y;
    float right = left + size_.x;
    float top = bottom + size_.y;
    const Vec3 local[4] = {{left, bottom, 0}, {right, bottom, 0}, {right, top, 0}, {left, top, 0}};
    Vec3 world[4];
    t.transformPoints(local, world, 4);
    for (int i = 0; i < 4; ++i) {
        out[i] = world[i].xy();
    }
}

Bounds Sprite::worldBounds() const {
    std::uint64_t version = transform().worldVersion();
    if (kept_.known && kept_.worldVersion == version) {
        return kept_.bounds;
    }
    Vec2 c[4];
    worldCorners(c);
    Bounds b{c[0], c[0]};
    for (int i = 1; i < 4; ++i) {
        b.min.x = std::min(b.min.x, c[i].x);
        b.min.y = std::min(b.min.y, c[i].y);
        b.max.x = std::max(b.max.x, c[i].x);
        b.max.y = std::max(b.max.y, c[i].y);
    }
    kept_.bounds = b;
    kept_.worldVersion = version;
    kept_.known = true;
    return b;
}

}  // namespace pillars
