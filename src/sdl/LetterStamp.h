#pragma once

#include <cstdint>
#include <string_view>

#include "render/PixelImage.h"

namespace pillars {

// The dark edge every text picture gets, so that a tint keeps its outline.
inline constexpr std::uint8_t kTextEdge[3] = {18, 16, 38};
inline constexpr float kTextEdgeAlpha = 0.7f;

// Lays `src`'s coverage (its alpha) into `dst` at (ox, oy) in one colour.
void stampCoverage(PixelImage& dst, const PixelImage& src, int ox, int oy, const std::uint8_t rgb[3],
                   float alpha);

// A text in the built-in bitmap font, white with the dark edge; `pixelSize`
// is a line's height, lines break at spaces when `maxWidth` (pixels) > 0.
PixelImage paintBitmapLetters(std::string_view text, int pixelSize, int maxWidth);

}  // namespace pillars
