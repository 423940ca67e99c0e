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

#include "BareFirstFrame.h"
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
