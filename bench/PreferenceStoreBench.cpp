#include <cstdint>
#include <filesystem>
#include <string>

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
