#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "TempFolder.h"
#include "prefs/PrefKeys.h"
#include "storage/PreferenceStore.h"

namespace {

namespace fs = std::filesystem;
using pillars::TempFolder;

// A store holding what a player's store holds after a while: every key the
// game keeps.
void fillLikeTheGame(pillars::PreferenceStore& store) {
    for (pillars::IntKey key : pillars::integerKeys) {
        store.writeInt(key.name, 3);
    }
    for (pillars::FlagKey key : pillars::adFlagKeys) {
        store.writeText(key.name, "true");
    }
    for (pillars::TextKey key : pillars::adIdentifierKeys) {
        store.writeText(key.name, "app-0000000000000000~0000000000");
    }
    store.save();
}

// A write that changes the value: the map update plus marking it unsaved.
void BM_StoreWriteInt(benchmark::State& state) {
    pillars::PreferenceStore store = pillars::PreferenceStore::openInMemory();
    fillLikeTheGame(store);
    std::int32_t value = 0;
    for (auto _ : state) {
        store.writeInt(pillars::keys::cherry.name, ++value);
    }
}
BENCHMARK(BM_StoreWriteInt);

void BM_StoreWriteText(benchmark::State& state) {
    pillars::PreferenceStore store = pillars::PreferenceStore::openInMemory();
    fillLikeTheGame(store);
    bool on = false;
    for (auto _ : state) {
        on = !on;
        store.writeText(pillars::keys::Store.name, on ? "true" : "false");
    }
}
BENCHMARK(BM_StoreWriteText);

void BM_StoreReadInt(benchmark::State& state) {
    pillars::PreferenceStore store = pillars::PreferenceStore::openInMemory();
    fillLikeTheGame(store);
    for (auto _ : state) {
        benchmark::DoNotOptimize(store.readInt(pillars::keys::Coins.name));
    }
}
BENCHMARK(BM_StoreReadInt);

// One changed key committed to a real file: what the end of a run costs.
void BM_StoreSaveOneChangedKey(benchmark::State& state) {
    TempFolder folder;
    pillars::PreferenceStore store(folder.path() / "prefs.sqlite3");
    fillLikeTheGame(store);
    std::int32_t value = 0;
    for (auto _ : state) {
        store.writeInt(pillars::keys::best.name, ++value);
        if (!store.save()) {
            state.SkipWithError("save failed");
            break;
        }
    }
}
BENCHMARK(BM_StoreSaveOneChangedKey)->Unit(benchmark::kMicrosecond);

// The time a frame spends in a save on the game's store, which commits on its
// writer thread: the copy of the changed entries and the hand-over, and
// nothing of the disk. Only the save() is timed; the flush after it (outside
// the time) lets each save find the writer idle, as the game's few saves a
// run do. The 99th percentile and the longest save go beside the median.
void timeHandOffs(benchmark::State& state, bool waitForTheDisk) {
    TempFolder folder;
    pillars::PreferenceStore store(folder.path() / "prefs.sqlite3",
                                   pillars::PreferenceStore::OpenOptions{.saveOnThread = true});
    fillLikeTheGame(store);
    store.flush();
    std::vector<double> nanos;
    std::int32_t value = 0;
    for (auto _ : state) {
        // What the end of a run saves: the best score and the bones.
        store.writeInt(pillars::keys::best.name, ++value);
        store.writeInt(pillars::keys::cherry.name, value);
        const auto before = std::chrono::steady_clock::now();
        store.save();
        const auto after = std::chrono::steady_clock::now();
        const double ns = std::chrono::duration<double, std::nano>(after - before).count();
        state.SetIterationTime(ns * 1e-9);
        nanos.push_back(ns);
        if (waitForTheDisk && !store.flush()) {
            state.SkipWithError("save failed");
            break;
        }
    }
    if (!store.flush()) {
        state.SkipWithError("save failed");
    }
    if (!nanos.empty()) {
        std::sort(nanos.begin(), nanos.end());
        state.counters["p99_ns"] = nanos[nanos.size() * 99 / 100];
        state.counters["longest_ns"] = nanos.back();
    }
}

void BM_StoreSaveHandOff(benchmark::State& state) { timeHandOffs(state, true); }
BENCHMARK(BM_StoreSaveHandOff)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same with saves coming faster than the disk takes them: the writer is
// always committing, and the frame still does not wait for it.
void BM_StoreSaveHandOffWhileCommitting(benchmark::State& state) { timeHandOffs(state, false); }
BENCHMARK(BM_StoreSaveHandOffWhileCommitting)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Opening an existing store: the checks, the read of every entry and the
// writable connection, as at every start of the game.
void BM_StoreOpen(benchmark::State& state) {
    TempFolder folder;
    const fs::path path = folder.path() / "prefs.sqlite3";
    {
        pillars::PreferenceStore store(path);
        fillLikeTheGame(store);
    }
    for (auto _ : state) {
        pillars::PreferenceStore store(path);
        benchmark::DoNotOptimize(store.readInt(pillars::keys::best.name));
    }
}
BENCHMARK(BM_StoreOpen)->Unit(benchmark::kMicrosecond);

}  // namespace
