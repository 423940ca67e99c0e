#include "render/Canvas.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pillars {
namespace {

float dot2(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Pixel centres sit at half pixels; coverage goes from 1 to 0 across the
// pixel that the edge crosses.
float coverageOf(float distance) { return clamp01(0.5f - distance); }

float smoothstep(float e0, float e1, float x) {
    float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(clamp01(v) * 255.0f + 0.5f); }

// Two shapes as one, in the given box: `pick` makes one distance of the two
// shapes' distances at each point.
template <typename Pick>
Shape joined(std::function<float(Vec2)> a, std::function<float(Vec2)> b, float left, float top, float right,
             float bottom, Pick pick) {
    return {[da = std::move(a), db = std::move(b), pick](Vec2 p) { return pick(da(p), db(p)); }, left, top,
            right, bottom};
}

}  // namespace

Shape circle(Vec2 c, float r) {
    return {[c, r](Vec2 p) { return distance(p, c) - r; }, c.x - r, c.y - r, c.x + r, c.y + r};
}

Shape ellipse(Vec2 c, Vec2 radii) {
    float smaller = std::min(radii.x, radii.y);
    return {[c, radii, smaller](Vec2 p) {
                Vec2 q{(p.x - c.x) / radii.x, (p.y - c.y) / radii.y};
                return (q.length() - 1.0f) * smaller;
            },
            c.x - radii.x, c.y - radii.y, c.x + radii.x, c.y + radii.y};
}

Shape roundedBox(float left, float top, float right, float bottom, float radius) {
    Vec2 c{(left + right) / 2.0f, (top + bottom) / 2.0f};
    Vec2 half{(right - left) / 2.0f, (bottom - top) / 2.0f};
    float r = std::clamp(radius, 0.0f, std::min(half.x, half.y));
    return {[c, half, r](Vec2 p) {
                float qx = std::abs(p.x - c.x) - half.x + r;
                float qy = std::abs(p.y - c.y) - half.y + r;
                float outside = Vec2{std::max(qx, 0.0f), std::max(qy, 0.0f)}.length();
                return outside + std::min(std::max(qx, qy), 0.0f) - r;
            },
            left, top, right, bottom};
}

Shape capsule(Vec2 a, Vec2 b, float r) {
    Vec2 ab = b - a;
    float len2 = std::max(dot2(ab, ab), 1e-12f);
    return {[a, ab, len2, r](Vec2 p) {
                Vec2 ap = p - a;
                float h = clamp01(dot2(ap, ab) / len2);
                return (ap - ab * h).length() - r;
            },
            std::min(a.x, b.x) - r, std::min(a.y, b.y) - r, std::max(a.x, b.x) + r, std::max(a.y, b.y) + r};
}

Shape polygon(std::vector<Vec2> v) {
    Shape s;
    s.left = s.top = 1e30f;
    s.right = s.bottom = -1e30f;
    for (Vec2 p : v) {
        s.left = std::min(s.left, p.x);
        s.top = std::min(s.top, p.y);
        s.right = std::max(s.right, p.x);
        s.bottom = std::max(s.bottom, p.y);
    }
    s.distance = [v = std::move(v)](Vec2 p) {
        float d = dot2(p - v[0], p - v[0]);
        float sign = 1.0f;
        for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
            Vec2 e = v[j] - v[i];
            Vec2 w = p - v[i];
            Vec2 b = w - e * clamp01(dot2(w, e) / std::max(dot2(e, e), 1e-12f));
            d = std::min(d, dot2(b, b));
            bool c1 = p.y >= v[i].y;
            bool c2 = p.y < v[j].y;
            bool c3 = e.x * w.y > e.y * w.x;
            if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) {
                sign = -sign;
            }
        }
        return sign * std::sqrt(d);
    };
    return s;
}

Shape unite(Shape a, Shape b) {
    return joined(std::move(a.distance), std::move(b.distance), std::min(a.left, b.left),
                  std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom),
                  [](float da, float db) { return std::min(da, db); });
}

Shape subtract(Shape from, Shape cut) {
    return joined(std::move(from.distance), std::move(cut.distance), from.left, from.top, from.right,
                  from.bottom, [](float da, float db) { return std::max(da, -db); });
}

Shape intersect(Shape a, Shape b) {
    return joined(std::move(a.distance), std::move(b.distance), std::max(a.left, b.left),
                  std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom),
                  [](float da, float db) { return std::max(da, db); });
}

Shape grow(Shape s, float amount) {
    Shape g;
    g.left = s.left - amount;
    g.top = s.top - amount;
    g.right = s.right + amount;
    g.bottom = s.bottom + amount;
    g.distance = [d = std::move(s.distance), amount](Vec2 p) {
        return d(p) - amount;
    };
    return g;
}

Shape moved(Shape s, Vec2 by) {
    Shape m;
    m.left = s.left + by.x;
    m.right = s.right + by.x;
    m.top = s.top + by.y;
    m.bottom = s.bottom + by.y;
    m.distance = [d = std::move(s.distance), by](Vec2 p) {
        return d(p - by);
    };
    return m;
}

Color Paint::at(Vec2 p) const {
    switch (kind) {
        case Kind::Solid:
            return from;
        case Kind::Linear: {
            Vec2 ab = b - a;
            float len2 = dot2(ab, ab);
            float t = len2 > 0.0f ? dot2(p - a, ab) / len2 : 0.0f;
            return mix(from, to, clamp01(t));
        }
        case Kind::Radial:
            return mix(from, to, clamp01(radius > 0.0f ? distance(p, a) / radius : 1.0f));
    }
    return from;
}

Canvas::Canvas(int width, int height) : Canvas(width, height, RowBand{}) {}

Canvas::Canvas(int width, int height, RowBand rows)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      top_(std::clamp(rows.first, 0, height_)),
      bottom_(rows.count < 0 ? height_ : std::clamp(rows.first + rows.count, top_, height_)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(bottom_ - top_) * 4, 0.0f) {}

void Canvas::blend(int x, int y, Color c, float coverage) {
    float a = c.a * coverage;
    if (a <= 0.0f) {
        return;
    }
    float* p = &pixels_[(static_cast<std::size_t>(y - top_) * width_ + x) * 4];
    float keep = 1.0f - a;
    p[0] = c.r * a + p[0] * keep;
    p[1] = c.g * a + p[1] * keep;
    p[2] = c.b * a + p[2] * keep;
    p[3] = a + p[3] * keep;
}

void Canvas::fill(const Shape& shape, const Paint& paint) {
    int x0 = std::max(0, static_cast<int>(std::floor(shape.left)) - 1);
    int y0 = std::max(top_, static_cast<int>(std::floor(shape.top)) - 1);
    int x1 = std::min(width_, static_cast<int>(std::ceil(shape.right)) + 1);
    int y1 = std::min(bottom_, static_cast<int>(std::ceil(shape.bottom)) + 1);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            Vec2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
            float cov = coverageOf(shape.distance(p));
            if (cov > 0.0f) {
                blend(x, y, paint.at(p), cov);
            }
        }
    }
}

void Canvas::glow(const Shape& shape, Color color, float blur) {
    float b = std::max(blur, 0.5f);
    int x0 = std::max(0, static_cast<int>(std::floor(shape.left - b)) - 1);
    int y0 = std::max(top_, static_cast<int>(std::floor(shape.top - b)) - 1);
    int x1 = std::min(width_, static_cast<int>(std::ceil(shape.right + b)) + 1);
    int y1 = std::min(bottom_, static_cast<int>(std::ceil(shape.bottom + b)) + 1);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            Vec2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
            float cov = 1.0f - smoothstep(-b, b, shape.distance(p));
            if (cov > 0.0f) {
                blend(x, y, color, cov);
            }
        }
    }
}

void Canvas::fillBelow(const std::function<float(float)>& top, const Paint& paint) {
    for (int x = 0; x < width_; ++x) {
        float edge = top(static_cast<float>(x) + 0.5f);
        int yStart = std::max(top_, static_cast<int>(std::floor(edge)));
        for (int y = yStart; y < bottom_; ++y) {
            float cy = static_cast<float>(y) + 0.5f;
            float cov = coverageOf(edge - cy);
            if (cov > 0.0f) {
                blend(x, y, paint.at({static_cast<float>(x) + 0.5f, cy}), cov);
            }
        }
    }
}

void Canvas::fillAll(const Paint& paint) {
    for (int y = top_; y < bottom_; ++y) {
        for (int x = 0; x < width_; ++x) {
            blend(x, y, paint.at({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f}), 1.0f);
        }
    }
}

PixelImage Canvas::image() const {
    PixelImage out(width_, bottom_ - top_);
    for (std::size_t i = 0; i < pixels_.size(); i += 4) {
        float a = pixels_[i + 3];
        float inv = a > 0.0f ? 1.0f / a : 0.0f;
        out.rgba[i + 0] = toByte(pixels_[i + 0] * inv);
        out.rgba[i + 1] = toByte(pixels_[i + 1] * inv);
        out.rgba[i + 2] = toByte(pixels_[i + 2] * inv);
        out.rgba[i + 3] = toByte(a);
    }
    return out;
}

Color mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Color hex(unsigned rgb, float alpha) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f, alpha};
}

Color withAlpha(Color c, float alpha) { return {c.r, c.g, c.b, alpha}; }

Color shade(Color c, float amount) {
    Color target = amount >= 0.0f ? Color{1, 1, 1, c.a} : Color{0, 0, 0, c.a};
    return mix(c, target, std::abs(amount));
}

}  // namespace pillars
