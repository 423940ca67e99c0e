#pragma once

#include <functional>
#include <vector>

#include "core/Vec.h"
#include "engine/Sprite.h"
#include "render/PixelImage.h"

namespace pillars {

// Painting with smooth edges into a picture made at start-up.
//
// A shape is a signed distance: negative inside, positive outside, in
// pixels, with the box it can cover. Coverage falls off over one pixel at the
// edge, so every outline is anti-aliased at any size. Coordinates are in
// pixels from the top left, y down.
struct Shape {
    std::function<float(Vec2)> distance;
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
};

Shape circle(Vec2 centre, float radius);
Shape ellipse(Vec2 centre, Vec2 radii);
// A box from (left, top) to (right, bottom) with rounded corners.
Shape roundedBox(float left, float top, float right, float bottom, float radius);
// A thick line with round ends.
Shape capsule(Vec2 a, Vec2 b, float radius);
// Any simple polygon, its corners in order.
Shape polygon(std::vector<Vec2> corners);
Shape unite(Shape a, Shape b);
Shape subtract(Shape from, Shape cut);
Shape intersect(Shape a, Shape b);
// Grown outwards by `amount` pixels (inwards when negative).
Shape grow(Shape s, float amount);
Shape moved(Shape s, Vec2 by);

// What a shape is filled with: one colour, or a gradient between two.
struct Paint {
    enum class Kind { Solid, Linear, Radial };
    Kind kind = Kind::Solid;
    Color from{};
    Color to{};
    // Linear: `from` at a, `to` at b. Radial: `from` at a, `to` at radius.
    Vec2 a{};
    Vec2 b{};
    float radius = 1.0f;

    static Paint solid(Color c) { return {Kind::Solid, c, c, {}, {}, 1.0f}; }
    static Paint linear(Vec2 a, Color ca, Vec2 b, Color cb) { return {Kind::Linear, ca, cb, a, b, 1.0f}; }
    static Paint radial(Vec2 centre, float radius, Color inner, Color outer) {
        return {Kind::Radial, inner, outer, centre, centre, radius};
    }
    Color at(Vec2 p) const;
};

// Rows `first` to `first + count` of a picture; all of them when `count`
// is negative.
struct RowBand {
    int first = 0;
    int count = -1;
};

class Canvas {
public:
    Canvas(int width, int height);
    // Only those rows of a width x height picture, each painted exactly as
    // in the whole one (every pixel is worked out on its own), so that
    // bands painted on several threads make up the same picture.
    Canvas(int width, int height, RowBand rows);

    int width() const { return width_; }
    int height() const { return height_; }

    void fill(const Shape& shape, const Paint& paint);
    // A soft shadow or glow: the shape's coverage spread over `blur` pixels.
    void glow(const Shape& shape, Color color, float blur);
    // Everything below a curve y = top(x), for hills and horizons; the curve's
    // edge is smoothed along y.
    void fillBelow(const std::function<float(float)>& top, const Paint& paint);
    // The whole canvas.
    void fillAll(const Paint& paint);

    // The picture, or the band's rows of it.
    PixelImage image() const;

private:
    void blend(int x, int y, Color c, float coverage);

    int width_;
    int height_;
    // The rows kept: top_ to bottom_.
    int top_;
    int bottom_;
    // Premultiplied red, green, blue, alpha.
    std::vector<float> pixels_;
};

Color mix(Color a, Color b, float t);
// A colour from 0xRRGGBB, with an alpha.
Color hex(unsigned rgb, float alpha = 1.0f);
Color withAlpha(Color c, float alpha);
// Lighter towards white (amount > 0) or darker towards black (< 0).
Color shade(Color c, float amount);

}  // namespace pillars
