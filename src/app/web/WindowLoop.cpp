#include "app/WindowLoop.h"

#include <iostream>
#include <string>

#include <emscripten.h>

#include "core/Log.h"

namespace pillars {
namespace {

// The page's one game, from its start until it stops; the page may live on.
WindowFrames* running = nullptr;

void playTurn(void* /*unused*/) {
    if (running->frame() != FrameOutcome::Stop) {
        return;
    }
    emscripten_cancel_main_loop();
    int status = running->finish(std::cerr);
    delete running;
    running = nullptr;
    log::line("window: stopped with status " + std::to_string(status));
}

}  // namespace

int runWindowLoop(std::unique_ptr<WindowFrames> frames, std::ostream& /*err*/) {
    running = frames.release();
    // Hiding or leaving the page saves first; web/pre.js then writes the
    // saves back to IndexedDB.
    EM_ASM({
        Module['pillarsBeforeHide'] = function() { Module['_pillars_save_now'](); };
    });
    // 0: at the browser's animation frame; no simulated endless loop, so
    // main returns and the page keeps running.
    emscripten_set_main_loop_arg(playTurn, nullptr, 0, 0);
    return 0;
}

}  // namespace pillars

extern "C" EMSCRIPTEN_KEEPALIVE void pillars_save_now() {
    if (pillars::running != nullptr) {
        pillars::running->saveNow();
    }
}
