#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include "app/WindowGame.h"
#include "content/Art.h"
#include "core/Log.h"
#include "engine/Engine.h"
#include "replay/Autoplayer.h"
#include "scenes/BuildList.h"
#include "sdl/LetterStamp.h"
#include "sdl/SdlRenderer.h"
#include "sdl/SdlText.h"
#include "storage/PreferenceStore.h"

namespace pillars {
namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr int kWidth = 540;
constexpr int kHeight = 960;

// SDL's software renderer drawing into memory: the same on every machine,
// and no display needed.
struct SoftwareTarget {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ~SoftwareTarget() {
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
};

void addArt(SdlRenderer& renderer) {
    for (const PaintedArt& a : paintArt(gameArt(kHeight), 4)) {
        renderer.addTexture(a.name, a.image, a.style);
    }
    renderer.setArtHeight(kHeight);
}

// One whole frame of the run as the window draws it (the game's update, the
// frame view, every sprite, strip, panel and text), the autoplayer playing.
void BM_RunFrameSoftware(benchmark::State& state) {
    log::setStderrEnabled(false);
    SoftwareTarget target;
    SdlRenderer renderer(target.renderer, findFontFile());
    renderer.setPresenting(false);
    addArt(renderer);
    PreferenceStore store = PreferenceStore::openInMemory();
    Engine engine;
    engine.setPreferences(&store);
    engine.setRenderer(&renderer);
    addGameScenes(engine.scenes());
    Autoplayer bot(engine);
    engine.setInputBackend(&bot);
    engine.loadSceneNow("play");
    std::size_t quads = 0;
    for (auto _ : state) {
        engine.step(kStep);
        quads += renderer.quadsLastFrame();
    }
    state.counters["quads"] =
        static_cast<double>(quads) / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    engine.setRenderer(nullptr);
    engine.setInputBackend(nullptr);
    log::setStderrEnabled(true);
}
BENCHMARK(BM_RunFrameSoftware)->Unit(benchmark::kMicrosecond);

// The floor under it: a frame of the run recorded as SDL got it, replayed
// through SDL alone (the same textures, quads, clear and clip).
void BM_BareSdlQuadsSoftware(benchmark::State& state) {
    log::setStderrEnabled(false);
    SoftwareTarget target;
    SdlRenderer renderer(target.renderer, findFontFile());
    renderer.setPresenting(false);
    addArt(renderer);
    PreferenceStore store = PreferenceStore::openInMemory();
    Engine engine;
    engine.setPreferences(&store);
    engine.setRenderer(&renderer);
    addGameScenes(engine.scenes());
    engine.loadSceneNow("play");
    for (int i = 0; i < 30; ++i) {
        engine.step(kStep);
    }
    std::vector<SdlRenderer::QuadRecord> frame;
    renderer.recordQuads(&frame);
    engine.step(kStep);
    renderer.recordQuads(nullptr);
    engine.setRenderer(nullptr);

    // In SDL's own terms, made before the clock starts.
    struct Quad {
        SDL_Texture* texture;
        SDL_Vertex v[4];
    };
    std::vector<Quad> quads;
    for (const auto& r : frame) {
        Quad q{r.texture, {}};
        for (int k = 0; k < 4; ++k) {
            q.v[k].position = {r.corners[k].x, r.corners[k].y};
            q.v[k].tex_coord = {r.uv[k].x, r.uv[k].y};
            q.v[k].color = {static_cast<Uint8>(r.tint.r * 255), static_cast<Uint8>(r.tint.g * 255),
                            static_cast<Uint8>(r.tint.b * 255), static_cast<Uint8>(r.tint.a * 255)};
        }
        quads.push_back(q);
    }
    static const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_Rect clip{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        SDL_RenderSetClipRect(target.renderer, nullptr);
        SDL_SetRenderDrawColor(target.renderer, 10, 10, 16, 255);
        SDL_RenderClear(target.renderer);
        SDL_RenderSetClipRect(target.renderer, &clip);
        for (const Quad& q : quads) {
            SDL_RenderGeometry(target.renderer, q.texture, q.v, 4, indices, 6);
        }
        SDL_RenderFlush(target.renderer);
    }
    state.counters["quads"] = static_cast<double>(quads.size());
    log::setStderrEnabled(true);
}
BENCHMARK(BM_BareSdlQuadsSoftware)->Unit(benchmark::kMicrosecond);

// Without a display, SDL's dummy driver stands in for one.
void useSomeDisplay() {
    const char* display = std::getenv("DISPLAY");
    if ((display == nullptr || *display == '\0') && std::getenv("SDL_VIDEODRIVER") == nullptr) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
    }
}

// From nothing to the first picture shown and back: the art, the font, the
// store, the window, the scene and one frame, then the close. False, with
// the game's message, when it could not start. With `textsMade`, every text
// picture the game had made is noted there.
bool startToFirstFrame(const std::filesystem::path& prefs, std::string& problem,
                       std::vector<TextRequest>* textsMade = nullptr) {
    WindowGameOptions options;
    options.prefsPath = prefs;
    options.frames = 1;
    options.seed = 1;
    options.textsMade = textsMade;
    std::ostringstream out;
    std::ostringstream err;
    if (runWindowGame(options, out, err) != 0) {
        problem = err.str();
        return false;
    }
    return true;
}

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

// The floor: SDL opening a window of the same size, uploading the game's
// pictures as textures (painted beforehand: the painting is ours), reading
// the window's first events, drawing each picture once at its own size,
// blended, then making and drawing the texts of the game's first frame
// with SDL_ttf alone (`BareTexts`), in the one picture shown, and closing. A window that only clears skips
// the texture upload and the software renderer's first textured draw, which every window that shows a picture
// pays; one without the texts skips FreeType's work, which is no more ours than the upload is.
bool bareWindowFirstFrame(const std::vector<PaintedArt>& art, const std::vector<TextRequest>& texts,
                          const std::string& fontFile, std::string& problem) {
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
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

double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// The game's start and its floor taken in turn, ours then the floor's, each
// iteration one of each: both meet the display server and the machine in
// the same state, which drift by more than our share between two
// benchmarks run apart. The texts the floor makes are noted in one start
// of the game before the clock starts, so that they are the first frame's
// whatever the menu shows. Reported per repetition: the median start of each
// (ours_ms, bare_ms) and the ratio of those medians; over repetitions, the
// median of each.
void BM_StartToFirstFramePaired(benchmark::State& state) {
    useSomeDisplay();
    log::setStderrEnabled(false);
    const std::vector<PaintedArt> art = paintArt(gameArt(kHeight), 4);
    auto dir = std::filesystem::temp_directory_path() / "pillars-bench-start";
    std::filesystem::create_directories(dir);
    using Clock = std::chrono::steady_clock;
    auto millisecondsSince = [](Clock::time_point from) {
        return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
    };
    const std::string fontFile = findFontFile();
    std::vector<TextRequest> texts;
    std::string problem;
    if (!startToFirstFrame(dir / "prefs.sqlite3", problem, &texts)) {
        state.SkipWithError(problem.empty() ? "the game did not start" : problem.c_str());
    }
    std::vector<double> ours;
    std::vector<double> bare;
    for (auto _ : state) {
        Clock::time_point from = Clock::now();
        bool started = startToFirstFrame(dir / "prefs.sqlite3", problem);
        ours.push_back(millisecondsSince(from));
        from = Clock::now();
        started = started && bareWindowFirstFrame(art, texts, fontFile, problem);
        bare.push_back(millisecondsSince(from));
        if (!started) {
            state.SkipWithError(problem.empty() ? "a start failed" : problem.c_str());
            break;
        }
    }
    std::filesystem::remove_all(dir);
    log::setStderrEnabled(true);
    if (bare.size() != static_cast<std::size_t>(state.iterations()) || state.iterations() == 0) {
        return;
    }
    const double oursMs = medianOf(ours);
    const double bareMs = medianOf(bare);
    state.counters["ours_ms"] = oursMs;
    state.counters["bare_ms"] = bareMs;
    state.counters["ratio"] = oursMs / bareMs;
    state.counters["texts"] = static_cast<double>(texts.size());
}
BENCHMARK(BM_StartToFirstFramePaired)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
}  // namespace pillars
