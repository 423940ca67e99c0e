#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/CommandLine.h"
#include "scenes/LaunchOptions.h"
#include "services/AdSimulation.h"

namespace pillars {

class CollectorUploader;
class Engine;
class JsonLinesAnalytics;
class LinkOpener;
class PreferenceStore;
class RemoteConfigClient;

// How the outside services are set up for a session.
struct ServiceSettings {
    AdSimulationDef ads;
    // Where analytics events go; the default place when empty.
    std::filesystem::path analyticsFile;
    // Past this size the analytics file moves to FILE.1 (0: the writer's own
    // bound).
    std::uintmax_t analyticsMaxBytes = 0;
    // Where analytics events are also sent; none when empty (then only the
    // remote configuration's "AnalyticsURL" can name one).
    std::string analyticsUrl;
    // The remote configuration's address; the game's own document when empty.
    std::string remoteConfig;
    LaunchOptions launch;
    // Headless sessions hand the remote configuration's worker its work only
    // at the start of a frame and wait for it, so that the same input always
    // gives the same log.
    bool deterministic = false;
    // Asked while such a frame waits for the worker: true once the session
    // is to end, which then waits no longer (the fetch is given up as the
    // services go). None: the wait is never cut short.
    std::function<bool()> quitting;
    // In a window the test ads are drawn over the game, and the player
    // closes an interstitial or skips a video.
    bool drawAds = false;
    // The simulator's network faults: the share of remote configuration
    // fetches that fail before they reach the source, drawn from a stream
    // of their own seeded with `faultSeed`.
    double remoteFailure = 0.0;
    std::uint64_t faultSeed = 1;
};

// The command-line options of the services, shared by `play` and `sim`.
class ServiceOptions {
public:
    // `withVideoResult`: only the headless simulator decides how videos end.
    ServiceOptions(CLI::App& command, bool withVideoResult);
    // The settings, or a message for a bad value (exit code 2, nothing run).
    std::optional<std::string> read(ServiceSettings& settings) const;
    // A message when the analytics file named is there and not one of the
    // game's (exit code 2, nothing run): asked once no clash of the files
    // named has been found.
    static std::optional<std::string> foreignAnalyticsFile(const ServiceSettings& settings);

private:
    CLI::Option* fill_ = nullptr;
    CLI::Option* latency_ = nullptr;
    CLI::Option* videoReady_ = nullptr;
    CLI::Option* videoResult_ = nullptr;
    CLI::Option* remoteFailure_ = nullptr;
    CLI::Option* analytics_ = nullptr;
    CLI::Option* analyticsUrl_ = nullptr;
    CLI::Option* analyticsMaxBytes_ = nullptr;
    CLI::Option* remote_ = nullptr;
    CLI::Option* testMode_ = nullptr;
    CLI::Option* moreGames_ = nullptr;
    std::string fillText_;
    std::string latencyText_;
    std::string videoReadyText_;
    std::string videoResultText_;
    std::string remoteFailureText_;
    std::string analyticsText_;
    std::string analyticsUrlText_;
    std::string analyticsMaxBytesText_;
    std::string remoteText_;
    bool testModeFlag_ = false;
    std::string moreGamesText_;
};

// The outside services of one session, registered with its engine: the
// simulated ad and video networks, analytics, the remote configuration, and
// the launch options the scenes read. Their main-thread work runs at the
// start of every frame.
class GameServices {
public:
    GameServices(Engine& engine, PreferenceStore& store, const ServiceSettings& settings);
    ~GameServices();
    GameServices(const GameServices&) = delete;
    GameServices& operator=(const GameServices&) = delete;

    AdSimulation& ads() { return *ads_; }
    RemoteConfigClient& remoteConfig() { return *remote_; }
    JsonLinesAnalytics& analytics() { return *analytics_; }

    // The game's own document, shipped with it.
    static std::string shippedRemoteConfig();
    // The remote configuration's parameter naming the analytics collector.
    static constexpr const char* kCollectorParameter = "AnalyticsURL";
    // Null while analytics goes to the file alone.
    CollectorUploader* collector() { return collector_.get(); }

private:
    void startCollector(const std::string& url);
    // The remote configuration's collector, once it has one.
    void collectorFromRemote();

    Engine& engine_;
    ServiceSettings settings_;
    std::unique_ptr<AdSimulation> ads_;
    // Before analytics_, so that it outlives the writer that wakes it.
    std::unique_ptr<CollectorUploader> collector_;
    std::unique_ptr<JsonLinesAnalytics> analytics_;
    std::unique_ptr<RemoteConfigClient> remote_;
    std::unique_ptr<LinkOpener> links_;
    int frameStart_ = 0;
    // The remote configuration's retry time as last written to the store.
    std::chrono::system_clock::time_point keptRetryAt_{};
    std::string installId_;
    // A collector address the remote configuration gave and we refused.
    std::string refusedCollector_;
    // The remote values' version the collector's address was last looked
    // up in: it is looked up again only once they change, not every frame.
    std::optional<std::uint64_t> collectorLookedAt_;
};

}  // namespace pillars
