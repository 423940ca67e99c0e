#include "content/Art.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>

#include "render/Canvas.h"
#include "screens/Looks.h"

namespace pillars {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// The world is 16 units high on screen.
constexpr float kWorldHeight = 16.0f;
// Small world pictures are painted at twice their size on screen, so that
// they stay smooth while they bob, squash and turn.
constexpr float kSpriteDetail = 2.0f;

const Color kInk = hex(0x14122b);

// Shapes given in a picture's own design units, `k` pixels each.
struct Pen {
    float k;
    Vec2 p(float x, float y) const { return {x * k, y * k}; }
    Shape box(float l, float t, float r, float b, float radius) const {
        return roundedBox(l * k, t * k, r * k, b * k, radius * k);
    }
    Shape disc(float x, float y, float r) const { return circle(p(x, y), r * k); }
    Shape oval(float x, float y, float rx, float ry) const { return ellipse(p(x, y), {rx * k, ry * k}); }
    Shape line(float x0, float y0, float x1, float y1, float r) const {
        return capsule(p(x0, y0), p(x1, y1), r * k);
    }
    Shape poly(std::initializer_list<Vec2> points) const {
        std::vector<Vec2> v;
        for (Vec2 q : points) {
            v.push_back(p(q.x, q.y));
        }
        return polygon(std::move(v));
    }
    Paint down(float top, Color a, float bottom, Color b) const {
        return Paint::linear(p(0, top), a, p(0, bottom), b);
    }
};

// A shape with a dark outline `width` design units thick.
void outlined(Canvas& c, const Pen& pen, const Shape& s, const Paint& fill, float width = 2.0f,
              Color ink = kInk) {
    c.fill(grow(s, width * pen.k), Paint::solid(ink));
    c.fill(s, fill);
}

int px(float v) { return std::max(1, static_cast<int>(std::lround(v))); }

// Pseudo-random numbers from a position, the same on every run.
float hash(float n) {
    float s = std::sin(n * 12.9898f) * 43758.5453f;
    return s - std::floor(s);
}

// --- world pictures ----------------------------------------------------------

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
        c.fill(roundedBox(0, y + ppu * 0.035f, fw, y + ppu * 0.1f, 0),
               Paint::solid(withAlpha(hex(0xffffff), 0.035f)));
    }
    // Light from the left: a bright rim there, shadow on the right.
    c.fill(roundedBox(0, 0, fw * 0.09f, fh, 0), Paint::solid(withAlpha(hex(0xffffff), 0.10f)));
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
    c.fill(pen.box(0, 0, 20, 8, 2), pen.down(0, hex(0xff4d5e), 8, hex(0xb5121b)));
    c.fill(pen.box(2, 1, 18, 3, 1), Paint::solid(withAlpha(hex(0xffffff), 0.45f)));
    return c.image();
}

PixelImage stick(float ppu) {
    int w = px(ppu * 0.1f * kSpriteDetail * 1.5f);
    int h = 256;
    Canvas c(w, h);
    auto fw = static_cast<float>(w);
    Paint wood = Paint::linear({0, 0}, hex(0x7a4520), {fw, 0}, hex(0x5c3015));
    c.fillAll(wood);
    c.fill(roundedBox(fw * 0.18f, 0, fw * 0.62f, static_cast<float>(h), 0),
           Paint::linear({fw * 0.18f, 0}, hex(0xd9995a), {fw * 0.62f, 0}, hex(0xa8652f)));
    c.fill(roundedBox(fw * 0.26f, 0, fw * 0.38f, static_cast<float>(h), 0),
           Paint::solid(withAlpha(hex(0xffe0b0), 0.55f)));
    // Grain along the stick.
    for (int i = 0; i < 5; ++i) {
        float y0 = hash(static_cast<float>(i) + 0.5f) * 200.0f;
        c.fill(roundedBox(fw * 0.5f, y0, fw * 0.56f, y0 + 40.0f, fw * 0.03f),
               Paint::solid(withAlpha(hex(0x5a2e12), 0.35f)));
    }
    return c.image();
}

// The sticks of the store: the same bar in other materials, each a light
// face, a darker edge and a shine.
PixelImage stickOf(float ppu, Color edge, Color face, Color faceDark, Color shine) {
    int w = px(ppu * 0.1f * kSpriteDetail * 1.5f);
    int h = 256;
    Canvas c(w, h);
    auto fw = static_cast<float>(w);
    c.fillAll(Paint::solid(edge));
    c.fill(roundedBox(fw * 0.18f, 0, fw * 0.62f, static_cast<float>(h), 0),
           Paint::linear({fw * 0.18f, 0}, face, {fw * 0.62f, 0}, faceDark));
    c.fill(roundedBox(fw * 0.26f, 0, fw * 0.38f, static_cast<float>(h), 0),
           Paint::solid(withAlpha(shine, 0.55f)));
    return c.image();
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
    c.fill(pen.line(14, 13.5f, 33, 13.5f, 1.6f), Paint::solid(withAlpha(hex(0xffffff), 0.8f)));
    c.fill(pen.disc(8.5f, 8.5f, 2.0f), Paint::solid(withAlpha(hex(0xffffff), 0.8f)));
    return c.image();
}

// The heroes are drawn in a 60 x 80 box (0.6 x 0.8 units), feet at the
// bottom, facing right.
Pen heroPen(float ppu) { return Pen{ppu * 0.6f * kSpriteDetail / 60.0f}; }

Canvas heroCanvas(const Pen& pen) { return Canvas(px(60 * pen.k), px(80 * pen.k)); }

void eyes(Canvas& c, const Pen& pen, float y, float left, float right, float r) {
    for (float x : {left, right}) {
        c.fill(pen.disc(x, y, r), Paint::solid(hex(0xffffff)));
        c.fill(pen.disc(x + r * 0.35f, y + r * 0.1f, r * 0.55f), Paint::solid(kInk));
        c.fill(pen.disc(x + r * 0.15f, y - r * 0.3f, r * 0.22f), Paint::solid(hex(0xffffff)));
    }
}

PixelImage heroNinja(float ppu) {
    Pen pen = heroPen(ppu);
    Canvas c = heroCanvas(pen);
    Color suit = hex(0x33366e);
    Color suitDark = hex(0x1e2048);
    Color band = hex(0xe63946);
    // Headband tails flying behind.
    outlined(c, pen, unite(pen.line(16, 17, 5, 10, 2.6f), pen.line(16, 18, 4, 23, 2.4f)), Paint::solid(band));
    for (float x : {23.0f, 37.0f}) {
        outlined(c, pen, pen.oval(x, 76, 7, 3.5f), Paint::solid(suitDark));
    }
    outlined(c, pen, pen.box(15, 40, 45, 76, 11), pen.down(40, suit, 76, suitDark));
    c.fill(pen.box(15, 58, 45, 63, 0), Paint::solid(band));
    c.fill(pen.box(28, 57, 33, 64, 1), Paint::solid(hex(0xffd166)));
    Shape head = pen.disc(30, 27, 18);
    outlined(c, pen, head, pen.down(9, shade(suit, 0.12f), 45, suitDark));
    c.fill(intersect(pen.box(12, 21, 48, 34, 6), pen.disc(30, 27, 16.5f)), Paint::solid(hex(0xf6cfa6)));
    c.fill(intersect(pen.box(10, 12, 50, 19, 1), pen.disc(30, 27, 18.2f)), Paint::solid(band));
    eyes(c, pen, 27.5f, 25, 37, 3.6f);
    // A shine on the hood.
    c.fill(pen.oval(21, 15, 4, 2.2f), Paint::solid(withAlpha(hex(0xffffff), 0.25f)));
    return c.image();
}

PixelImage heroKnight(float ppu) {
    Pen pen = heroPen(ppu);
    Canvas c = heroCanvas(pen);
    Color steel = hex(0xe3e7ee);
    Color steelDark = hex(0x8a94a6);
    for (float x : {23.0f, 37.0f}) {
        outlined(c, pen, pen.oval(x, 76, 7, 3.5f), Paint::solid(hex(0x4a5160)));
    }
    outlined(c, pen, pen.box(14, 42, 46, 76, 9), pen.down(42, steel, 76, steelDark));
    c.fill(pen.box(21, 44, 39, 75, 3), pen.down(44, hex(0x3d7dd8), 75, hex(0x24509a)));
    c.fill(pen.box(28.5f, 48, 31.5f, 68, 1), Paint::solid(hex(0xffd166)));
    c.fill(pen.box(23, 55, 37, 58, 1), Paint::solid(hex(0xffd166)));
    // The plume.
    outlined(c, pen, unite(pen.oval(31, 7, 6, 7), pen.line(31, 5, 20, 1.5f, 3)),
             pen.down(0, hex(0xff5a5f), 14, hex(0xc1121f)));
    Shape helmet = pen.box(12, 9, 48, 45, 15);
    outlined(c, pen, helmet, Paint::linear(pen.p(12, 9), shade(steel, 0.3f), pen.p(48, 45), steelDark));
    c.fill(pen.box(17, 24, 46, 31, 3), Paint::solid(hex(0x1b1e2b)));
    c.fill(pen.disc(28, 27.5f, 1.8f), Paint::solid(hex(0xffd166)));
    c.fill(pen.disc(39, 27.5f, 1.8f), Paint::solid(hex(0xffd166)));
    c.fill(pen.box(29, 33, 32, 42, 1), Paint::solid(withAlpha(hex(0x1b1e2b), 0.5f)));
    c.fill(pen.oval(21, 16, 4.5f, 2.5f), Paint::solid(withAlpha(hex(0xffffff), 0.7f)));
    return c.image();
}

PixelImage heroFox(float ppu) {
    Pen pen = heroPen(ppu);
    Canvas c = heroCanvas(pen);
    Color fur = hex(0xf78c2f);
    Color furDark = hex(0xcf5f14);
    Color cream = hex(0xfff3e0);
    // The tail, behind the body.
    Shape tail = unite(pen.line(17, 66, 7, 50, 7.5f), pen.disc(5, 45, 6));
    outlined(c, pen, tail, pen.down(40, fur, 72, furDark));
    c.fill(intersect(pen.disc(5, 45, 6), pen.box(-2, 36, 12, 46.5f, 0)), Paint::solid(cream));
    for (float x : {23.0f, 37.0f}) {
        outlined(c, pen, pen.oval(x, 76, 6.5f, 3.5f), Paint::solid(hex(0x5a2d12)));
    }
    outlined(c, pen, pen.box(17, 42, 43, 76, 12), pen.down(42, fur, 76, furDark));
    c.fill(pen.oval(31, 62, 8, 11), Paint::solid(cream));
    // Ears, then the head over them.
    for (float sgn : {-1.0f, 1.0f}) {
        float cx = 30.0f + sgn * 10.0f;
        outlined(c, pen, pen.poly({{cx - 8, 20}, {cx + sgn * 2, 1}, {cx + 8, 20}}), Paint::solid(fur));
        c.fill(pen.poly({{cx - 4, 18}, {cx + sgn * 1.5f, 6}, {cx + 4, 18}}), Paint::solid(hex(0x5a2d12)));
    }
    outlined(c, pen, pen.disc(30, 30, 17), pen.down(13, shade(fur, 0.1f), 47, furDark));
    outlined(c, pen, pen.oval(38, 38, 10, 6.5f), Paint::solid(cream), 1.2f);
    c.fill(pen.disc(47, 35.5f, 2.6f), Paint::solid(kInk));
    c.fill(pen.disc(26, 28, 2.9f), Paint::solid(kInk));
    c.fill(pen.disc(38, 27, 2.9f), Paint::solid(kInk));
    c.fill(pen.disc(26.8f, 27, 1.0f), Paint::solid(hex(0xffffff)));
    c.fill(pen.disc(38.8f, 26, 1.0f), Paint::solid(hex(0xffffff)));
    c.fill(pen.oval(21, 34, 3, 1.8f), Paint::solid(withAlpha(hex(0xff6b8a), 0.6f)));
    return c.image();
}

PixelImage heroRobot(float ppu) {
    Pen pen = heroPen(ppu);
    Canvas c = heroCanvas(pen);
    Color metal = hex(0x9cc3ea);
    Color metalDark = hex(0x5479a8);
    outlined(c, pen, pen.line(30, 4, 30, 12, 1.3f), Paint::solid(hex(0x7a8699)));
    c.glow(pen.disc(30, 4, 3.5f), withAlpha(hex(0xff595e), 0.5f), 3 * pen.k);
    outlined(c, pen, pen.disc(30, 4, 3.3f), Paint::solid(hex(0xff595e)), 1.5f);
    for (float x : {17.0f, 33.0f}) {
        outlined(c, pen, pen.box(x, 73, x + 10, 79, 2), Paint::solid(hex(0x3c4658)));
    }
    outlined(c, pen, pen.box(26, 39, 34, 46, 1), Paint::solid(hex(0x7a8699)));
    outlined(c, pen, pen.box(14, 45, 46, 74, 6), pen.down(45, metal, 74, metalDark));
    c.fill(pen.box(19, 50, 41, 68, 3), Paint::solid(withAlpha(hex(0x1a2a44), 0.35f)));
    c.glow(pen.disc(30, 58, 3.5f), withAlpha(hex(0xffd166), 0.6f), 3 * pen.k);
    c.fill(pen.disc(30, 58, 3.2f), Paint::solid(hex(0xffe08a)));
    outlined(c, pen, pen.box(11, 12, 49, 41, 8), pen.down(12, shade(metal, 0.2f), 41, metalDark));
    c.fill(pen.box(15, 18, 45, 35, 5), Paint::solid(hex(0x14213d)));
    for (float x : {23.5f, 36.5f}) {
        c.glow(pen.disc(x, 26.5f, 3.5f), withAlpha(hex(0x4cc9f0), 0.7f), 3 * pen.k);
        c.fill(pen.disc(x, 26.5f, 3.2f), Paint::solid(hex(0xb8f0ff)));
    }
    c.fill(pen.box(25, 31, 35, 32.5f, 0.7f), Paint::solid(hex(0x4cc9f0)));
    c.fill(pen.oval(17, 15, 3.5f, 1.6f), Paint::solid(withAlpha(hex(0xffffff), 0.6f)));
    return c.image();
}

// Seamless across: every feature is also drawn one tile to the left and
// right, and the ground line is a sum of whole waves over the tile. With
// `waves` at 0 the ground line is flat, at `groundSurface` of the height,
// for walkers who keep to one height.
PixelImage foreground(float ppu, float waves = 1.0f) {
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
                   Paint::solid(withAlpha(hex(0xffffff), 0.06f)));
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

// --- backdrops ---------------------------------------------------------------

struct Sky {
    Color top;
    Color middle;
    Color horizon;
    Color ranges[3];  // far, middle, near
    Color haze;
};

// Mountains as a sum of waves, sharper the nearer.
float ridge(float x, float w, float base, float height, float seed, bool peaks) {
    float y = 0.0f;
    float amp = 1.0f;
    float total = 0.0f;
    for (int o = 0; o < 4; ++o) {
        float f = static_cast<float>(2 << o);
        float s = std::sin(x / w * f * kPi + seed * 7.3f * static_cast<float>(o + 1));
        y += (peaks ? 1.0f - std::abs(s) : s * 0.5f + 0.5f) * amp;
        total += amp;
        amp *= 0.5f;
    }
    return base - height * y / total;
}

PixelImage backdrop(float areaHeight, const Sky& sky, int variant) {
    int h = px(areaHeight);
    int w = px(areaHeight * 9.0f / 16.0f);
    auto fw = static_cast<float>(w);
    auto fh = static_cast<float>(h);
    Canvas c(w, h);
    // Three-stop sky: two gradients meeting at 55% of the height.
    c.fillAll(Paint::linear({0, 0}, sky.top, {0, fh * 0.55f}, sky.middle));
    c.fill(roundedBox(0, fh * 0.55f, fw, fh, 0),
           Paint::linear({0, fh * 0.55f}, sky.middle, {0, fh * 0.78f}, sky.horizon));

    if (variant == 1) {
        // Night: stars of a few sizes, brighter higher up, and a crescent moon.
        for (int i = 0; i < 140; ++i) {
            float x = hash(static_cast<float>(i) * 1.7f) * fw;
            float y = std::pow(hash(static_cast<float>(i) * 3.1f + 2.0f), 1.6f) * fh * 0.7f;
            float r = fh * (0.0009f + 0.0018f * hash(static_cast<float>(i) + 9.0f));
            float a = 0.35f + 0.65f * hash(static_cast<float>(i) + 4.0f);
            c.fill(circle({x, y}, r), Paint::solid(withAlpha(hex(0xfff8e1), a)));
            if (i % 17 == 0) {
                c.glow(circle({x, y}, r), withAlpha(hex(0xcfe3ff), 0.4f), r * 5.0f);
            }
        }
        Vec2 moon{fw * 0.72f, fh * 0.17f};
        float r = fh * 0.05f;
        c.glow(circle(moon, r), withAlpha(hex(0xfff1c1), 0.25f), r * 1.6f);
        c.fill(subtract(circle(moon, r), circle({moon.x + r * 0.45f, moon.y - r * 0.2f}, r * 0.85f)),
               Paint::linear({moon.x - r, moon.y}, hex(0xfff6d5), {moon.x + r, moon.y}, hex(0xf2d88b)));
    } else {
        // Dusk: a large low sun; dawn: a pale one higher up, with clouds.
        bool dusk = variant == 0;
        Vec2 sun = dusk ? Vec2{fw * 0.3f, fh * 0.5f} : Vec2{fw * 0.7f, fh * 0.3f};
        float r = fh * (dusk ? 0.085f : 0.055f);
        Color core = dusk ? hex(0xffe29a) : hex(0xfffbe8);
        Color glowColour = dusk ? hex(0xffb25b) : hex(0xfff0c2);
        c.glow(circle(sun, r), withAlpha(glowColour, 0.35f), r * 2.2f);
        c.glow(circle(sun, r), withAlpha(glowColour, 0.5f), r * 0.5f);
        c.fill(circle(sun, r), Paint::linear({0, sun.y - r}, shade(core, 0.4f), {0, sun.y + r}, core));
        if (dusk) {
            // Bands of cloud across the low sun.
            for (int i = 0; i < 3; ++i) {
                float y = sun.y + r * (0.1f + 0.35f * static_cast<float>(i));
                c.fill(roundedBox(sun.x - r * 2.2f + static_cast<float>(i) * r * 0.5f, y, sun.x + r * 1.6f,
                                  y + r * 0.1f, r * 0.05f),
                       Paint::solid(withAlpha(sky.middle, 0.7f)));
            }
        }
        int clouds = dusk ? 3 : 5;
        for (int i = 0; i < clouds; ++i) {
            float cx = fw * hash(static_cast<float>(i) * 5.3f + static_cast<float>(variant));
            float cy = fh * (0.08f + 0.3f * hash(static_cast<float>(i) * 2.9f + 1.0f));
            float s = fh * (0.02f + 0.02f * hash(static_cast<float>(i) + 13.0f));
            Shape cloud = roundedBox(cx - s * 3.0f, cy, cx + s * 3.0f, cy + s * 1.3f, s * 0.65f);
            cloud = unite(std::move(cloud), circle({cx - s, cy}, s * 1.1f));
            cloud = unite(std::move(cloud), circle({cx + s * 0.8f, cy - s * 0.2f}, s * 1.4f));
            Color cc = dusk ? hex(0xffc9b5) : hex(0xffffff);
            c.fill(cloud, Paint::linear({0, cy - s * 1.6f}, withAlpha(cc, 0.75f), {0, cy + s * 1.3f},
                                        withAlpha(mix(cc, sky.middle, 0.5f), 0.55f)));
        }
    }

    // Three ranges, hazier the farther; the nearest is mostly hidden behind
    // the pillars and the ground strip.
    const float bases[3] = {0.58f, 0.66f, 0.75f};
    const float heights[3] = {0.16f, 0.14f, 0.12f};
    for (int i = 0; i < 3; ++i) {
        float seed = static_cast<float>(variant * 3 + i) + 0.37f;
        bool peaks = i < 2 && variant != 2;
        c.fillBelow([&](float x) { return ridge(x, fw, fh * bases[i], fh * heights[i], seed, peaks); },
                    Paint::linear({0, fh * (bases[i] - heights[i])}, shade(sky.ranges[i], 0.06f), {0, fh},
                                  mix(sky.ranges[i], sky.haze, 0.25f)));
    }
    return c.image();
}

// --- interface ---------------------------------------------------------------

// Interface pictures are designed for a 960-pixel-high area.
float uiScale(float areaHeight) { return areaHeight / 960.0f; }

PixelImage panel(float areaHeight) {
    Pen pen{uiScale(areaHeight)};
    int size = px(160 * pen.k);
    Canvas c(size, size);
    Shape body = pen.box(12, 8, 148, 144, 26);
    c.glow(moved(pen.box(12, 8, 148, 144, 26), pen.p(0, 5)), withAlpha(hex(0x000000), 0.45f), 8 * pen.k);
    c.fill(body, pen.down(8, hex(0x33377a), 144, hex(0x1f2150)));
    c.fill(subtract(pen.box(12, 8, 148, 144, 26), pen.box(15, 11, 145, 141, 23)),
           Paint::solid(withAlpha(hex(0xffffff), 0.18f)));
    c.fill(intersect(pen.box(15, 11, 145, 141, 23), pen.box(0, 0, 160, 40, 0)),
           pen.down(11, withAlpha(hex(0xffffff), 0.10f), 40, withAlpha(hex(0xffffff), 0.0f)));
    return c.image();
}

// The wallet's coin: a gold disc with a stamped rim.
PixelImage coinIcon(float areaHeight) {
    Pen pen{uiScale(areaHeight)};
    int size = px(64 * pen.k);
    Canvas c(size, size);
    outlined(c, pen, pen.disc(32, 32, 27), pen.down(5, hex(0xffe27a), 59, hex(0xf0a020)));
    c.fill(subtract(pen.disc(32, 32, 20), pen.disc(32, 32, 16)),
           Paint::solid(withAlpha(hex(0xb86f0a), 0.8f)));
    c.fill(pen.oval(24, 22, 6, 4), Paint::solid(withAlpha(hex(0xffffff), 0.55f)));
    return c.image();
}

// The wallet's diamond: a cut gem with a lit facet.
PixelImage diamondIcon(float areaHeight) {
    Pen pen{uiScale(areaHeight)};
    int size = px(64 * pen.k);
    Canvas c(size, size);
    Shape gem = pen.poly({{14, 22}, {24, 10}, {40, 10}, {50, 22}, {32, 56}});
    outlined(c, pen, gem, pen.down(10, hex(0x9ff3ff), 56, hex(0x2a8fe0)));
    c.fill(pen.poly({{24, 10}, {32, 22}, {14, 22}}), Paint::solid(withAlpha(hex(0xffffff), 0.45f)));
    c.fill(pen.poly({{32, 22}, {50, 22}, {32, 56}}), Paint::solid(withAlpha(hex(0x1b5fa8), 0.35f)));
    return c.image();
}

// A small red dot: something is waiting (a reward to claim).
PixelImage notificationDot(float areaHeight) {
    Pen pen{uiScale(areaHeight)};
    int size = px(32 * pen.k);
    Canvas c(size, size);
    outlined(c, pen, pen.disc(16, 16, 12), pen.down(4, hex(0xff6b6b), 28, hex(0xd61f3c)));
    c.fill(pen.disc(12, 11, 3.5f), Paint::solid(withAlpha(hex(0xffffff), 0.6f)));
    return c.image();
}

// The tutorial's hint: a finger pressing down, with rings where it touches.
PixelImage helpHold(float areaHeight) {
    Pen pen{uiScale(areaHeight)};
    int size = px(160 * pen.k);
    Canvas c(size, size);
    for (int i = 0; i < 3; ++i) {
        float r = 22.0f + 14.0f * static_cast<float>(i);
        c.fill(subtract(pen.disc(80, 118, r), pen.disc(80, 118, r - 3)),
               Paint::solid(withAlpha(hex(0xffffff), 0.5f - 0.14f * static_cast<float>(i))));
    }
    outlined(c, pen, pen.line(80, 40, 80, 112, 12), pen.down(30, hex(0xffe0c2), 120, hex(0xf2b98f)), 3.0f);
    outlined(c, pen, pen.box(58, 84, 118, 150, 22), pen.down(84, hex(0xffe0c2), 150, hex(0xf2b98f)), 3.0f);
    return c.image();
}

// The simulated ad network's test ads: loud on purpose, so that nobody takes
// them for a part of the game.
PixelImage adTest(float areaHeight) {
    Pen pen{uiScale(areaHeight)};
    int size = px(160 * pen.k);
    Canvas c(size, size);
    c.fill(pen.box(0, 0, 160, 160, 10), pen.down(0, hex(0xffe066), 160, hex(0xf2a93b)));
    c.fill(subtract(pen.box(0, 0, 160, 160, 10), pen.box(6, 6, 154, 154, 6)), Paint::solid(hex(0x2b2b2b)));
    return c.image();
}

PixelImage plain() {
    PixelImage img(4, 4);
    std::fill(img.rgba.begin(), img.rgba.end(), std::uint8_t{255});
    return img;
}

// A raised pill: a darker lip below the face, a gloss on its upper half.
void raised(Canvas& c, const Pen& pen, float w, float h, float r, Color face, Color faceDark, Color lip) {
    c.glow(pen.box(4, 8, w - 4, h - 2, r), withAlpha(hex(0x000000), 0.35f), 3 * pen.k);
    c.fill(pen.box(4, 9, w - 4, h - 4, r), Paint::solid(lip));
    c.fill(pen.box(4, 4, w - 4, h - 11, r), pen.down(4, face, h - 11, faceDark));
    c.fill(intersect(pen.box(7, 6, w - 7, h - 13, r - 3), pen.box(0, 0, w, (h - 11) * 0.5f, 0)),
           pen.down(6, withAlpha(hex(0xffffff), 0.45f), (h - 11) * 0.5f, withAlpha(hex(0xffffff), 0.12f)));
}

PixelImage button(float areaHeight) {
    Pen pen{uiScale(areaHeight)};
    float w = 260;
    float h = 100;
    Canvas c(px(w * pen.k), px(h * pen.k));
    raised(c, pen, w, h, 40, hex(0xffd45e), hex(0xf59420), hex(0xb85a0c));
    return c.image();
}

// Icon buttons: a square raised tile with a white symbol in the left part,
// so that a wider button keeps the symbol and stretches to the right.
enum class Glyph { Pause, Restart, Home, SoundOn, SoundOff, Video, Store };

Shape glyphShape(Glyph g, const Pen& pen) {
    // The symbol's own units: [-1, 1] square, centred on the tile's face.
    const float cx = 56;
    const float cy = 50;
    const float s = 21;
    Pen at{pen.k};
    auto P = [&](float x, float y) {
        return Vec2{cx + x * s, cy + y * s};
    };
    auto box = [&](float l, float t, float r, float b, float rad) {
        return at.box(cx + l * s, cy + t * s, cx + r * s, cy + b * s, rad * s);
    };
    auto disc = [&](float x, float y, float r) {
        return at.disc(cx + x * s, cy + y * s, r * s);
    };
    auto line = [&](float x0, float y0, float x1, float y1, float r) {
        return at.line(cx + x0 * s, cy + y0 * s, cx + x1 * s, cy + y1 * s, r * s);
    };
    auto poly = [&](std::initializer_list<Vec2> pts) {
        std::vector<Vec2> v;
        for (Vec2 q : pts) {
            Vec2 d = P(q.x, q.y);
            v.push_back({d.x * pen.k, d.y * pen.k});
        }
        return polygon(std::move(v));
    };
    auto speaker = [&] {
        return unite(box(-0.95f, -0.35f, -0.35f, 0.35f, 0.1f),
                     poly({{-0.6f, -0.35f}, {0.05f, -0.9f}, {0.05f, 0.9f}, {-0.6f, 0.35f}}));
    };
    switch (g) {
        case Glyph::Pause:
            return unite(box(-0.7f, -0.85f, -0.18f, 0.85f, 0.16f), box(0.18f, -0.85f, 0.7f, 0.85f, 0.16f));
        case Glyph::Restart: {
            Shape ring = subtract(disc(0, 0.05f, 0.85f), disc(0, 0.05f, 0.5f));
            ring =
                subtract(std::move(ring), poly({{0, 0.05f}, {0.2f, -1.2f}, {1.3f, -1.2f}, {1.3f, -0.25f}}));
            return unite(std::move(ring), poly({{-0.05f, -1.12f}, {0.72f, -0.63f}, {-0.05f, -0.1f}}));
        }
        case Glyph::Home: {
            Shape roof = poly({{-1.0f, 0.0f}, {0.0f, -0.95f}, {1.0f, 0.0f}});
            Shape house = unite(std::move(roof), box(-0.68f, -0.2f, 0.68f, 0.9f, 0.08f));
            return subtract(std::move(house), box(-0.2f, 0.3f, 0.2f, 1.0f, 0.08f));
        }
        case Glyph::SoundOn: {
            Shape arcs = subtract(disc(0.05f, 0, 0.62f), disc(0.05f, 0, 0.45f));
            arcs = unite(std::move(arcs), subtract(disc(0.05f, 0, 1.0f), disc(0.05f, 0, 0.83f)));
            arcs = intersect(std::move(arcs), poly({{0.2f, 0}, {1.2f, -1.1f}, {1.2f, 1.1f}}));
            return unite(speaker(), std::move(arcs));
        }
        case Glyph::SoundOff:
            return unite(speaker(), unite(line(0.35f, -0.38f, 0.95f, 0.38f, 0.13f),
                                          line(0.35f, 0.38f, 0.95f, -0.38f, 0.13f)));
        case Glyph::Video: {
            Shape body = box(-0.95f, -0.6f, 0.35f, 0.6f, 0.18f);
            Shape lens = poly({{0.3f, 0}, {0.95f, -0.55f}, {0.95f, 0.55f}});
            return subtract(unite(std::move(body), std::move(lens)),
                            poly({{-0.5f, -0.28f}, {-0.05f, 0}, {-0.5f, 0.28f}}));
        }
        case Glyph::Store: {
            // A shopping cart.
            Shape cart = poly({{-0.62f, -0.5f}, {0.95f, -0.5f}, {0.72f, 0.32f}, {-0.4f, 0.32f}});
            cart = unite(std::move(cart), line(-0.95f, -0.82f, -0.62f, -0.82f, 0.12f));
            cart = unite(std::move(cart), line(-0.62f, -0.82f, -0.36f, 0.42f, 0.12f));
            cart = unite(std::move(cart), line(-0.36f, 0.42f, 0.75f, 0.42f, 0.1f));
            cart = unite(std::move(cart), disc(-0.25f, 0.75f, 0.19f));
            return unite(std::move(cart), disc(0.6f, 0.75f, 0.19f));
        }
    }
    return disc(0, 0, 1);
}

PixelImage iconButton(float areaHeight, Glyph glyph, Color face, Color faceDark, Color lip) {
    Pen pen{uiScale(areaHeight)};
    float size = 112;
    Canvas c(px(size * pen.k), px(size * pen.k));
    raised(c, pen, size, size, 28, face, faceDark, lip);
    Shape g = glyphShape(glyph, pen);
    c.fill(moved(glyphShape(glyph, pen), pen.p(0, 3)), Paint::solid(withAlpha(lip, 0.8f)));
    c.fill(g, Paint::solid(hex(0xffffff)));
    return c.image();
}

PixelImage perfectPopup(float areaHeight) {
    // Painted at the size the run's popup shows it: 0.6 of the width, 0.09
    // of the height.
    float w = areaHeight * 9.0f / 16.0f * 0.6f;
    float h = areaHeight * 0.09f;
    Pen pen{h / 90.0f};
    float dw = w / pen.k;
    Canvas c(px(w), px(h));
    Color ribbon = hex(0xff4f6d);
    Color ribbonDark = hex(0xc3173d);
    Color tail = hex(0x9b0f2e);
    // Folded ends behind the band.
    for (float sgn : {-1.0f, 1.0f}) {
        float x0 = sgn < 0 ? 2.0f : dw - 2.0f;
        float x1 = sgn < 0 ? 44.0f : dw - 44.0f;
        outlined(c, pen, pen.poly({{x0, 30}, {x1, 30}, {x1, 80}, {x0, 80}, {x0 - sgn * 14, 55}}),
                 Paint::solid(tail), 2.5f, hex(0x4a0716));
    }
    outlined(c, pen, pen.box(26, 14, dw - 26, 70, 10), pen.down(14, ribbon, 70, ribbonDark), 2.5f,
             hex(0x4a0716));
    c.fill(pen.box(32, 18, dw - 32, 34, 6), Paint::solid(withAlpha(hex(0xffffff), 0.25f)));
    // Sparkles at the corners.
    auto star = [&](float x, float y, float r) {
        Shape s = pen.poly({{x, y - r},
                            {x + r * 0.25f, y - r * 0.25f},
                            {x + r, y},
                            {x + r * 0.25f, y + r * 0.25f},
                            {x, y + r},
                            {x - r * 0.25f, y + r * 0.25f},
                            {x - r, y},
                            {x - r * 0.25f, y - r * 0.25f}});
        c.fill(s, Paint::solid(hex(0xffe066)));
    };
    star(20, 12, 11);
    star(dw - 18, 14, 9);
    star(dw - 34, 78, 7);
    return c.image();
}

}  // namespace

std::vector<ArtJob> gameArt(float areaHeight) {
    float h = std::max(areaHeight, 64.0f);
    float ppu = h / kWorldHeight;
    std::vector<ArtJob> jobs;
    auto add = [&](std::string name, std::function<PixelImage()> paint, TextureStyle style = {}) {
        jobs.push_back({std::move(name), style, std::move(paint)});
    };
    // The largest first, so that the threads finish together.
    const Sky dusk{hex(0x2b1d52),
                   hex(0xc4557a),
                   hex(0xffb36b),
                   {hex(0x8a4a7e), hex(0x5a2f66), hex(0x341f4d)},
                   hex(0x2b1d52)};
    const Sky night{hex(0x060a1f),
                    hex(0x17224d),
                    hex(0x35487e),
                    {hex(0x26335f), hex(0x1a2447), hex(0x111831)},
                    hex(0x060a1f)};
    const Sky dawn{hex(0x5e9fe0),
                   hex(0xa9d3f0),
                   hex(0xffe2b8),
                   {hex(0x9fbcd4), hex(0x6f93b3), hex(0x476c8c)},
                   hex(0x5e9fe0)};
    add("background-dusk", [h, dusk] { return backdrop(h, dusk, 0); });
    add("background-night", [h, night] { return backdrop(h, night, 1); });
    add("background-dawn", [h, dawn] { return backdrop(h, dawn, 2); });
    add("foreground", [ppu] { return foreground(ppu); });
    add("ground", [ppu] { return foreground(ppu, 0.0f); });
    // The menu's ground strips, one for each backdrop.
    for (const char* name : {"foreground-dusk", "foreground-night", "foreground-dawn"}) {
        add(name, [ppu] { return foreground(ppu); });
    }
    add("pillar", [ppu] { return pillar(ppu); });
    add("hero", [ppu] { return heroNinja(ppu); });
    add("hero-1", [ppu] { return heroKnight(ppu); });
    add("hero-2", [ppu] { return heroFox(ppu); });
    add("hero-3", [ppu] { return heroRobot(ppu); });
    add("stick", [ppu] { return stick(ppu); });
    struct StickLook {
        const char* name;
        unsigned edge, face, faceDark, shine;
    };
    static const StickLook sticks[] = {
        {"stick-1", 0x2f5f2a, 0x8fd46a, 0x4f9a3a, 0xe8ffd0},  // bamboo
        {"stick-2", 0x4a4f5c, 0xd9dee8, 0x8e96a8, 0xffffff},  // steel
        {"stick-3", 0x7a4a06, 0xffd45e, 0xe09a1a, 0xfff4c0},  // gold
        {"stick-4", 0x1b3f73, 0x7fd3ff, 0x3a8fe0, 0xe0f6ff},  // ice
        {"stick-5", 0x5a1030, 0xff7fb0, 0xd63a78, 0xffe0ee},  // candy
    };
    for (const StickLook& look : sticks) {
        add(look.name, [ppu, look] {
            return stickOf(ppu, hex(look.edge), hex(look.face), hex(look.faceDark), hex(look.shine));
        });
    }
    add("bone", [ppu] { return bone(ppu); });
    add("perfectpoint", [ppu] { return perfectPoint(ppu); });
    add("perfect-popup", [h] { return perfectPopup(h); });
    add("plain", [] { return plain(); });

    const float k = uiScale(h);
    TextureStyle panelStyle;
    panelStyle.left = panelStyle.right = panelStyle.top = panelStyle.bottom = px(44 * k);
    add(
        "panel", [h] { return panel(h); }, panelStyle);
    TextureStyle adStyle;
    adStyle.left = adStyle.right = adStyle.top = adStyle.bottom = px(20 * k);
    add(
        "ad-test", [h] { return adTest(h); }, adStyle);
    add("icon-coin", [h] { return coinIcon(h); });
    add("icon-diamond", [h] { return diamondIcon(h); });
    add("notification-dot", [h] { return notificationDot(h); });
    add("help-hold", [h] { return helpHold(h); });
    TextureStyle buttonStyle;
    buttonStyle.left = buttonStyle.right = px(52 * k);
    add(
        "button", [h] { return button(h); }, buttonStyle);

    struct Icon {
        const char* name;
        Glyph glyph;
        unsigned face;
        unsigned faceDark;
        unsigned lip;
    };
    static constexpr Icon kIcons[] = {
        {"icon-pause", Glyph::Pause, 0x5ee6d6, 0x1fb3a6, 0x137a72},
        {"icon-restart", Glyph::Restart, 0x8be36a, 0x3fae2f, 0x2a7a1f},
        {"icon-home", Glyph::Home, 0x6fb6ff, 0x2f78e0, 0x1f4f9a},
        {"icon-sound-on", Glyph::SoundOn, 0x5ee6d6, 0x1fb3a6, 0x137a72},
        {"icon-sound-off", Glyph::SoundOff, 0xb0b6c8, 0x7c8398, 0x505667},
        {"icon-video", Glyph::Video, 0xff8fb1, 0xe0457a, 0x9c2450},
        {"icon-store", Glyph::Store, 0xffd45e, 0xf59420, 0xb85a0c},
    };
    // The symbol ends at 77 of the tile's 112; the plain face from there on
    // stretches when the button is wider than high.
    TextureStyle iconStyle;
    iconStyle.left = px(80 * k);
    iconStyle.right = px(30 * k);
    for (const Icon& icon : kIcons) {
        add(
            icon.name,
            [h, icon] {
                return iconButton(h, icon.glyph, hex(icon.face), hex(icon.faceDark), hex(icon.lip));
            },
            iconStyle);
    }
    return jobs;
}

std::vector<PaintedArt> paintArt(const std::vector<ArtJob>& jobs, unsigned threads) {
    std::vector<PaintedArt> out(jobs.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            out[i] = {jobs[i].name, jobs[i].style, jobs[i].paint()};
        }
    };
    unsigned n =
        std::clamp<unsigned>(threads, 1, static_cast<unsigned>(std::max<std::size_t>(jobs.size(), 1)));
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < n; ++t) {
        pool.emplace_back(work);
    }
    work();
    for (std::thread& t : pool) {
        t.join();
    }
    return out;
}

}  // namespace pillars
