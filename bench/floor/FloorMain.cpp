// The floors under the game's memory: a program linked with the game's own
// outside libraries (and loading every one of them, as the game does) that
// does only what the game cannot do without, and reports its
// resident memory on standard output as "resident_kib=N".
//
//   pillars_floor store PATH   open the store at PATH with SQLite alone and
//                              read every row, as the game does at start
//   pillars_floor window       a bare SDL window of the game's size with the
//                              game's pictures uploaded as textures and
//                              drawn in a few frames
//
// The peak (VmHWM) is what a window costs at its worst, the painting and
// the upload included; bench/run reads it with /usr/bin/time for both.
//
// And the floors under the game's start, for bench's start rounds, which
// time each from its exec to its first picture shown:
//
//   pillars_floor start-same ART TEXTS   what the game does with SDL before
//                              its first picture: the pictures in ART
//                              (painted beforehand, the painting being the
//                              game's own work) uploaded and drawn, the texts
//                              in TEXTS made with SDL_ttf and drawn, one
//                              present (bench/BareFirstFrame)
//   pillars_floor start-bare   a bare SDL window of the same size, cleared
//                              and presented once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_ttf.h>
#include <box2d/box2d.h>
#include <fontconfig/fontconfig.h>
#include <sqlite3.h>

#include "BareFirstFrame.h"
#include "content/Art.h"
#include "core/ProcessMemory.h"
#include "sdl/SdlText.h"

namespace {

constexpr int kWidth = 540;
constexpr int kHeight = 960;

void printResident() {
    auto bytes = pillars::residentBytes();
    std::printf("resident_kib=%llu\n", bytes ? static_cast<unsigned long long>(*bytes / 1024) : 0ULL);
}

int openStore(const char* path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "pillars_floor: cannot open %s: %s\n", path, sqlite3_errmsg(db));
        sqlite3_close(db);
        return 1;
    }
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_stmt* rows = nullptr;
    long long seen = 0;
    if (sqlite3_prepare_v2(db, "SELECT key, kind, int_value, text_value FROM prefs", -1, &rows, nullptr) ==
        SQLITE_OK) {
        while (sqlite3_step(rows) == SQLITE_ROW) {
            seen += sqlite3_column_bytes(rows, 0) + sqlite3_column_bytes(rows, 3);
        }
    }
    sqlite3_finalize(rows);
    std::fprintf(stderr, "pillars_floor: read %lld bytes of keys and texts\n", seen);
    printResident();
    sqlite3_close(db);
    return 0;
}

int openWindow() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "pillars_floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* w = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* r = w != nullptr ? SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (r == nullptr && w != nullptr) {
        r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
    }
    if (r == nullptr) {
        std::fprintf(stderr, "pillars_floor: %s\n", SDL_GetError());
        return 1;
    }
    std::vector<SDL_Texture*> textures;
    {
        auto art = pillars::paintArt(pillars::gameArt(static_cast<float>(kHeight)), 1);
        for (const auto& a : art) {
            SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                               a.image.width, a.image.height);
            if (t != nullptr) {
                SDL_UpdateTexture(t, nullptr, a.image.rgba.data(), a.image.width * 4);
                SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
                SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
                textures.push_back(t);
            }
        }
    }
    // A few frames with every picture drawn, blended and scaled, as a frame
    // of the game draws them.
    for (int frame = 0; frame < 3; ++frame) {
        SDL_SetRenderDrawColor(r, 10, 10, 16, 255);
        SDL_RenderClear(r);
        int i = 0;
        for (SDL_Texture* t : textures) {
            SDL_Rect dst{(i * 37) % kWidth, (i * 53) % kHeight, kWidth / 3, kHeight / 5};
            SDL_RenderCopy(r, t, nullptr, &dst);
            ++i;
        }
        SDL_RenderPresent(r);
    }
    std::fprintf(stderr, "pillars_floor: %zu textures\n", textures.size());
    printResident();
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}

int startSame(const char* artPath, const char* textsPath) {
    std::vector<pillars::PaintedArt> art;
    {
        std::ifstream in(artPath, std::ios::binary);
        std::int32_t size[2];
        while (in.read(reinterpret_cast<char*>(size), sizeof size)) {
            pillars::PaintedArt& a = art.emplace_back();
            a.image = pillars::PixelImage(size[0], size[1]);
            in.read(reinterpret_cast<char*>(a.image.rgba.data()),
                    static_cast<std::streamsize>(a.image.rgba.size()));
        }
    }
    std::vector<pillars::TextRequest> texts;
    {
        std::ifstream in(textsPath);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            pillars::TextRequest& t = texts.emplace_back();
            fields >> t.pixelSize >> t.maxWidth;
            fields.get();
            std::getline(fields, t.text);
        }
    }
    if (art.empty()) {
        std::fprintf(stderr, "pillars_floor: no pictures in %s\n", artPath);
        return 1;
    }
    std::string problem;
    if (!pillars::bareWindowFirstFrame(art, texts, pillars::findFontFile(), problem)) {
        std::fprintf(stderr, "pillars_floor: %s\n", problem.c_str());
        return 1;
    }
    return 0;
}

int startBare() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "pillars_floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight,
                                     SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* r = w != nullptr ? SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (r == nullptr && w != nullptr) {
        r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE);
    }
    if (r == nullptr) {
        std::fprintf(stderr, "pillars_floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
    }
    SDL_SetRenderDrawColor(r, 10, 10, 16, 255);
    SDL_RenderClear(r);
    SDL_RenderPresent(r);
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}

}  // namespace

// Takes the address of a function of each of the game's libraries, so that
// the linker keeps them all and the loader maps and relocates every one as
// it does for the game; none of them is called, let alone started. libcurl
// is not one of them: the game opens it only when it first wants the web.
void keepTheLibraries() {
    void* volatile kept[] = {reinterpret_cast<void*>(&FcInit), reinterpret_cast<void*>(&TTF_Init),
                             reinterpret_cast<void*>(&b2GetPointStates),
                             reinterpret_cast<void*>(&sqlite3_open_v2)};
    int missing = 0;
    for (void* f : kept) {
        missing += f == nullptr ? 1 : 0;
    }
    if (missing != 0) {
        std::fprintf(stderr, "pillars_floor: %d libraries not loaded\n", missing);
    }
}

int main(int argc, char** argv) {
    keepTheLibraries();
    if (argc == 3 && std::strcmp(argv[1], "store") == 0) {
        return openStore(argv[2]);
    }
    if (argc == 2 && std::strcmp(argv[1], "window") == 0) {
        return openWindow();
    }
    if (argc == 4 && std::strcmp(argv[1], "start-same") == 0) {
        return startSame(argv[2], argv[3]);
    }
    if (argc == 2 && std::strcmp(argv[1], "start-bare") == 0) {
        return startBare();
    }
    std::fprintf(
        stderr,
        "usage: pillars_floor store PATH | pillars_floor window | pillars_floor start-same ART TEXTS | "
        "pillars_floor start-bare\n");
    return 2;
}
