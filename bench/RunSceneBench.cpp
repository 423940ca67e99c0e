#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include "ReplayFloor.h"
#include "core/Log.h"
#include "engine/Box2DCalls.h"
#include "engine/Engine.h"
#include "engine/Physics2D.h"
#include "engine/Physics2DInternal.h"
#include "replay/Autoplayer.h"
#include "scenes/BuildList.h"
#include "storage/PreferenceStore.h"

namespace pillars {
namespace {

constexpr float kStep = 1.0f / 60.0f;

// The run scene played by the autoplayer, as the benchmarks below set it up.
struct RunSession {
    explicit RunSession(Box2DCallLog* calls = nullptr) : bot(engine) {
        Physics2DInternals::setCallLog(engine.physics(), calls);
        engine.setPreferences(&store);
        addGameScenes(engine.scenes());
        engine.setInputBackend(&bot);
        engine.loadSceneNow("play");
    }
    ~RunSession() {
        Physics2DInternals::setCallLog(engine.physics(), nullptr);
        engine.setInputBackend(nullptr);
    }
    RunSession(const RunSession&) = delete;
    RunSession& operator=(const RunSession&) = delete;

    PreferenceStore store = PreferenceStore::openInMemory();
    Engine engine;
    Autoplayer bot;
};

// The same hour of play every time (see BM_SimScene).
constexpr int kHour = 216'000;

// One frame of the run scene while the autoplayer plays it: the real mix of
// walking, growing, falling, new pillars and the odd restart.
void BM_RunSceneFrame(benchmark::State& state) {
    log::setStderrEnabled(false);
    {
        RunSession session;
        std::size_t bodies = 0;
        std::int64_t frames = 0;
        for (auto _ : state) {
            session.engine.step(kStep);
            bodies += session.engine.physics().bodyCount();
            ++frames;
        }
        state.SetItemsProcessed(frames);
        state.counters["bodies"] =
            frames > 0 ? static_cast<double>(bodies) / static_cast<double>(frames) : 0.0;
    }
    log::setStderrEnabled(true);
}
BENCHMARK(BM_RunSceneFrame)->Iterations(kHour);

// The floor under it: Box2D alone doing the calls the run's physics made to
// it in the same hour of the same session (bodies made and removed, boxes
// made and reshaped, placings, wakings, the steps, the hero's rays), noted
// from an untimed copy of it and replayed on a bare world.
void BM_BareBox2DRunSceneCalls(benchmark::State& state) {
    log::setStderrEnabled(false);
    Box2DCallLog calls;
    {
        RunSession session(&calls);
        calls.endFrame();
        for (int i = 0; i < kHour; ++i) {
            session.engine.step(kStep);
            calls.endFrame();
        }
    }
    log::setStderrEnabled(true);
    timeReplay(state, calls, 1);
}
BENCHMARK(BM_BareBox2DRunSceneCalls)->Iterations(kHour);

// A frame of the run while nothing moves: the hero standing on its pillar,
// the stick idle, no touch. Every component still runs; the physics step is
// skipped, since Box2D would find nothing new, so there is no Box2D work to
// set beside it: its figure is the engine's own overhead a frame, in time
// (here) and in instructions (bench/run counts them with callgrind).
void BM_RunSceneIdleFrame(benchmark::State& state) {
    log::setStderrEnabled(false);
    PreferenceStore store = PreferenceStore::openInMemory();
    Engine engine;
    engine.setPreferences(&store);
    addGameScenes(engine.scenes());
    engine.loadSceneNow("play");
    // The scene's own openings (the camera settling, the first pillars) first.
    for (int i = 0; i < 600; ++i) {
        engine.step(kStep);
    }
    std::uint64_t skippedBefore = engine.physics().idleStepsSkipped();
    std::int64_t frames = 0;
    // Under callgrind (bench/run), only these frames are counted.
    CALLGRIND_TOGGLE_COLLECT;
    for (auto _ : state) {
        engine.step(kStep);
        ++frames;
    }
    CALLGRIND_TOGGLE_COLLECT;
    state.SetItemsProcessed(frames);
    state.counters["skipped"] =
        frames > 0 ? static_cast<double>(engine.physics().idleStepsSkipped() - skippedBefore) /
                         static_cast<double>(frames)
                   : 0.0;
    state.counters["bodies"] = static_cast<double>(engine.physics().bodyCount());
    log::setStderrEnabled(true);
}
// A fixed count, so that callgrind's total divides into frames.
BENCHMARK(BM_RunSceneIdleFrame)->Iterations(kHour);

}  // namespace
}  // namespace pillars
