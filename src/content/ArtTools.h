#pragma once

#include <initializer_list>
#include <numbers>

#include "render/Canvas.h"

// What every painter of the game's pictures shares: the pen that scales a
// picture's design units to pixels, the outline ink and a few small helpers.
namespace pillars::art {

constexpr float kPi = std::numbers::pi_v<float>;
// Small world pictures are painted at twice their size on screen, so that
// they stay smooth while they bob, squash and turn.
constexpr float kSpriteDetail = 2.0f;

inline const Color kInk = hex(0x14122b);

// Shapes given in a picture's own design units, `k` pixels each, the
// design's origin at pixel `at`.
struct Pen {
    float k;
    Vec2 at{0, 0};
    Vec2 p(float x, float y) const { return {at.x + x * k, at.y + y * k}; }
    Shape box(float l, float t, float r, float b, float radius) const {
        return roundedBox(at.x + l * k, at.y + t * k, at.x + r * k, at.y + b * k, radius * k);
    }
    Shape disc(float x, float y, float r) const { return circle(p(x, y), r * k); }
    Shape oval(float x, float y, float rx, float ry) const { return ellipse(p(x, y), {rx * k, ry * k}); }
    Shape line(float x0, float y0, float x1, float y1, float r) const {
        return capsule(p(x0, y0), p(x1, y1), r * k);
    }
    Shape poly(std::initializer_list<Vec2> points) const;
    Paint down(float top, Color a, float bottom, Color b) const {
        return Paint::linear(p(0, top), a, p(0, bottom), b);
    }
};

// A shape with a dark outline `width` design units thick.
void outlined(Canvas& c, const Pen& pen, const Shape& s, const Paint& fill, float width = 2.0f,
              Color ink = kInk);

// White at `alpha`: the shines, glosses and lit rims.
Paint white(float alpha);

// A pixel size, rounded, and never less than one.
int px(float v);

// Pseudo-random numbers from a position, the same on every run.
float hash(float n);

}  // namespace pillars::art
