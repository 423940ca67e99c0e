#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "render/PixelImage.h"

namespace pillars {

// Where the interface font comes from: the file named by $PILLARS_FONT when
// it exists, else the best match fontconfig finds for `pattern`; empty when
// neither gives a file (then texts use the built-in bitmap font).
std::string findFontFile(std::string_view pattern = "DejaVu Sans:bold");

// Turns texts into pictures: white letters with a thin dark outline, so
// that a colour applied when drawing tints the letters and keeps the edge.
// With a font file through SDL_ttf; without one, or when it cannot be
// opened, with the built-in bitmap font.
class TextPainter {
public:
    explicit TextPainter(const std::string& fontFile);
    ~TextPainter();
    TextPainter(const TextPainter&) = delete;
    TextPainter& operator=(const TextPainter&) = delete;

    bool usesFontFile() const { return ttfReady_ && !fontFile_.empty(); }

    // `pixelSize` is the height of a line of text; lines are centred and
    // break at spaces when `maxWidth` (pixels) > 0.
    PixelImage paint(std::string_view text, int pixelSize, int maxWidth);

private:
    struct Fonts;
    Fonts* fonts(int pixelSize);

    std::string fontFile_;
    bool ttfReady_ = false;
    std::map<int, std::unique_ptr<Fonts>> bySize_;
};

}  // namespace pillars
