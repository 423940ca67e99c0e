#include "content/BackdropArt.h"

#include <cmath>

#include "content/ArtTools.h"

namespace pillars::art {
namespace {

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

const Sky& skyOf(Daytime when) {
    // In the order of Daytime.
    static const Sky kSkies[] = {
        {hex(0x2b1d52),
         hex(0xc4557a),
         hex(0xffb36b),
         {hex(0x8a4a7e), hex(0x5a2f66), hex(0x341f4d)},
         hex(0x2b1d52)},
        {hex(0x060a1f),
         hex(0x17224d),
         hex(0x35487e),
         {hex(0x26335f), hex(0x1a2447), hex(0x111831)},
         hex(0x060a1f)},
        {hex(0x5e9fe0),
         hex(0xa9d3f0),
         hex(0xffe2b8),
         {hex(0x9fbcd4), hex(0x6f93b3), hex(0x476c8c)},
         hex(0x5e9fe0)},
    };
    return kSkies[static_cast<int>(when)];
}

}  // namespace

PixelImage backdrop(float areaHeight, Daytime when, RowBand rows) {
    const Sky& sky = skyOf(when);
    // Each daytime seeds its own clouds and mountains.
    const int variant = static_cast<int>(when);
    int h = px(areaHeight);
    int w = px(areaHeight * 9.0f / 16.0f);
    auto fw = static_cast<float>(w);
    auto fh = static_cast<float>(h);
    Canvas c(w, h, rows);
    // Three-stop sky: two gradients meeting at 55% of the height.
    c.fillAll(Paint::linear({0, 0}, sky.top, {0, fh * 0.55f}, sky.middle));
    c.fill(roundedBox(0, fh * 0.55f, fw, fh, 0),
           Paint::linear({0, fh * 0.55f}, sky.middle, {0, fh * 0.78f}, sky.horizon));

    if (when == Daytime::Night) {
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
        bool dusk = when == Daytime::Dusk;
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
        bool peaks = i < 2 && when != Daytime::Dawn;
        c.fillBelow([&](float x) { return ridge(x, fw, fh * bases[i], fh * heights[i], seed, peaks); },
                    Paint::linear({0, fh * (bases[i] - heights[i])}, shade(sky.ranges[i], 0.06f), {0, fh},
                                  mix(sky.ranges[i], sky.haze, 0.25f)));
    }
    return c.image();
}

}  // namespace pillars::art
