#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "TempFolder.h"
#include "TrickleServer.h"
#include "app/GameServices.h"
#include "core/Log.h"
#include "engine/Engine.h"
#include "replay/Autoplayer.h"
#include "scenes/BuildList.h"
#include "services/RemoteConfigClient.h"
#include "storage/PreferenceStore.h"

namespace pillars {
namespace {

using Clock = std::chrono::steady_clock;

constexpr float kStep = 1.0f / 60.0f;
// One byte every 100 ms: the game's document takes about 25 s to arrive,
// longer than everything measured here, and the fetch stays under way.
constexpr std::chrono::milliseconds kSlowByte{100};
// Enough frames to see the rare long one, well inside the time the client
// gives a fetch before it gives up.
constexpr std::int64_t kFrames = 200'000;
constexpr auto kPatience = std::chrono::seconds(5);

std::string shippedDocument() {
    std::string source = GameServices::shippedRemoteConfig();
    std::ifstream in(source.substr(std::string("file://").size()), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

double microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// The real game headless, as a window plays it: the engine, every outside
// service with the remote configuration's worker running freely, the run
// scene and the autoplayer. Each iteration is one frame, timed on its own,
// so the longest and the median frame can be reported beside the mean.
void measureFrames(benchmark::State& state, bool slowFetch) {
    const std::string document = shippedDocument();
    if (document.empty()) {
        state.SkipWithError("the game's remote configuration could not be read");
        return;
    }
    log::setStderrEnabled(false);
    TrickleServer server(document, slowFetch ? kSlowByte : std::chrono::milliseconds(0));
    if (!server.listening()) {
        state.SkipWithError("no port for the local server");
        log::setStderrEnabled(true);
        return;
    }
    TempFolder folder;
    PreferenceStore store = PreferenceStore::openInMemory();
    std::optional<std::string> failure;
    {
        Engine engine(EngineDef{1});
        addGameScenes(engine.scenes());
        engine.setPreferences(&store);
        ServiceSettings settings;
        settings.deterministic = false;
        settings.remoteConfig = server.url();
        settings.analyticsFile = folder.path() / "analytics.jsonl";
        GameServices services(engine, store, settings);
        Autoplayer bot(engine);
        engine.setInputBackend(&bot);
        engine.loadSceneNow("play");

        // Play until the fetch is where it is to be measured: answered in
        // part and still coming, or over and done with.
        auto ready = [&] {
            if (slowFetch) {
                return server.answering() && server.bodyBytesSent() > 0 &&
                       services.remoteConfig().info().status == LastFetchStatus::Pending;
            }
            return server.requests() > 0 && services.remoteConfig().info().status == LastFetchStatus::Success;
        };
        auto giveUp = Clock::now() + kPatience;
        while (!ready() && Clock::now() < giveUp) {
            engine.step(kStep);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!ready()) {
            failure = slowFetch ? "the slow fetch never started" : "the fetch did not succeed";
        }

        std::vector<double> frames;
        frames.reserve(static_cast<std::size_t>(kFrames));
        const long bytesBefore = server.bodyBytesSent();
        for (auto _ : state) {
            auto before = Clock::now();
            engine.step(kStep);
            auto took = Clock::now() - before;
            state.SetIterationTime(std::chrono::duration<double>(took).count());
            frames.push_back(microseconds(took));
        }
        if (!failure && slowFetch &&
            (!server.answering() || services.remoteConfig().info().status != LastFetchStatus::Pending)) {
            failure = "the fetch ended during the measured frames";
        }
        if (!frames.empty()) {
            auto middle = frames.begin() + static_cast<std::ptrdiff_t>(frames.size() / 2);
            std::nth_element(frames.begin(), middle, frames.end());
            state.counters["median_us"] = *middle;
            state.counters["frames"] = static_cast<double>(frames.size());
            state.counters["max_us"] = *std::max_element(frames.begin(), frames.end());
        }
        state.counters["bytes_arrived"] = static_cast<double>(server.bodyBytesSent() - bytesBefore);
        // The fetch under way fails at once, so the services' end does not
        // wait out the client's time limit.
        server.stop();
        engine.setInputBackend(nullptr);
    }
    if (failure) {
        state.SkipWithError(failure->c_str());
    }
    log::setStderrEnabled(true);
}

void BM_FrameDuringSlowFetch(benchmark::State& state) { measureFrames(state, true); }
BENCHMARK(BM_FrameDuringSlowFetch)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The same game with its fetch over before the first measured frame.
void BM_FrameWithoutFetch(benchmark::State& state) { measureFrames(state, false); }
BENCHMARK(BM_FrameWithoutFetch)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Quitting while the server sends its answer one byte a second: each
// iteration starts the services, waits until the fetch is under way, and
// times the services' end alone, which gives the fetch up.
void BM_QuitDuringHungFetch(benchmark::State& state) {
    const std::string document = shippedDocument();
    log::setStderrEnabled(false);
    TempFolder folder;
    PreferenceStore store = PreferenceStore::openInMemory();
    std::optional<std::string> failure;
    for (auto _ : state) {
        TrickleServer server(document, std::chrono::seconds(1));
        if (!server.listening()) {
            failure = "no port for the local server";
            break;
        }
        Engine engine(EngineDef{1});
        ServiceSettings settings;
        settings.remoteConfig = server.url();
        settings.analyticsFile = folder.path() / "analytics.jsonl";
        auto services = std::make_unique<GameServices>(engine, store, settings);
        auto task = services->remoteConfig().fetchAsync(0.0);
        auto giveUp = Clock::now() + kPatience;
        while (!(server.answering() && server.bodyBytesSent() > 0) && Clock::now() < giveUp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!server.answering()) {
            failure = "the slow fetch never started";
            break;
        }
        auto before = Clock::now();
        services.reset();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - before).count());
        if (!task->isFaulted()) {
            failure = "the fetch was not given up";
        }
        server.stop();
    }
    if (failure) {
        state.SkipWithError(failure->c_str());
    }
    log::setStderrEnabled(true);
}
BENCHMARK(BM_QuitDuringHungFetch)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pillars
