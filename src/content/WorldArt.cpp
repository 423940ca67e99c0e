#include "content/WorldArt.h"

#include <algorithm>
#include <cmath>

#include "content/ArtTools.h"
#include "screens/Looks.h"

namespace pillars::art {
namespace {

// A stick is a bar 256 pixels long, as wide as it is shown thick.
constexpr int kStickLength = 256;

int stickWidth(float ppu) { return px(ppu * 0.1f * kSpriteDetail * 1.5f); }

// Every stick's bar: an edge, a lighter face on its left half and a shine.
Canvas stickBar(float ppu, const Paint& edge, Color face, Color faceDark, Color shine) {
    int w = stickWidth(ppu);
    Canvas c(w, kStickLength);
    auto fw = static_cast<float>(w);
    c.fillAll(edge);
    c.fill(roundedBox(fw * 0.18f, 0, fw * 0.62f, static_cast<float>(kStickLength), 0),
           Paint::linear({fw * 0.18f, 0}, face, {fw * 0.62f, 0}, faceDark));
    c.fill(roundedBox(fw * 0.26f, 0, fw * 0.38f, static_cast<float>(kStickLength), 0),
           Paint::solid(withAlpha(shine, 0.55f)));
    return c;
}

}  // namespace

PixelImage pillar(float ppu) {
    // Sprite 1 x 10 units, drawn 0.7125 of that high: paint what is shown.
    int w = px(ppu * 1.2f);
    int h = px(ppu * 7.125f);
    Canvas c(w, h);
    auto fw = static_cast<float>(w);
    auto fh = static_cast<float>(h);
    c.fillAll(Paint::linear({0, 0}, hex(0x2a2d48), {0, fh * 0.75f}, hex(0x0b0c16)));
    // Stone courses: faint joints, each course a touch lighter at its top.
    float course = ppu * 0.85f;
    for (float y = ppu * 0.5f; y < fh; y += course) {
        c.fill(roundedBox(0, y, fw, y + std::max(1.0f, ppu * 0.035f), 0),
               Paint::solid(withAlpha(hex(0x0b0c18), 0.35f)));
        c.fill(roundedBox(0, y + ppu * 0.035f, fw, y + ppu * 0.1f, 0), white(0.035f));
    }
    // Light from the left: a bright rim there, shadow on the right.
    c.fill(roundedBox(0, 0, fw * 0.09f, fh, 0), white(0.10f));
    c.fill(roundedBox(fw * 0.84f, 0, fw, fh, 0), Paint::solid(withAlpha(hex(0x000000), 0.28f)));
    // The lighter top edge the hero walks on.
    float cap = ppu * 0.2f;
    c.fill(roundedBox(0, 0, fw, cap, 0), Paint::linear({0, 0}, hex(0x9aa3d6), {0, cap}, hex(0x5d6596)));
    c.fill(roundedBox(0, 0, fw, std::max(1.0f, ppu * 0.04f), 0), Paint::solid(hex(0xc9cff0)));
    c.fill(roundedBox(0, cap, fw, cap + std::max(1.0f, ppu * 0.05f), 0),
           Paint::solid(withAlpha(hex(0x000000), 0.3f)));
    return c.image();
}

PixelImage perfectPoint(float ppu) {
    Pen pen{ppu * kSpriteDetail / 100.0f};
    Canvas c(px(20 * pen.k), px(8 * pen.k));
    // Told apart by more than its red: a near-black frame that stands out on
    // the pillar's light top, and a bright diamond in its middle, where a
    // landing is perfect.
    c.fill(pen.box(0, 0, 20, 8, 2), Paint::solid(hex(0x1a0a10)));
    c.fill(pen.box(1.2f, 1.2f, 18.8f, 6.8f, 1.5f), pen.down(1, hex(0xe8283c), 7, hex(0x9c0f1a)));
    c.fill(pen.poly({{10, 0.2f}, {14.2f, 4}, {10, 7.8f}, {5.8f, 4}}), Paint::solid(hex(0x1a0a10)));
    c.fill(pen.poly({{10, 1.4f}, {12.9f, 4}, {10, 6.6f}, {7.1f, 4}}), Paint::solid(hex(0xfff3c4)));
    return c.image();
}

PixelImage stick(float ppu) {
    auto fw = static_cast<float>(stickWidth(ppu));
    Canvas c = stickBar(ppu, Paint::linear({0, 0}, hex(0x7a4520), {fw, 0}, hex(0x5c3015)), hex(0xd9995a),
                        hex(0xa8652f), hex(0xffe0b0));
    // Grain along the stick.
    for (int i = 0; i < 5; ++i) {
        float y0 = hash(static_cast<float>(i) + 0.5f) * 200.0f;
        c.fill(roundedBox(fw * 0.5f, y0, fw * 0.56f, y0 + 40.0f, fw * 0.03f),
               Paint::solid(withAlpha(hex(0x5a2e12), 0.35f)));
    }
    return c.image();
}

PixelImage stickOf(float ppu, Color edge, Color face, Color faceDark, Color shine) {
    return stickBar(ppu, Paint::solid(edge), face, faceDark, shine).image();
}

PixelImage bone(float ppu) {
    Pen pen{ppu * 0.45f * kSpriteDetail * 1.5f / 48.0f};
    Canvas c(px(48 * pen.k), px(32 * pen.k));
    auto shape = [&] {
        Shape s = pen.line(12, 16, 36, 16, 5);
        for (float x : {10.0f, 38.0f}) {
            s = unite(std::move(s), pen.disc(x, 10.5f, 6.2f));
            s = unite(std::move(s), pen.disc(x, 21.5f, 6.2f));
        }
        return s;
    };
    c.glow(moved(shape(), pen.p(0, 1.5f)), withAlpha(hex(0x000000), 0.3f), 1.5f * pen.k);
    outlined(c, pen, shape(), pen.down(4, hex(0xfffbea), 28, hex(0xe3c890)), 1.8f, hex(0x5b3f1d));
    c.fill(pen.line(14, 13.5f, 33, 13.5f, 1.6f), white(0.8f));
    c.fill(pen.disc(8.5f, 8.5f, 2.0f), white(0.8f));
    return c.image();
}

// Seamless across: every feature is also drawn one tile to the left and
// right, and the ground line is a sum of whole waves over the tile. The flat
// line lies at `groundSurface` of the height.
PixelImage foreground(float ppu, float waves) {
    int w = px(ppu * 4.5f);
    int h = px(ppu * 1.6f);
    auto fw = static_cast<float>(w);
    auto fh = static_cast<float>(h);
    Canvas c(w, h);
    Color ground = hex(0x1a1d33);
    Color groundDeep = hex(0x090a14);
    Color grass = hex(0x262b4a);
    auto wave = [fw](float x, int n, float phase) {
        return std::sin(2.0f * kPi * (x / fw * n + phase));
    };
    auto top = [&](float x) {
        return fh * (1.0f - groundSurface) +
               waves * (fh * 0.06f * wave(x, 1, 0.1f) + fh * 0.04f * wave(x, 3, 0.6f) +
                        fh * 0.02f * wave(x, 7, 0.3f));
    };
    // Rocks behind the grass line.
    for (int i = 0; i < 4; ++i) {
        float x =
            fw * (0.12f + 0.24f * static_cast<float>(i)) + fw * 0.05f * hash(static_cast<float>(i) + 3.0f);
        float r = fh * (0.16f + 0.1f * hash(static_cast<float>(i) + 7.0f));
        for (float dx : {-fw, 0.0f, fw}) {
            Shape rock = ellipse({x + dx, top(x) + r * 0.35f}, {r * 1.3f, r});
            c.fill(rock, Paint::linear({0, top(x) - r}, hex(0x2f3558), {0, top(x) + r}, ground));
            c.fill(intersect(rock, ellipse({x + dx - r * 0.3f, top(x) - r * 0.15f}, {r * 0.7f, r * 0.35f})),
                   white(0.06f));
        }
    }
    // Grass blades along the line.
    int blades = 70;
    for (int i = 0; i < blades; ++i) {
        float x = fw * (static_cast<float>(i) + hash(static_cast<float>(i))) / static_cast<float>(blades);
        float bh = fh * (0.12f + 0.22f * hash(static_cast<float>(i) + 11.0f));
        float lean = fh * 0.08f * (hash(static_cast<float>(i) + 5.0f) - 0.5f);
        float bw = fh * 0.035f;
        for (float dx : {-fw, 0.0f, fw}) {
            float bx = x + dx;
            float base = top(x) + fh * 0.04f;
            c.fill(polygon({{bx - bw, base}, {bx + lean, base - bh}, {bx + bw, base}}), Paint::solid(grass));
        }
    }
    c.fillBelow(top, Paint::linear({0, fh * 0.35f}, ground, {0, fh}, groundDeep));
    // A faint lit rim along the ground.
    c.fill(Shape{[&](Vec2 p) { return std::abs(p.y - top(p.x) - fh * 0.015f) - fh * 0.012f; }, 0, 0, fw, fh},
           Paint::solid(withAlpha(hex(0x6d76b8), 0.35f)));
    return c.image();
}

}  // namespace pillars::art
