#include "app/WindowLoop.h"

#include <iostream>
#include <string>

#include <emscripten.h>

#include "core/Log.h"

namespace pillars {
namespace {

// The page's one game, from its start until it stops; the page may live on.
WindowFrames* running = nullptr;
bool drewOnce = false;
int turnsSinceSave = 0;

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
        return;
    }
    emscripten_cancel_main_loop();
    std::uint64_t frames = running->frameCount();
    int status = running->finish(std::cerr);
    delete running;
    running = nullptr;
    log::line("pillars: stopped at frame " + std::to_string(frames) + ", status " + std::to_string(status));
}

}  // namespace

int runWindowLoop(std::unique_ptr<WindowFrames> frames, std::ostream& /*err*/) {
    running = frames.release();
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
