#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "render/PixelImage.h"

namespace pillars {

// A small 5 x 7 pixel font for printable ASCII, kept in the program so that
// text shows even on a machine without any font file. Each glyph is seven
// rows from the top, the five low bits of a row its pixels from the left.
inline constexpr int kBitmapGlyphWidth = 5;
inline constexpr int kBitmapGlyphHeight = 7;

// Characters outside printable ASCII show as '?'.
const std::array<std::uint8_t, kBitmapGlyphHeight>& bitmapGlyph(char c);

// White text on a clear background, each font pixel `scale` pixels square,
// one font pixel between letters and two between lines; lines break at
// '\n' and, when `maxWidth` > 0, at spaces before a line grows wider, and
// each is centred under the longest.
PixelImage renderBitmapText(std::string_view text, int scale, int maxWidth = 0);

}  // namespace pillars
