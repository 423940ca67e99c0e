#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <vector>

#include "app/GameServices.h"

namespace pillars {

struct TextRequest;

// The window's title, the desktop entry's Name (packaging/pillars.desktop),
// and the size of its icon, one of the installed icons' sizes and painted by
// the same art code.
inline constexpr const char* kWindowTitle = "Pillars";
inline constexpr int kWindowIconSize = 64;

struct WindowGameOptions {
    std::optional<std::filesystem::path> prefsPath;
    std::uint64_t seed = 0;  // 0: from the clock
    // Play exactly this many frames of 1/60 s each, one picture each (the
    // game no longer follows the clock), then stop.
    std::optional<std::uint64_t> frames;
    // Write the last picture here as PNG before stopping.
    std::optional<std::filesystem::path> screenshot;
    // An input script (see InputScript.h), its times in game frames of 1/60 s.
    std::optional<std::filesystem::path> input;
    // The window's size; with `fitDisplay` it is chosen from the display
    // instead, or taken from `placeFile` (see SdlWindow's WindowOptions).
    int width = 540;
    int height = 960;
    bool fitDisplay = false;
    // Where the window's place is kept from one start to the next: read
    // when it opens, written when it closes. None: not remembered.
    std::optional<std::filesystem::path> placeFile;
    // When the pictures reach the window; they are the same either way.
    enum class ArtLoading {
        // Painted on threads from the start; each one uploaded by the first
        // frame that draws it, the others between frames.
        Background,
        // Every picture painted and uploaded before the first frame.
        BeforeFirstFrame,
        // No painting threads: each picture painted by the first frame that
        // draws it (the slowest start, for tests).
        WhenDrawn,
    };
    ArtLoading art = ArtLoading::Background;
    // The ad networks, analytics and remote configuration.
    ServiceSettings services;
    // When given, every text picture the renderer makes is noted here: for
    // the benchmark whose floor makes the same texts with SDL_ttf alone.
    std::vector<TextRequest>* textsMade = nullptr;
};

// The game in a window: the art painted for the window (the first frame
// waits only for the pictures it draws), the first scene of the build
// list, a fixed 1/60 s step caught up to real time (at most five steps a
// picture), one picture per loop at the display's rate.
//
// The window's own keys: F11 full screen, F3 frame statistics, F12 a
// screenshot (into the pictures folder, WindowScreenshots.h). Losing
// focus pauses a run; closing saves the store and ends.
// With PILLARS_TRACE_UI=1 in the environment it logs "ui: buttons ..." each
// time the set of buttons that can be pressed changes, and "ui: score N"
// each time the score does, for tests that watch the window from outside.
//
// Exit codes: 0 closed; 1 no window, no store, or a screenshot not written;
// 2 an unreadable input script; 128 + N ended by signal N (TERM, INT,
// HUP), after the save.
int runWindowGame(const WindowGameOptions& options, std::ostream& out, std::ostream& err);

}  // namespace pillars
