#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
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

// The median, the 99th percentile and the longest of the timed iterations:
// on a shared machine the mean is mostly the odd save that lost its core.
void reportTail(benchmark::State& state, std::vector<double>& nanos) {
    if (nanos.empty()) {
        return;
    }
    std::sort(nanos.begin(), nanos.end());
    state.counters["median_ns"] = nanos[nanos.size() / 2];
    state.counters["p99_ns"] = nanos[nanos.size() * 99 / 100];
    state.counters["longest_ns"] = nanos.back();
}

// Between two saves of the game the writer sleeps for seconds, its core gone
// idle; waking it costs more then than straight after it fell asleep.
constexpr auto kGapBetweenSaves = std::chrono::microseconds(500);
constexpr int kSavesTimed = 2000;

double nanosBetween(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double, std::nano>(b - a).count();
}

// The floor of a hand-over to another thread: waking one that sleeps on a
// condition variable, as the store's writer sleeps between saves. Only the
// wake is timed; waiting for the thread's answer (the flush) is not.
void BM_BareThreadWake(benchmark::State& state) {
    std::mutex mutex;
    std::condition_variable work;
    std::condition_variable done;
    std::uint64_t handed = 0;
    std::uint64_t taken = 0;
    bool stop = false;
    std::thread thread([&] {
        std::unique_lock lock(mutex);
        for (;;) {
            work.wait(lock, [&] { return handed != taken || stop; });
            if (stop) {
                return;
            }
            taken = handed;
            done.notify_all();
        }
    });
    std::vector<double> nanos;
    for (auto _ : state) {
        const auto before = std::chrono::steady_clock::now();
        {
            std::lock_guard lock(mutex);
            ++handed;
        }
        work.notify_one();
        const double ns = nanosBetween(before, std::chrono::steady_clock::now());
        state.SetIterationTime(ns * 1e-9);
        nanos.push_back(ns);
        {
            std::unique_lock lock(mutex);
            done.wait(lock, [&] { return taken == handed; });
        }
        std::this_thread::sleep_for(kGapBetweenSaves);
    }
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    work.notify_one();
    thread.join();
    reportTail(state, nanos);
}
BENCHMARK(BM_BareThreadWake)->UseManualTime()->Iterations(kSavesTimed)->Unit(benchmark::kMicrosecond);

// The time a frame spends in a save on the game's store, which commits on its
// writer thread: the copy of the changed entries and the hand-over, and
// nothing of the disk. Only the save() is timed; the flush and the pause
// after it (outside the time) let each save find the writer asleep, as the
// game's few saves a run do. The 99th percentile and the longest save go
// beside the median.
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
        const double ns = nanosBetween(before, std::chrono::steady_clock::now());
        state.SetIterationTime(ns * 1e-9);
        nanos.push_back(ns);
        if (waitForTheDisk) {
            if (!store.flush()) {
                state.SkipWithError("save failed");
                break;
            }
            std::this_thread::sleep_for(kGapBetweenSaves);
        }
    }
    if (!store.flush()) {
        state.SkipWithError("save failed");
    }
    reportTail(state, nanos);
}

void BM_StoreSaveHandOff(benchmark::State& state) { timeHandOffs(state, true); }
BENCHMARK(BM_StoreSaveHandOff)->UseManualTime()->Iterations(kSavesTimed)->Unit(benchmark::kMicrosecond);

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
