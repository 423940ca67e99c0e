// The page's text: always the game's bitmap font. A browser has no font
// files to find, and shipping one with SDL_ttf and freetype would more than
// double the download for the same few words of the interface.
#include "sdl/SdlText.h"

#include <algorithm>

#include "sdl/LetterStamp.h"

namespace pillars {

std::string findFontFile(std::string_view /*packaged*/, std::string_view /*pattern*/) { return {}; }

struct TextPainter::Fonts {};

TextPainter::TextPainter(const std::string& /*fontFile*/) {}

TextPainter::~TextPainter() = default;

PixelImage TextPainter::paint(std::string_view text, int pixelSize, int maxWidth) {
    return paintBitmapLetters(text, std::clamp(pixelSize, 4, 512), maxWidth);
}

}  // namespace pillars
