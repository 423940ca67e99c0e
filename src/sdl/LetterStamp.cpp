#include "sdl/LetterStamp.h"

#include <algorithm>

#include "render/BitmapFont.h"

namespace pillars {

void stampCoverage(PixelImage& dst, const PixelImage& src, int ox, int oy, const std::uint8_t rgb[3],
                   float alpha) {
    for (int y = 0; y < src.height; ++y) {
        int dy = y + oy;
        if (dy < 0 || dy >= dst.height) {
            continue;
        }
        for (int x = 0; x < src.width; ++x) {
            int dx = x + ox;
            if (dx < 0 || dx >= dst.width) {
                continue;
            }
            float a = static_cast<float>(src.pixel(x, y)[3]) / 255.0f * alpha;
            if (a <= 0.0f) {
                continue;
            }
            std::uint8_t* d = dst.pixel(dx, dy);
            float da = static_cast<float>(d[3]) / 255.0f;
            float outA = a + da * (1.0f - a);
            for (int k = 0; k < 3; ++k) {
                float c =
                    (static_cast<float>(rgb[k]) * a + static_cast<float>(d[k]) * da * (1.0f - a)) / outA;
                d[k] = static_cast<std::uint8_t>(std::clamp(c, 0.0f, 255.0f));
            }
            d[3] = static_cast<std::uint8_t>(std::clamp(outA * 255.0f, 0.0f, 255.0f));
        }
    }
}

PixelImage paintBitmapLetters(std::string_view text, int pixelSize, int maxWidth) {
    // The bitmap font's glyphs are 7 of a 9-pixel line.
    int scale = std::max(1, (pixelSize + 4) / 9);
    PixelImage letters = renderBitmapText(text, scale, maxWidth > 0 ? maxWidth - 2 * scale : 0);
    PixelImage out(letters.width + 2 * scale, letters.height + 2 * scale);
    for (int dy = 0; dy <= 2; ++dy) {
        for (int dx = 0; dx <= 2; ++dx) {
            stampCoverage(out, letters, dx * scale, dy * scale, kTextEdge, kTextEdgeAlpha);
        }
    }
    const std::uint8_t whiteRgb[3] = {255, 255, 255};
    stampCoverage(out, letters, scale, scale, whiteRgb, 1.0f);
    return out;
}

}  // namespace pillars
