#include <chrono>

#include <benchmark/benchmark.h>

#include "core/Log.h"
#include "engine/Engine.h"
#include "engine/Physics2D.h"
#include "engine/Ref.h"
#include "prefs/Prefs.h"
#include "replay/Autoplayer.h"
#include "run/Gamemanager1.h"
#include "scenes/BuildList.h"
#include "storage/PreferenceStore.h"

namespace pillars {
namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr int kTenth = 100;  // of a 1,000-point run

// One long autoplayed run in the run scene, with bones to revive after
// every miss, played untimed up to the tenth that starts at `from`.
class LongRun {
public:
    explicit LongRun(int from)
        : store_(PreferenceStore::openInMemory()), engine_(EngineDef{5}), bot_(engine_, 1.0f, 5) {
        Prefs(store_).writeInt(keys::cherry, 100'000);
        engine_.setPreferences(&store_);
        addGameScenes(engine_.scenes());
        engine_.setInputBackend(&bot_);
        engine_.loadSceneNow("play");
        // A run that fails starts again from 0.
        while (score() < from) {
            engine_.step(kStep);
        }
    }
    ~LongRun() { engine_.setInputBackend(nullptr); }
    LongRun(const LongRun&) = delete;
    LongRun& operator=(const LongRun&) = delete;

    Engine& engine() { return engine_; }
    // The run's manager is looked for again only when a run that failed
    // left a new one: a search of the scene every frame cost half a frame,
    // timed with the frame, and the same in every tenth, so it hid how the
    // frames themselves compare.
    int score() {
        if (!manager_) {
            manager_ = Ref<Gamemanager1>(engine_.findFirst<Gamemanager1>());
        }
        return manager_ ? manager_->socre : -1;
    }

private:
    PreferenceStore store_;
    Engine engine_;
    Autoplayer bot_;
    Ref<Gamemanager1> manager_;
};

// A frame of one long autoplayed run, in the tenth of a 1,000-point run that
// starts at the argument's score: /0 is the first tenth, /900 the last. The
// two should cost the same: nothing the run leaves behind stays in the scene.
void BM_LongRunFrame(benchmark::State& state) {
    log::setStderrEnabled(false);
    const int from = static_cast<int>(state.range(0));
    LongRun run(from);
    Engine& engine = run.engine();
    std::int64_t frames = 0;
    std::int64_t inTenth = 0;
    std::size_t bodies = 0;
    std::size_t objects = 0;
    const std::uint64_t skippedBefore = engine.physics().idleStepsSkipped();
    for (auto _ : state) {
        engine.step(kStep);
        int s = run.score();
        inTenth += s >= from && s < from + kTenth ? 1 : 0;
        bodies += engine.physics().bodyCount();
        objects += engine.objects().size();
        ++frames;
    }
    const std::uint64_t skipped = engine.physics().idleStepsSkipped() - skippedBefore;
    state.SetItemsProcessed(frames);
    // What share of the timed frames really were in that tenth of the run.
    state.counters["in_tenth"] =
        frames > 0 ? static_cast<double>(inTenth) / static_cast<double>(frames) : 0.0;
    auto perFrame = [&](double total) {
        return frames > 0 ? total / static_cast<double>(frames) : 0.0;
    };
    state.counters["bodies"] = perFrame(static_cast<double>(bodies));
    // What the run left behind would show here, growing from tenth to tenth.
    state.counters["objects"] = perFrame(static_cast<double>(objects));
    // The frames in which Box2D stepped: the hero walking or the stick
    // growing; the others (the hero standing, nothing held) cost far less.
    state.counters["stepped"] = perFrame(static_cast<double>(frames) - static_cast<double>(skipped));
    log::setStderrEnabled(true);
}
// Nearly all of a tenth of the run's frames, the same ones every time.
BENCHMARK(BM_LongRunFrame)->Arg(0)->Arg(1000 - kTenth)->Iterations(7'500);

// Every frame of the same tenth, timed one by one and told apart by whether
// Box2D stepped in it. The run speeds up with its score, so a later tenth
// has more of the stepping frames, which cost more; a frame of either kind
// should cost the same in both tenths. One pass over the whole tenth a
// repetition.
void BM_LongRunFrameByKind(benchmark::State& state) {
    log::setStderrEnabled(false);
    const int from = static_cast<int>(state.range(0));
    LongRun run(from);
    Engine& engine = run.engine();
    using Clock = std::chrono::steady_clock;
    double steppedNs = 0.0;
    double quietNs = 0.0;
    std::int64_t stepped = 0;
    std::int64_t quiet = 0;
    for (auto _ : state) {
        // To the tenth's end, or the run's if it ends first.
        for (int s = run.score(); s >= from && s < from + kTenth; s = run.score()) {
            const std::uint64_t skippedBefore = engine.physics().idleStepsSkipped();
            const Clock::time_point start = Clock::now();
            engine.step(kStep);
            const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count();
            if (engine.physics().idleStepsSkipped() == skippedBefore) {
                steppedNs += ns;
                ++stepped;
            } else {
                quietNs += ns;
                ++quiet;
            }
        }
    }
    auto mean = [](double total, std::int64_t n) {
        return n > 0 ? total / static_cast<double>(n) : 0.0;
    };
    state.counters["stepped_ns"] = mean(steppedNs, stepped);
    state.counters["quiet_ns"] = mean(quietNs, quiet);
    state.counters["stepped"] = mean(static_cast<double>(stepped), stepped + quiet);
    state.counters["frames"] = static_cast<double>(stepped + quiet);
    log::setStderrEnabled(true);
}
BENCHMARK(BM_LongRunFrameByKind)->Arg(0)->Arg(1000 - kTenth)->Iterations(1);

}  // namespace
}  // namespace pillars
