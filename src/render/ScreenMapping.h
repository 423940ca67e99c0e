#pragma once

#include "core/Bounds.h"
#include "core/Vec.h"

namespace pillars {

// The arithmetic between the game's spaces and a window's pixels.
//
// Pixels run from (0, 0) at the top left of the drawable area, y down.
// Screen space runs from (0, 0) at the bottom left of the game's area to
// (1, 1) at its top right, y up. The game's area is the letterbox: the
// largest rectangle of the game's aspect centred in the drawable area.

struct PixelRect {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;
    friend constexpr bool operator==(PixelRect, PixelRect) = default;
};

// The letterbox of `aspect` (width over height) in a drawable area, on
// whole pixels so that the art stays sharp. Empty for an empty area.
PixelRect letterbox(int drawableWidth, int drawableHeight, float aspect);

Vec2 screenPointToPixels(Vec2 screen, PixelRect box);
// Where a pixel falls in screen space, held to [0, 1] so that a touch on a
// bar still lands on the game's edge.
Vec2 pixelsToScreenPoint(Vec2 pixel, PixelRect box);
PixelRect screenRectToPixels(Bounds rect, PixelRect box);

// What an orthographic camera shows: the world point at the centre, half the
// height in world units, and width over height.
struct ViewTransform {
    Vec2 center{};
    float halfHeight = 5.0f;
    float aspect = 9.0f / 16.0f;
};

Vec2 worldToPixels(Vec2 world, const ViewTransform& view, PixelRect box);
Vec2 pixelsToWorld(Vec2 pixel, const ViewTransform& view, PixelRect box);
// Pixels per world unit on screen (the same along both axes in a letterbox).
float pixelsPerUnit(const ViewTransform& view, PixelRect box);
// The world's visible span along x, for strips that cross the whole view.
float viewLeft(const ViewTransform& view);
float viewRight(const ViewTransform& view);

}  // namespace pillars
