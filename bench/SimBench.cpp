#include <benchmark/benchmark.h>

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/PreferenceStore.h"
#include "run/Autoplayer.h"
#include "scenes/BuildList.h"

namespace pillars {
namespace {

constexpr float kStep = 1.0f / 60.0f;

// Frames of the run scene as `pillars sim --autoplay` plays it: scene
// reloads after each ended run included, the store in memory.
void BM_SimAutoplayedRun(benchmark::State& state) {
    // The game's log lines would only measure the terminal.
    log::setStderrEnabled(false);
    PreferenceStore store = PreferenceStore::openInMemory();
    Engine engine(EngineDef{1});
    addGameScenes(engine.scenes());
    engine.setPreferences(&store);
    Autoplayer player(engine, 0.95f);
    engine.setInputBackend(&player);
    engine.loadSceneNow("play");
    for (auto _ : state) {
        engine.step(kStep);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("frames");
    log::setStderrEnabled(true);
}
BENCHMARK(BM_SimAutoplayedRun);

}  // namespace
}  // namespace pillars
