#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "ReplayFloor.h"
#include "TempFolder.h"
#include "app/GameServices.h"
#include "core/Log.h"
#include "engine/Box2DCalls.h"
#include "engine/Engine.h"
#include "engine/Physics2D.h"
#include "engine/Physics2DInternal.h"
#include "engine/SceneRegistry.h"
#include "replay/Autoplayer.h"
#include "scenes/BuildList.h"
#include "storage/PreferenceStore.h"

namespace pillars {
namespace {

constexpr float kStep = 1.0f / 60.0f;
// An hour of play at 60 frames a second, the same hour every time: how much
// a frame costs depends on where the game is (a long run gathers bones),
// so a count chosen by the clock would measure a different game each run.
constexpr int kHour = 216'000;

// `pillars sim --autoplay --build-index N` as the simulator sets it up: the
// engine, the outside services (the remote configuration handed its work at
// frame starts), the autoplayer, the store in memory. The autoplayer goes
// where a player would: from the menu through the tutorial into the run,
// and from the run's end into the next run.
class SimSession {
public:
    explicit SimSession(int buildPosition, Box2DCallLog* calls = nullptr)
        : store_(PreferenceStore::openInMemory()), engine_(EngineDef{1}) {
        addGameScenes(engine_.scenes());
        engine_.setPreferences(&store_);
        Physics2DInternals::setCallLog(engine_.physics(), calls);
        scene_ = engine_.scenes().at(buildPosition);
        if (scene_ == nullptr) {
            return;
        }
        ServiceSettings settings;
        settings.deterministic = true;
        settings.analyticsFile = folder_.path() / "analytics.jsonl";
        services_.emplace(engine_, store_, settings);
        player_.emplace(engine_, 0.95f, 1);
        engine_.setInputBackend(&*player_);
        engine_.loadSceneNow(scene_->name);
    }
    ~SimSession() { engine_.setInputBackend(nullptr); }
    SimSession(const SimSession&) = delete;
    SimSession& operator=(const SimSession&) = delete;

    const SceneInfo* scene() const { return scene_; }
    Engine& engine() { return engine_; }

private:
    TempFolder folder_;
    PreferenceStore store_;
    Engine engine_;
    const SceneInfo* scene_ = nullptr;
    std::optional<GameServices> services_;
    std::optional<Autoplayer> player_;
};

// Frames of `pillars sim --autoplay --build-index N`; the share of frames
// spent in the scene the session started in is reported.
void BM_SimScene(benchmark::State& state) {
    // The game's log lines would only measure the terminal.
    log::setStderrEnabled(false);
    {
        SimSession session(static_cast<int>(state.range(0)));
        const SceneInfo* scene = session.scene();
        if (scene == nullptr) {
            state.SkipWithError("no scene at that build position");
            log::setStderrEnabled(true);
            return;
        }
        std::int64_t inScene = 0;
        for (auto _ : state) {
            session.engine().step(kStep);
            inScene += session.engine().activeScene() == scene ? 1 : 0;
        }
        state.SetItemsProcessed(state.iterations());
        state.SetLabel(scene->name);
        state.counters["in_start_scene"] =
            static_cast<double>(inScene) / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    }
    log::setStderrEnabled(true);
}
BENCHMARK(BM_SimScene)->DenseRange(0, 5)->Iterations(kHour);

// The floor under each scene's frames: Box2D alone doing what the physics
// asked of it in each frame of the same hour (bodies made and removed,
// boxes made and remade, bodies placed and switched, the steps, the
// ray casts and the queries around their origins), noted from the same
// session untimed, then played on a bare world, a frame's calls an
// iteration.
void BM_BareBox2DSimCalls(benchmark::State& state) {
    log::setStderrEnabled(false);
    Box2DCallLog calls;
    {
        SimSession session(static_cast<int>(state.range(0)), &calls);
        if (session.scene() == nullptr) {
            state.SkipWithError("no scene at that build position");
            log::setStderrEnabled(true);
            return;
        }
        // The scene's loading, before the first frame.
        calls.endFrame();
        for (int i = 0; i < kHour; ++i) {
            session.engine().step(kStep);
            calls.endFrame();
        }
        Physics2DInternals::setCallLog(session.engine().physics(), nullptr);
    }
    log::setStderrEnabled(true);
    timeReplay(state, calls, 1);
}
BENCHMARK(BM_BareBox2DSimCalls)->DenseRange(0, 5)->Iterations(kHour);

}  // namespace
}  // namespace pillars
