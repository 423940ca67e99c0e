#include "app/WindowLoop.h"

#include <cstdint>
#include <iostream>
#include <string>

#include <emscripten.h>

#include "core/Log.h"

// The scripts below name their arguments as emscripten does, $0 and on.
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"

namespace pillars {
namespace {

// The page's one game, from its start until it stops; the page may live on.
WindowFrames* running = nullptr;
bool drewOnce = false;
int turnsSinceSave = 0;
// The frame after which a fixed-frame session holds still, its picture left
// on the canvas (the address's pause=N; 0: none), for the page's tests.
std::uint64_t pauseFrame = 0;

// A page can be closed at any moment, and a write-back begun as it goes
// rarely lands: what the game leaves for a later save (a switch in the menu)
// is saved within half a second instead. A store with nothing new is not
// touched.
constexpr int kTurnsBetweenSaves = 30;

void playTurn(void* /*unused*/) {
    FrameOutcome outcome = running->frame();
    if (outcome == FrameOutcome::Played && !drewOnce) {
        drewOnce = true;
        log::line("pillars: first frame");
    }
    if (outcome != FrameOutcome::Stop) {
        if (++turnsSinceSave >= kTurnsBetweenSaves) {
            turnsSinceSave = 0;
            running->saveNow();
        }
        if (pauseFrame != 0 && running->frameCount() == pauseFrame) {
            emscripten_pause_main_loop();
            log::line("pillars: holding at frame " + std::to_string(pauseFrame));
        }
        return;
    }
    emscripten_cancel_main_loop();
    std::uint64_t frames = running->frameCount();
    int status = running->finish(std::cerr);
    delete running;
    running = nullptr;
    log::line("pillars: stopped at frame " + std::to_string(frames) + ", status " + std::to_string(status));
    // The page says that the game has ended, and offers another.
    EM_ASM(
        {
            if (typeof Module['pillarsStopped'] == 'function') {
                Module['pillarsStopped']($0);
            }
        },
        status);
}

}  // namespace

int runWindowLoop(std::unique_ptr<WindowFrames> frames, std::ostream& /*err*/) {
    running = frames.release();
    pauseFrame = static_cast<std::uint64_t>(EM_ASM_DOUBLE(
        { return typeof Module['pillarsPauseFrame'] == 'number' ? Module['pillarsPauseFrame'] : 0; }));
    // Hiding or leaving the page saves first; web/pre.js then writes the
    // saves back to IndexedDB. The frame count is for the page's tests.
    EM_ASM({
        Module['pillarsBeforeHide'] = function() { Module['_pillars_save_now'](); };
        Module['pillarsFrame'] = function() { return Module['_pillars_frame'](); };
    });
    // 0: at the browser's animation frame; no simulated endless loop, so
    // main returns and the page keeps running.
    emscripten_set_main_loop_arg(playTurn, nullptr, 0, 0);
    return 0;
}

}  // namespace pillars

extern "C" {

EMSCRIPTEN_KEEPALIVE void pillars_save_now() {
    if (pillars::running != nullptr) {
        pillars::running->saveNow();
    }
}

// A double, which JavaScript reads as a plain number; -1 once the game stopped.
EMSCRIPTEN_KEEPALIVE double pillars_frame() {
    return pillars::running != nullptr ? static_cast<double>(pillars::running->frameCount()) : -1.0;
}
}
