#include "content/GameIcon.h"

#include <algorithm>

#include "content/ArtTools.h"
#include "content/HeroArt.h"
#include "content/WorldArt.h"

namespace pillars::art {
namespace {

// `top` laid over `under` with its top left at (x, y), cut at the edges.
void layOver(PixelImage& under, const PixelImage& top, int x, int y) {
    for (int ty = std::max(0, -y); ty < top.height && y + ty < under.height; ++ty) {
        for (int tx = std::max(0, -x); tx < top.width && x + tx < under.width; ++tx) {
            const std::uint8_t* s = top.pixel(tx, ty);
            std::uint8_t* d = under.pixel(x + tx, y + ty);
            float sa = static_cast<float>(s[3]) / 255.0f;
            float da = static_cast<float>(d[3]) / 255.0f;
            float a = sa + da * (1.0f - sa);
            for (int k = 0; k < 3; ++k) {
                float c = a <= 0.0f ? 0.0f : (s[k] * sa + d[k] * da * (1.0f - sa)) / a;
                d[k] = static_cast<std::uint8_t>(std::clamp(c + 0.5f, 0.0f, 255.0f));
            }
            d[3] = static_cast<std::uint8_t>(std::clamp(a * 255.0f + 0.5f, 0.0f, 255.0f));
        }
    }
}

}  // namespace

PixelImage gameIcon(int size) {
    const auto s = static_cast<float>(size);
    const Shape tile = roundedBox(0, 0, s, s, s * 0.18f);

    Canvas sky(size, size);
    sky.fill(tile, Paint::linear({0, 0}, hex(0x2b1d52), {0, s * 0.55f}, hex(0xc4557a)));
    sky.fill(intersect(tile, roundedBox(0, s * 0.55f, s, s, 0)),
             Paint::linear({0, s * 0.55f}, hex(0xc4557a), {0, s}, hex(0xffb36b)));
    sky.fill(intersect(tile, circle({s * 0.5f, s * 0.66f}, s * 0.3f)),
             Paint::radial({s * 0.5f, s * 0.66f}, s * 0.3f, hex(0xffe2b8, 0.9f), hex(0xffb36b, 0.0f)));
    PixelImage icon = sky.image();

    // The pillar stands in the middle, its top a little below the centre;
    // the hero stands on it, as tall as a third of the tile.
    const int walkLine = px(s * 0.64f);
    PixelImage stone = pillar(s * 0.3f);
    layOver(icon, stone, (size - stone.width) / 2, walkLine);
    PixelImage ninja = hero(s * 0.27f, HeroLook::Ninja);
    layOver(icon, ninja, (size - ninja.width) / 2, walkLine - ninja.height + px(s * 0.01f));

    // Nothing outside the tile: the pillar's foot is cut at its edge.
    Canvas mask(size, size);
    mask.fill(tile, Paint::solid(hex(0xffffff)));
    PixelImage cut = mask.image();
    for (std::size_t i = 3; i < icon.rgba.size(); i += 4) {
        icon.rgba[i] = static_cast<std::uint8_t>(icon.rgba[i] * cut.rgba[i] / 255);
    }
    return icon;
}

}  // namespace pillars::art
