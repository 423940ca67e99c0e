#include "content/InterfaceArt.h"

#include <algorithm>
#include <cstdint>

#include "content/ArtTools.h"

namespace pillars::art {
namespace {

// A square picture `size` design units across, painted by `draw`.
template <typename Draw>
PixelImage square(float areaHeight, float size, Draw draw) {
    Pen pen{uiScale(areaHeight)};
    int side = px(size * pen.k);
    Canvas c(side, side);
    draw(c, pen);
    return c.image();
}

// A raised pill: a darker lip below the face, a gloss on its upper half.
void raised(Canvas& c, const Pen& pen, float w, float h, float r, Color face, Color faceDark, Color lip) {
    c.glow(pen.box(4, 8, w - 4, h - 2, r), withAlpha(hex(0x000000), 0.35f), 3 * pen.k);
    c.fill(pen.box(4, 9, w - 4, h - 4, r), Paint::solid(lip));
    c.fill(pen.box(4, 4, w - 4, h - 11, r), pen.down(4, face, h - 11, faceDark));
    c.fill(intersect(pen.box(7, 6, w - 7, h - 13, r - 3), pen.box(0, 0, w, (h - 11) * 0.5f, 0)),
           pen.down(6, withAlpha(hex(0xffffff), 0.45f), (h - 11) * 0.5f, withAlpha(hex(0xffffff), 0.12f)));
}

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

}  // namespace

float uiScale(float areaHeight) { return areaHeight / 960.0f; }

PixelImage panel(float areaHeight) {
    return square(areaHeight, 160, [](Canvas& c, const Pen& pen) {
        Shape body = pen.box(12, 8, 148, 144, 26);
        c.glow(moved(pen.box(12, 8, 148, 144, 26), pen.p(0, 5)), withAlpha(hex(0x000000), 0.45f), 8 * pen.k);
        c.fill(body, pen.down(8, hex(0x33377a), 144, hex(0x1f2150)));
        c.fill(subtract(pen.box(12, 8, 148, 144, 26), pen.box(15, 11, 145, 141, 23)), white(0.18f));
        c.fill(intersect(pen.box(15, 11, 145, 141, 23), pen.box(0, 0, 160, 40, 0)),
               pen.down(11, withAlpha(hex(0xffffff), 0.10f), 40, withAlpha(hex(0xffffff), 0.0f)));
    });
}

// The wallet's coin: a gold disc with a stamped rim.
PixelImage coinIcon(float areaHeight) {
    return square(areaHeight, 64, [](Canvas& c, const Pen& pen) {
        outlined(c, pen, pen.disc(32, 32, 27), pen.down(5, hex(0xffe27a), 59, hex(0xf0a020)));
        c.fill(subtract(pen.disc(32, 32, 20), pen.disc(32, 32, 16)),
               Paint::solid(withAlpha(hex(0xb86f0a), 0.8f)));
        c.fill(pen.oval(24, 22, 6, 4), white(0.55f));
    });
}

// The wallet's diamond: a cut gem with a lit facet.
PixelImage diamondIcon(float areaHeight) {
    return square(areaHeight, 64, [](Canvas& c, const Pen& pen) {
        Shape gem = pen.poly({{14, 22}, {24, 10}, {40, 10}, {50, 22}, {32, 56}});
        outlined(c, pen, gem, pen.down(10, hex(0x9ff3ff), 56, hex(0x2a8fe0)));
        c.fill(pen.poly({{24, 10}, {32, 22}, {14, 22}}), white(0.45f));
        c.fill(pen.poly({{32, 22}, {50, 22}, {32, 56}}), Paint::solid(withAlpha(hex(0x1b5fa8), 0.35f)));
    });
}

// A small red dot: something is waiting (a reward to claim).
PixelImage notificationDot(float areaHeight) {
    return square(areaHeight, 32, [](Canvas& c, const Pen& pen) {
        outlined(c, pen, pen.disc(16, 16, 12), pen.down(4, hex(0xff6b6b), 28, hex(0xd61f3c)));
        c.fill(pen.disc(12, 11, 3.5f), white(0.6f));
    });
}

// The tutorial's hint: a finger pressing down, with rings where it touches.
PixelImage helpHold(float areaHeight) {
    return square(areaHeight, 160, [](Canvas& c, const Pen& pen) {
        for (int i = 0; i < 3; ++i) {
            float r = 22.0f + 14.0f * static_cast<float>(i);
            c.fill(subtract(pen.disc(80, 118, r), pen.disc(80, 118, r - 3)),
                   white(0.5f - 0.14f * static_cast<float>(i)));
        }
        outlined(c, pen, pen.line(80, 40, 80, 112, 12), pen.down(30, hex(0xffe0c2), 120, hex(0xf2b98f)),
                 3.0f);
        outlined(c, pen, pen.box(58, 84, 118, 150, 22), pen.down(84, hex(0xffe0c2), 150, hex(0xf2b98f)),
                 3.0f);
    });
}

// The simulated ad network's test ads: loud on purpose, so that nobody takes
// them for a part of the game.
PixelImage adTest(float areaHeight) {
    return square(areaHeight, 160, [](Canvas& c, const Pen& pen) {
        c.fill(pen.box(0, 0, 160, 160, 10), pen.down(0, hex(0xffe066), 160, hex(0xf2a93b)));
        c.fill(subtract(pen.box(0, 0, 160, 160, 10), pen.box(6, 6, 154, 154, 6)),
               Paint::solid(hex(0x2b2b2b)));
    });
}

PixelImage plain() {
    PixelImage img(4, 4);
    std::fill(img.rgba.begin(), img.rgba.end(), std::uint8_t{255});
    return img;
}

PixelImage button(float areaHeight) {
    Pen pen{uiScale(areaHeight)};
    float w = 260;
    float h = 100;
    Canvas c(px(w * pen.k), px(h * pen.k));
    raised(c, pen, w, h, 40, hex(0xffd45e), hex(0xf59420), hex(0xb85a0c));
    return c.image();
}

PixelImage doneButton(float areaHeight) {
    Pen pen{uiScale(areaHeight)};
    float w = 260;
    float h = 100;
    Canvas c(px(w * pen.k), px(h * pen.k));
    raised(c, pen, w, h, 40, hex(0xc8f5b0), hex(0x8fdc6e), hex(0x3f8a2a));
    Shape tick = unite(pen.line(26, 46, 38, 60, 5), pen.line(38, 60, 58, 30, 5));
    c.fill(tick, Paint::solid(hex(0x1f5214)));
    return c.image();
}

PixelImage iconButton(float areaHeight, Glyph glyph, Color face, Color faceDark, Color lip) {
    const float size = 112;
    return square(areaHeight, size, [&](Canvas& c, const Pen& pen) {
        raised(c, pen, size, size, 28, face, faceDark, lip);
        Shape g = glyphShape(glyph, pen);
        c.fill(moved(glyphShape(glyph, pen), pen.p(0, 3)), Paint::solid(withAlpha(lip, 0.8f)));
        c.fill(g, Paint::solid(hex(0xffffff)));
    });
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
    c.fill(pen.box(32, 18, dw - 32, 34, 6), white(0.25f));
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

}  // namespace pillars::art
