#include "content/HeroArt.h"

#include "content/ArtTools.h"

namespace pillars::art {
namespace {

using Drawing = void (*)(Canvas&, const Pen&);

// The heroes are drawn in a 60 x 80 box, at the detail of the world's small
// pictures, a little smaller than the box and standing on its bottom, so
// that what sticks out (a plume, a tail, ears, an antenna's glow) is never
// cut by the picture's edge.
PixelImage heroImage(float ppu, Drawing draw) {
    const float box = ppu * 0.6f * kSpriteDetail / 60.0f;
    const float shrink = 0.9f;
    Pen pen{box * shrink, {30.0f * box * (1.0f - shrink), 80.0f * box * (1.0f - shrink)}};
    Canvas c(px(60 * box), px(80 * box));
    draw(c, pen);
    return c.image();
}

// Two round feet under the body, `rx` wide.
void feet(Canvas& c, const Pen& pen, float rx, Color colour) {
    for (float x : {23.0f, 37.0f}) {
        outlined(c, pen, pen.oval(x, 76, rx, 3.5f), Paint::solid(colour));
    }
}

void eyes(Canvas& c, const Pen& pen, float y, float left, float right, float r) {
    for (float x : {left, right}) {
        c.fill(pen.disc(x, y, r), Paint::solid(hex(0xffffff)));
        c.fill(pen.disc(x + r * 0.35f, y + r * 0.1f, r * 0.55f), Paint::solid(kInk));
        c.fill(pen.disc(x + r * 0.15f, y - r * 0.3f, r * 0.22f), Paint::solid(hex(0xffffff)));
    }
}

void ninja(Canvas& c, const Pen& pen) {
    Color suit = hex(0x33366e);
    Color suitDark = hex(0x1e2048);
    Color band = hex(0xe63946);
    // Headband tails flying behind.
    outlined(c, pen, unite(pen.line(16, 17, 5, 10, 2.6f), pen.line(16, 18, 4, 23, 2.4f)), Paint::solid(band));
    feet(c, pen, 7, suitDark);
    outlined(c, pen, pen.box(15, 40, 45, 76, 11), pen.down(40, suit, 76, suitDark));
    c.fill(pen.box(15, 58, 45, 63, 0), Paint::solid(band));
    c.fill(pen.box(28, 57, 33, 64, 1), Paint::solid(hex(0xffd166)));
    Shape head = pen.disc(30, 27, 18);
    outlined(c, pen, head, pen.down(9, shade(suit, 0.12f), 45, suitDark));
    c.fill(intersect(pen.box(12, 21, 48, 34, 6), pen.disc(30, 27, 16.5f)), Paint::solid(hex(0xf6cfa6)));
    c.fill(intersect(pen.box(10, 12, 50, 19, 1), pen.disc(30, 27, 18.2f)), Paint::solid(band));
    eyes(c, pen, 27.5f, 25, 37, 3.6f);
    // A shine on the hood.
    c.fill(pen.oval(21, 15, 4, 2.2f), white(0.25f));
}

void knight(Canvas& c, const Pen& pen) {
    Color steel = hex(0xe3e7ee);
    Color steelDark = hex(0x8a94a6);
    feet(c, pen, 7, hex(0x4a5160));
    outlined(c, pen, pen.box(14, 42, 46, 76, 9), pen.down(42, steel, 76, steelDark));
    c.fill(pen.box(21, 44, 39, 75, 3), pen.down(44, hex(0x3d7dd8), 75, hex(0x24509a)));
    c.fill(pen.box(28.5f, 48, 31.5f, 68, 1), Paint::solid(hex(0xffd166)));
    c.fill(pen.box(23, 55, 37, 58, 1), Paint::solid(hex(0xffd166)));
    // The plume.
    outlined(c, pen, unite(pen.oval(31, 9, 6, 6.5f), pen.line(31, 7, 21, 5, 2.5f)),
             pen.down(2, hex(0xff5a5f), 15, hex(0xc1121f)));
    Shape helmet = pen.box(12, 9, 48, 45, 15);
    outlined(c, pen, helmet, Paint::linear(pen.p(12, 9), shade(steel, 0.3f), pen.p(48, 45), steelDark));
    c.fill(pen.box(17, 24, 46, 31, 3), Paint::solid(hex(0x1b1e2b)));
    c.fill(pen.disc(28, 27.5f, 1.8f), Paint::solid(hex(0xffd166)));
    c.fill(pen.disc(39, 27.5f, 1.8f), Paint::solid(hex(0xffd166)));
    c.fill(pen.box(29, 33, 32, 42, 1), Paint::solid(withAlpha(hex(0x1b1e2b), 0.5f)));
    c.fill(pen.oval(21, 16, 4.5f, 2.5f), white(0.7f));
}

void fox(Canvas& c, const Pen& pen) {
    Color fur = hex(0xf78c2f);
    Color furDark = hex(0xcf5f14);
    Color cream = hex(0xfff3e0);
    // The tail, behind the body.
    // Inside the box with its outline, so that no picture of it is cut.
    Shape tail = unite(pen.line(17, 66, 9, 50, 7.0f), pen.disc(8, 45, 5.5f));
    outlined(c, pen, tail, pen.down(40, fur, 72, furDark));
    c.fill(intersect(pen.disc(8, 45, 5.5f), pen.box(1, 36, 15, 46.5f, 0)), Paint::solid(cream));
    feet(c, pen, 6.5f, hex(0x5a2d12));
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
}

void robot(Canvas& c, const Pen& pen) {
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
    c.fill(pen.oval(17, 15, 3.5f, 1.6f), white(0.6f));
}

}  // namespace

PixelImage hero(float ppu, HeroLook look) {
    switch (look) {
        case HeroLook::Ninja:
            return heroImage(ppu, ninja);
        case HeroLook::Knight:
            return heroImage(ppu, knight);
        case HeroLook::Fox:
            return heroImage(ppu, fox);
        case HeroLook::Robot:
            return heroImage(ppu, robot);
    }
    return heroImage(ppu, ninja);
}

}  // namespace pillars::art
