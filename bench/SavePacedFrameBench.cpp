#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "TempFolder.h"
#include "core/Log.h"
#include "engine/Engine.h"
#include "prefs/PrefKeys.h"
#include "replay/Autoplayer.h"
#include "scenes/BuildList.h"
#include "storage/PreferenceStore.h"

namespace pillars {
namespace {

using Clock = std::chrono::steady_clock;

constexpr float kStep = 1.0f / 60.0f;
constexpr auto kDisplayInterval = std::chrono::microseconds(16'667);
// Ten seconds of play, a save in every tenth frame: 60 saves a repetition.
constexpr int kFrames = 600;
constexpr int kSaveEvery = 10;

void tail(benchmark::State& state, const char* name, std::vector<double>& micros) {
    if (micros.empty()) {
        return;
    }
    std::sort(micros.begin(), micros.end());
    const std::string prefix(name);
    state.counters[prefix + "_p50_us"] = micros[micros.size() / 2];
    state.counters[prefix + "_p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
    state.counters[prefix + "_max_us"] = micros.back();
}

// What a save costs the frame it is made in, as a player meets it: the run
// scene autoplayed on the game's own store (a file, committed on its writer
// thread), each frame started on its 60 Hz tick as a window's are, so that
// the writer sleeps between saves as it does in play (not 1 ms apart, as in
// the simulator). In every tenth frame the best score and the bones change
// and the store is saved, as the end of a run does; each frame's own work
// (the save and the step) is timed, and the frames with a save stand beside
// the frames without one of the same session: their median, 99th
// percentile and longest.
void BM_SaveInPacedFrames(benchmark::State& state) {
    log::setStderrEnabled(false);
    {
        TempFolder folder;
        PreferenceStore store(folder.path() / "prefs.sqlite3",
                              PreferenceStore::OpenOptions{.saveOnThread = true});
        Engine engine;
        engine.setPreferences(&store);
        addGameScenes(engine.scenes());
        Autoplayer bot(engine);
        engine.setInputBackend(&bot);
        engine.loadSceneNow("play");
        store.save();
        store.flush();
        std::vector<double> withSave;
        std::vector<double> without;
        std::int32_t best = 0;
        int frame = 0;
        Clock::time_point tick = Clock::now();
        for (auto _ : state) {
            tick += kDisplayInterval;
            std::this_thread::sleep_until(tick);
            const bool save = frame % kSaveEvery == kSaveEvery / 2;
            const Clock::time_point before = Clock::now();
            if (save) {
                store.writeInt(keys::best.name, ++best);
                store.writeInt(keys::cherry.name, best * 3);
                store.save();
            }
            engine.step(kStep);
            const double us = std::chrono::duration<double, std::micro>(Clock::now() - before).count();
            state.SetIterationTime(us * 1e-6);
            (save ? withSave : without).push_back(us);
            ++frame;
        }
        store.flush();
        engine.setInputBackend(nullptr);
        tail(state, "save", withSave);
        tail(state, "plain", without);
        if (!withSave.empty() && !without.empty()) {
            state.counters["p50_ratio"] = state.counters["save_p50_us"] / state.counters["plain_p50_us"];
            state.counters["p99_ratio"] = state.counters["save_p99_us"] / state.counters["plain_p99_us"];
            // What the save added to its frame.
            state.counters["p50_added_us"] = state.counters["save_p50_us"] - state.counters["plain_p50_us"];
            state.counters["p99_added_us"] = state.counters["save_p99_us"] - state.counters["plain_p99_us"];
        }
        state.counters["saves"] = static_cast<double>(withSave.size());
    }
    log::setStderrEnabled(true);
}
BENCHMARK(BM_SaveInPacedFrames)->UseManualTime()->Iterations(kFrames)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pillars
