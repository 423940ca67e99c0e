#include "sdl/SdlText.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include "core/Log.h"
#include "sdl/LetterStamp.h"

namespace pillars {
namespace {

PixelImage fromSurface(SDL_Surface* surface) {
    PixelImage out;
    if (surface == nullptr) {
        return out;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(surface);
    if (rgba == nullptr) {
        return out;
    }
    out = PixelImage(rgba->w, rgba->h);
    for (int y = 0; y < rgba->h; ++y) {
        const auto* row =
            static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch;
        std::copy(row, row + static_cast<std::ptrdiff_t>(rgba->w) * 4, out.pixel(0, y));
    }
    SDL_FreeSurface(rgba);
    return out;
}

}  // namespace

std::string findFontFile(std::string_view packaged, std::string_view pattern) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (const char* chosen = std::getenv("PILLARS_FONT"); chosen != nullptr && *chosen != '\0') {
        if (fs::is_regular_file(chosen, ec)) {
            return chosen;
        }
        log::error(std::string("PILLARS_FONT names no font file: ") + chosen);
    }
    if (!packaged.empty() && fs::is_regular_file(fs::path(packaged), ec)) {
        return std::string(packaged);
    }
    std::string found;
    // A configuration of our own, let go afterwards, so that nothing of
    // fontconfig stays behind once the font is found.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr) {
        return found;
    }
    std::string text(pattern);
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(text.c_str()));
    if (pat != nullptr) {
        FcConfigSubstitute(config, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(config, pat, &result);
        if (match != nullptr) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
                found = reinterpret_cast<const char*>(file);
            }
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pat);
    }
    FcConfigDestroy(config);
    return found;
}

struct TextPainter::Fonts {
    TTF_Font* fill = nullptr;
    TTF_Font* edge = nullptr;
    int outline = 1;
    ~Fonts() {
        if (fill != nullptr) {
            TTF_CloseFont(fill);
        }
        if (edge != nullptr) {
            TTF_CloseFont(edge);
        }
    }
};

TextPainter::TextPainter(const std::string& fontFile) : fontFile_(fontFile) {
    if (fontFile_.empty()) {
        return;
    }
    if (TTF_WasInit() == 0 && TTF_Init() != 0) {
        log::error(std::string("the font library could not start: ") + TTF_GetError());
        return;
    }
    ttfReady_ = true;
}

TextPainter::~TextPainter() {
    bySize_.clear();
    if (ttfReady_) {
        TTF_Quit();
    }
}

TextPainter::Fonts* TextPainter::fonts(int pixelSize) {
    auto it = bySize_.find(pixelSize);
    if (it != bySize_.end()) {
        return it->second.get();
    }
    if (fontBytes_.empty()) {
        std::ifstream in(fontFile_, std::ios::binary);
        fontBytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // SDL_ttf closes each stream with its font; the bytes stay ours.
    auto open = [this](int size) -> TTF_Font* {
        SDL_RWops* bytes = fontBytes_.empty()
                               ? nullptr
                               : SDL_RWFromConstMem(fontBytes_.data(), static_cast<int>(fontBytes_.size()));
        return bytes != nullptr ? TTF_OpenFontRW(bytes, 1, size) : nullptr;
    };
    auto f = std::make_unique<Fonts>();
    f->fill = open(pixelSize);
    f->edge = open(pixelSize);
    if (f->fill == nullptr || f->edge == nullptr) {
        log::error("the font " + fontFile_ + " cannot be opened; using the built-in letters");
        fontFile_.clear();
        fontBytes_ = {};
        return nullptr;
    }
    f->outline = std::max(1, pixelSize / 16);
    TTF_SetFontOutline(f->edge, f->outline);
    TTF_SetFontWrappedAlign(f->fill, TTF_WRAPPED_ALIGN_CENTER);
    TTF_SetFontWrappedAlign(f->edge, TTF_WRAPPED_ALIGN_CENTER);
    Fonts* raw = f.get();
    bySize_.emplace(pixelSize, std::move(f));
    return raw;
}

PixelImage TextPainter::paint(std::string_view text, int pixelSize, int maxWidth) {
    pixelSize = std::clamp(pixelSize, 4, 512);
    std::string s(text);
    if (Fonts* f = usesFontFile() ? fonts(pixelSize) : nullptr) {
        const SDL_Color white{255, 255, 255, 255};
        auto wrap = static_cast<Uint32>(std::max(0, maxWidth));
        PixelImage fill = fromSurface(TTF_RenderUTF8_Blended_Wrapped(f->fill, s.c_str(), white, wrap));
        // The outline is wider by its width on each side: wrapped at the
        // same width it could break its lines elsewhere than the letters.
        auto edgeWrap = wrap == 0 ? wrap : wrap + static_cast<Uint32>(2 * f->outline);
        PixelImage edge = fromSurface(TTF_RenderUTF8_Blended_Wrapped(f->edge, s.c_str(), white, edgeWrap));
        if (fill.width > 0 && edge.width > 0) {
            PixelImage out(std::max(edge.width, fill.width + 2 * f->outline),
                           std::max(edge.height, fill.height + 2 * f->outline));
            stampCoverage(out, edge, 0, 0, kTextEdge, kTextEdgeAlpha);
            const std::uint8_t whiteRgb[3] = {255, 255, 255};
            stampCoverage(out, fill, f->outline, f->outline, whiteRgb, 1.0f);
            return out;
        }
    }
    return paintBitmapLetters(text, pixelSize, maxWidth);
}

}  // namespace pillars
