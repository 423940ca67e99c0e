#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "render/PixelImage.h"

namespace pillars {

// The interface font where its Debian package (fonts-dejavu-core, in
// scripts/install-deps) puts it.
inline constexpr std::string_view kPackagedFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Where the interface font comes from: the file named by $PILLARS_FONT when
// it exists; else `packaged` when it exists, found without fontconfig,
// whose set-up reads the cache of every font on the machine (8 ms, longer
// than the window takes to open without a display server); else the best
// match fontconfig finds for `pattern`. Empty when none gives a file (then
// texts use the built-in bitmap font).
std::string findFontFile(std::string_view packaged = kPackagedFont,
                         std::string_view pattern = "DejaVu Sans:bold");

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
    // The font file read whole, the first time a size is opened: each size
    // is opened from it. Opened from the file, each letter's outline was
    // read with a seek and a read of its own, a quarter of a text's time.
    std::vector<char> fontBytes_;
    bool ttfReady_ = false;
    std::map<int, std::unique_ptr<Fonts>> bySize_;
};

}  // namespace pillars
