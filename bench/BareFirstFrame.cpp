#include "BareFirstFrame.h"

#include <algorithm>
#include <optional>

#include <SDL.h>
#include <SDL_ttf.h>

#include "sdl/LetterStamp.h"

namespace pillars {
namespace {

// The first frame's texts made with SDL_ttf alone, as the game's text
// painter makes them: SDL_ttf started, the font file read whole, each size
// opened twice from those bytes (the letters, and their edge outlined by a
// sixteenth of the size, both centring their lines), each text rendered
// blended in both, the edge laid in its dark colour under the letters in
// one picture, uploaded as a texture and drawn once. The fonts stay open
// until the close, as the game's do.
class BareTexts {
public:
    BareTexts(SDL_Renderer* renderer, const std::string& fontFile) : renderer_(renderer) {
        if (!fontFile.empty() && TTF_Init() == 0) {
            started_ = true;
            bytes_ = SDL_LoadFile(fontFile.c_str(), &size_);
        }
    }
    ~BareTexts() {
        for (SDL_Texture* t : textures_) {
            SDL_DestroyTexture(t);
        }
        for (const Sized& s : bySize_) {
            TTF_CloseFont(s.fill);
            TTF_CloseFont(s.edge);
        }
        SDL_free(bytes_);
        if (started_) {
            TTF_Quit();
        }
    }
    BareTexts(const BareTexts&) = delete;
    BareTexts& operator=(const BareTexts&) = delete;

    // False when SDL_ttf or SDL could not make or draw it.
    bool draw(const TextRequest& text) {
        if (!started_) {
            return true;  // the game draws its built-in letters then: no SDL_ttf work to match
        }
        const Sized* font = fonts(std::clamp(text.pixelSize, 4, 512));
        if (font == nullptr) {
            return false;
        }
        const SDL_Color white{255, 255, 255, 255};
        auto wrap = static_cast<Uint32>(std::max(0, text.maxWidth));
        SDL_Surface* fill = TTF_RenderUTF8_Blended_Wrapped(font->fill, text.text.c_str(), white, wrap);
        SDL_Surface* edge = TTF_RenderUTF8_Blended_Wrapped(font->edge, text.text.c_str(), white, wrap);
        bool drawn = false;
        if (fill != nullptr && edge != nullptr) {
            const int w = std::max(edge->w, fill->w + 2 * font->outline);
            const int h = std::max(edge->h, fill->h + 2 * font->outline);
            SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
            SDL_SetSurfaceColorMod(edge, kTextEdge[0], kTextEdge[1], kTextEdge[2]);
            SDL_SetSurfaceAlphaMod(edge, static_cast<Uint8>(kTextEdgeAlpha * 255.0f));
            SDL_Rect under{0, 0, 0, 0};
            SDL_Rect over{font->outline, font->outline, 0, 0};
            SDL_Texture* t =
                out != nullptr && SDL_BlitSurface(edge, nullptr, out, &under) == 0 &&
                        SDL_BlitSurface(fill, nullptr, out, &over) == 0
                    ? SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h)
                    : nullptr;
            if (t != nullptr) {
                textures_.push_back(t);
                SDL_UpdateTexture(t, nullptr, out->pixels, out->pitch);
                SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
                SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
                SDL_Rect own{0, 0, w, h};
                drawn = SDL_RenderCopy(renderer_, t, nullptr, &own) == 0;
            }
            SDL_FreeSurface(out);
        }
        SDL_FreeSurface(fill);
        SDL_FreeSurface(edge);
        return drawn;
    }

private:
    struct Sized {
        int pixelSize = 0;
        TTF_Font* fill = nullptr;
        TTF_Font* edge = nullptr;
        int outline = 1;
    };

    const Sized* fonts(int pixelSize) {
        for (const Sized& s : bySize_) {
            if (s.pixelSize == pixelSize) {
                return &s;
            }
        }
        // SDL_ttf closes each stream with its font; the bytes stay ours.
        auto open = [this](int size) {
            SDL_RWops* from =
                bytes_ != nullptr ? SDL_RWFromConstMem(bytes_, static_cast<int>(size_)) : nullptr;
            return from != nullptr ? TTF_OpenFontRW(from, 1, size) : nullptr;
        };
        Sized s{pixelSize, open(pixelSize), open(pixelSize), std::max(1, pixelSize / 16)};
        if (s.fill == nullptr || s.edge == nullptr) {
            if (s.fill != nullptr) {
                TTF_CloseFont(s.fill);
            }
            if (s.edge != nullptr) {
                TTF_CloseFont(s.edge);
            }
            return nullptr;
        }
        TTF_SetFontOutline(s.edge, s.outline);
        TTF_SetFontWrappedAlign(s.fill, TTF_WRAPPED_ALIGN_CENTER);
        TTF_SetFontWrappedAlign(s.edge, TTF_WRAPPED_ALIGN_CENTER);
        bySize_.push_back(s);
        return &bySize_.back();
    }

    SDL_Renderer* renderer_;
    bool started_ = false;
    void* bytes_ = nullptr;
    std::size_t size_ = 0;
    std::vector<Sized> bySize_;
    std::vector<SDL_Texture*> textures_;
};

}  // namespace

bool bareWindowFirstFrame(const std::vector<PaintedArt>& art, const std::vector<TextRequest>& texts,
                          const std::string& fontFile, std::string& problem) {
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kBareWidth,
                                     kBareHeight, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* r = w != nullptr ? SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (r == nullptr && w != nullptr) {
        r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
    }
    std::optional<BareTexts> letters;
    if (r != nullptr) {
        letters.emplace(r, fontFile);
    }
    std::vector<SDL_Texture*> textures;
    bool drawn = r != nullptr;
    for (std::size_t i = 0; drawn && i < art.size(); ++i) {
        const PixelImage& image = art[i].image;
        SDL_Texture* t =
            SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, image.width, image.height);
        drawn = t != nullptr;
        if (drawn) {
            SDL_UpdateTexture(t, nullptr, image.rgba.data(), image.width * 4);
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
            textures.push_back(t);
        }
    }
    // A window's first events (shown, exposed, the focus gained, with the
    // keyboard's state read anew for it) are read before its first picture,
    // as any SDL program must read them: the game's first frame reads them
    // too.
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
    }
    if (drawn) {
        SDL_SetRenderDrawColor(r, 10, 10, 16, 255);
        SDL_RenderClear(r);
        for (std::size_t i = 0; i < textures.size(); ++i) {
            SDL_Rect own{0, 0, art[i].image.width, art[i].image.height};
            SDL_RenderCopy(r, textures[i], nullptr, &own);
        }
        for (std::size_t i = 0; drawn && i < texts.size(); ++i) {
            drawn = letters->draw(texts[i]);
        }
    }
    if (drawn) {
        SDL_RenderPresent(r);
    } else {
        problem = std::string("the bare window: ") + SDL_GetError();
    }
    for (SDL_Texture* t : textures) {
        SDL_DestroyTexture(t);
    }
    letters.reset();
    if (r != nullptr) {
        SDL_DestroyRenderer(r);
    }
    if (w != nullptr) {
        SDL_DestroyWindow(w);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return drawn;
}

}  // namespace pillars
