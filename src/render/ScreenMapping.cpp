/*
 * Converts between world units, screen space and window pixels with pure functions that keep no
 * state. letterbox() fixes the box first, and the point, rectangle and world conversions then work
 * relative to it. A caller has to use the same box and view in both directions for a point to come
 * back where it started.
 */
#include "render/ScreenMapping.h"

#include <algorithm>
#include <cmath>

namespace pillars {

PixelRect letterbox(int drawableWidth, int drawableHeight, float aspect) {
    // Written as a negated comparison so that a NaN aspect is refused too.
    if (drawableWidth <= 0 || drawableHeight <= 0 || !(aspect > 0.0f)) {
        return {};
    }
    float w = static_cast<float>(drawableWidth);
    float h = static_cast<float>(drawableHeight);
    float boxW = w;
    // Full width is tried first. A 1000 by 1000 area at 9/16 would need 1778 rows, so height
    // becomes 1000 and width 562.5 rounds to 563, starting at x = 218.
    float boxH = std::floor(w / aspect + 0.5f);
    if (boxH > h) {
        boxH = h;
        boxW = std::floor(h * aspect + 0.5f);
    }
    // An extreme aspect can round a side to 0; one pixel is the least.
    boxW = std::clamp(boxW, 1.0f, w);
    boxH = std::clamp(boxH, 1.0f, h);
    return {std::floor((w - boxW) / 2.0f), std::floor((h - boxH) / 2.0f), boxW, boxH};
}

Vec2 screenPointToPixels(Vec2 screen, PixelRect box) {
    return {box.x + screen.x * box.w, box.y + (1.0f - screen.y) * box.h};
}

Vec2 pixelsToScreenPoint(Vec2 pixel, PixelRect box) {
    if (box.w <= 0.0f || box.h <= 0.0f) {
        return {0.5f, 0.5f};
    }
    float x = (pixel.x - box.x) / box.w;
    float y = 1.0f - (pixel.y - box.y) / box.h;
    return {std::clamp(x, 0.0f, 1.0f), std::clamp(y, 0.0f, 1.0f)};
}

PixelRect screenRectToPixels(Bounds rect, PixelRect box) {
    // The y axis flips, so the top edge comes from max.y; ordered bounds thus keep a height that
    // is not negative.
    Vec2 topLeft = screenPointToPixels({rect.min.x, rect.max.y}, box);
    Vec2 bottomRight = screenPointToPixels({rect.max.x, rect.min.y}, box);
    return {topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y};
}

float pixelsPerUnit(const ViewTransform& view, PixelRect box) {
    return view.halfHeight > 0.0f ? box.h / (2.0f * view.halfHeight) : 0.0f;
}

Vec2 worldToPixels(Vec2 world, const ViewTransform& view, PixelRect box) {
    float ppu = pixelsPerUnit(view, box);
    return {box.x + box.w * 0.5f + (world.x - view.center.x) * ppu,
            box.y + box.h * 0.5f - (world.y - view.center.y) * ppu};
}

Vec2 pixelsToWorld(Vec2 pixel, const ViewTransform& view, PixelRect box) {
    float ppu = pixelsPerUnit(view, box);
    // A flat view or box has no scale to divide by.
    if (ppu == 0.0f) {
        return view.center;
    }
    return {view.center.x + (pixel.x - box.x - box.w * 0.5f) / ppu,
            view.center.y - (pixel.y - box.y - box.h * 0.5f) / ppu};
}

float viewLeft(const ViewTransform& view) { return view.center.x - view.halfHeight * view.aspect; }
float viewRight(const ViewTransform& view) { return view.center.x + view.halfHeight * view.aspect; }

}  // namespace pillars
