#include <string>

#include <benchmark/benchmark.h>

#include "TempFolder.h"
#include "app/GameServices.h"
#include "core/Log.h"
#include "engine/Engine.h"
#include "engine/SceneRegistry.h"
#include "replay/Autoplayer.h"
#include "scenes/BuildList.h"
#include "storage/PreferenceStore.h"

namespace pillars {
namespace {

constexpr float kStep = 1.0f / 60.0f;

// Frames of `pillars sim --autoplay --build-index N`: the engine, the
// outside services as the simulator sets them up (the remote configuration
// handed its work at frame starts), the autoplayer, the store in memory.
// The autoplayer goes where a player would: from the menu through the
// tutorial into the run, and from the run's end into the next run; the
// share of frames spent in the scene the session started in is reported.
void BM_SimScene(benchmark::State& state) {
    // The game's log lines would only measure the terminal.
    log::setStderrEnabled(false);
    TempFolder folder;
    PreferenceStore store = PreferenceStore::openInMemory();
    {
        Engine engine(EngineDef{1});
        addGameScenes(engine.scenes());
        engine.setPreferences(&store);
        const SceneInfo* scene = engine.scenes().at(static_cast<int>(state.range(0)));
        if (scene == nullptr) {
            state.SkipWithError("no scene at that build position");
            log::setStderrEnabled(true);
            return;
        }
        ServiceSettings settings;
        settings.deterministic = true;
        settings.analyticsFile = folder.path() / "analytics.jsonl";
        GameServices services(engine, store, settings);
        Autoplayer player(engine, 0.95f, 1);
        engine.setInputBackend(&player);
        engine.loadSceneNow(scene->name);
        std::int64_t inScene = 0;
        for (auto _ : state) {
            engine.step(kStep);
            inScene += engine.activeScene() == scene ? 1 : 0;
        }
        state.SetItemsProcessed(state.iterations());
        state.SetLabel(scene->name);
        state.counters["in_start_scene"] =
            static_cast<double>(inScene) / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
        engine.setInputBackend(nullptr);
    }
    log::setStderrEnabled(true);
}
// An hour of play at 60 frames a second, the same hour every time: how much
// a frame costs depends on where the game is (a long run gathers bones),
// so a count chosen by the clock would measure a different game each run.
BENCHMARK(BM_SimScene)->DenseRange(0, 5)->Iterations(216'000);

}  // namespace
}  // namespace pillars
