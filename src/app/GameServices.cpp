#include "app/GameServices.h"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>

#include <CLI/CLI.hpp>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/DataDirectory.h"
#include "app/NumberText.h"
#include "app/WindowLinkOpener.h"
#include "core/Log.h"
#include "engine/Engine.h"
#include "prefs/PrefKeys.h"
#include "prefs/Prefs.h"
#include "services/AdOverlay.h"
#include "services/AnalyticsQueue.h"
#include "services/CollectorUploader.h"
#include "services/JsonLinesAnalytics.h"
#include "services/LinkOpener.h"
#include "services/LocalAddress.h"
#include "services/RemoteConfigClient.h"
#include "storage/PreferenceStore.h"

namespace pillars {
namespace {

bool allowedRemote(const std::string& url) {
    return url.rfind("https://", 0) == 0 || url.rfind("http://", 0) == 0 || url.rfind("file://", 0) == 0;
}

using SystemTime = std::chrono::system_clock::time_point;

// 128 bits as 32 lower-case hex digits.
bool isInstallId(const std::string& id) {
    return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

template <typename Draw>
std::string drawInstallId(Draw draw) {
    std::string id;
    for (int i = 0; i < 4; ++i) {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(draw()));
        id += part;
    }
    return id;
}

// Analytics tells launches and players apart: each launch is one more
// session of the installation, and the installation keeps the random id it
// drew at its first start. The id always comes from the system's entropy,
// in `sim` too: a store the simulator made first may be a player's own
// later, and two players must never share one. Returns this launch's
// session number.
std::uint64_t countLaunch(PreferenceStore& store) {
    Prefs prefs(store);
    std::int32_t last = prefs.readInt(keys::SessionCount);
    std::int32_t session = last < 1 ? 1 : last == std::numeric_limits<std::int32_t>::max() ? last : last + 1;
    prefs.writeInt(keys::SessionCount, session);
    if (!isInstallId(prefs.readText(keys::InstallID))) {
        std::random_device device;
        prefs.writeText(keys::InstallID, drawInstallId([&device] { return device(); }));
    }
    // Kept at once: a game killed later must not count this launch again.
    prefs.save();
    return static_cast<std::uint64_t>(session);
}

// Starts the event ids of this launch: the installation's id and a part of
// the launch's own, random (so that a store restored from a copy never
// repeats a launch's ids), or drawn from the seed and the session number in
// a session that must repeat exactly.
std::string eventIdPrefix(const std::string& installId, std::uint64_t session, bool deterministic,
                          std::uint64_t seed) {
    std::string launch;
    if (deterministic) {
        Random draws(seed ^ (session * 0x9e3779b97f4a7c15ULL) ^ 0xbb67ae8584caa73bULL);
        launch = drawInstallId([&draws] { return draws.nextBits(); }).substr(0, 16);
    } else {
        std::random_device device;
        launch = drawInstallId([&device] { return device(); }).substr(0, 16);
    }
    return (installId.empty() ? std::string("pillars") : installId) + "-" + launch;
}

}  // namespace

ServiceOptions::ServiceOptions(CLI::App& command, bool withVideoResult) {
    fill_ = command.add_option("--ad-fill", fillText_, "Share of ad loads that succeed (0 to 1, default 1)")
                ->type_name("P");
    latency_ =
        command
            .add_option("--ad-latency", latencyText_, "Seconds an ad takes to load (0 to 60, default 0.5)")
            ->type_name("SECONDS");
    videoReady_ = command
                      .add_option("--video-ready", videoReadyText_,
                                  "Whether the video network has a video (default yes)")
                      ->type_name("yes|no");
    if (withVideoResult) {
        videoResult_ = command
                           .add_option("--video-result", videoResultText_,
                                       "How shown videos end (random: a third each; default finished)")
                           ->type_name("finished|skipped|failed|random");
        remoteFailure_ = command
                             .add_option("--remote-config-failure", remoteFailureText_,
                                         "Share of remote configuration fetches that fail as if the network "
                                         "had (0 to 1, default 0)")
                             ->type_name("P");
    }
    analytics_ = command
                     .add_option("--analytics", analyticsText_,
                                 "Write analytics events to FILE (default "
                                 "$XDG_STATE_HOME/pillars/analytics.jsonl)")
                     ->type_name("FILE");
    analyticsUrl_ = command
                        .add_option("--analytics-url", analyticsUrlText_,
                                    "Also send analytics events to the collector at URL (https://; "
                                    "default $PILLARS_ANALYTICS_URL, else the remote configuration's "
                                    "AnalyticsURL, else none)")
                        ->type_name("URL");
    analyticsMaxBytes_ = command
                             .add_option("--analytics-max-bytes", analyticsMaxBytesText_,
                                         "Move the analytics file aside to FILE.1 past BYTES (4096 to "
                                         "1073741824, default 4194304); the one before goes")
                             ->type_name("BYTES");
    remote_ = command
                  .add_option("--remote-config", remoteText_,
                              "Fetch the remote configuration from URL (https://, file://, or "
                              "http:// of this machine; default $PILLARS_REMOTE_CONFIG, else the "
                              "game's own)")
                  ->type_name("URL");
    testMode_ = command.add_flag("--ad-test-mode", testModeFlag_, "Use the ad network's test identifiers");
    moreGames_ =
        command.add_option("--more-games-url", moreGamesText_, "Where the menu's link to more games goes")
            ->type_name("URL");
}

std::optional<std::string> ServiceOptions::read(ServiceSettings& settings) const {
    if (fill_->count() > 0) {
        auto v = parseShare(fillText_);
        if (!v) {
            return "--ad-fill must be a number from 0 to 1, not \"" + fillText_ + "\"";
        }
        settings.ads.fill = *v;
    }
    if (latency_->count() > 0) {
        auto v = parseReal(latencyText_);
        if (!v || *v < 0.0 || *v > 60.0) {
            return "--ad-latency must be a number of seconds from 0 to 60, not \"" + latencyText_ + "\"";
        }
        settings.ads.latency = *v;
    }
    if (videoReady_->count() > 0) {
        if (videoReadyText_ != "yes" && videoReadyText_ != "no") {
            return "--video-ready must be yes or no, not \"" + videoReadyText_ + "\"";
        }
        settings.ads.videoReady = videoReadyText_ == "yes";
    }
    if (videoResult_ != nullptr && videoResult_->count() > 0) {
        if (videoResultText_ == "finished") {
            settings.ads.videoResult = ShowResult::Finished;
        } else if (videoResultText_ == "skipped") {
            settings.ads.videoResult = ShowResult::Skipped;
        } else if (videoResultText_ == "failed") {
            settings.ads.videoResult = ShowResult::Failed;
        } else if (videoResultText_ == "random") {
            settings.ads.videoResult = std::nullopt;
        } else {
            return "--video-result must be finished, skipped, failed or random, not \"" + videoResultText_ +
                   "\"";
        }
    }
    if (remoteFailure_ != nullptr && remoteFailure_->count() > 0) {
        auto v = parseShare(remoteFailureText_);
        if (!v) {
            return "--remote-config-failure must be a number from 0 to 1, not \"" + remoteFailureText_ + "\"";
        }
        settings.remoteFailure = *v;
    }
    if (analytics_->count() > 0) {
        if (analyticsText_.empty()) {
            return std::string("--analytics needs a file");
        }
        settings.analyticsFile = analyticsText_;
    }
    if (analyticsMaxBytes_->count() > 0) {
        std::optional<std::uint64_t> bytes = parseWhole<std::uint64_t>(analyticsMaxBytesText_);
        if (!bytes || *bytes < 4096 || *bytes > (std::uint64_t{1} << 30)) {
            return "--analytics-max-bytes must be a whole number of bytes from 4096 to 1073741824, not \"" +
                   analyticsMaxBytesText_ + "\"";
        }
        settings.analyticsMaxBytes = *bytes;
    }
    if (analyticsUrl_->count() > 0 && analyticsUrlText_.empty()) {
        return std::string("--analytics-url needs an address");
    }
    std::string collector = analyticsUrlText_;
    if (analyticsUrl_->count() == 0) {
        const char* env = std::getenv("PILLARS_ANALYTICS_URL");
        collector = env != nullptr ? env : "";
    }
    if (!collector.empty()) {
        if (std::optional<std::string> why = checkCollectorUrl(collector)) {
            return *why;
        }
        settings.analyticsUrl = collector;
    }
    std::string remote = RemoteConfigClient::sourceFrom(remote_->count() > 0 ? remoteText_ : "", "");
    if (remote_->count() > 0 && remoteText_.empty()) {
        return std::string("--remote-config needs an address");
    }
    if (!remote.empty() && !allowedRemote(remote)) {
        return "the remote configuration must be an https://, http:// or file:// address, not \"" + remote +
               "\"";
    }
    if (remote.rfind("http://", 0) == 0 && !isPlainHttpToThisMachine(remote)) {
        return "the remote configuration at \"" + remote +
               "\" could be changed on its way: use https:// (plain http:// only to this machine)";
    }
    settings.remoteConfig = remote;
    settings.launch.adTestMode = testModeFlag_;
    if (moreGames_->count() > 0) {
        if (moreGamesText_.rfind("https://", 0) != 0 && moreGamesText_.rfind("http://", 0) != 0) {
            return "--more-games-url must be an https:// or http:// address, not \"" + moreGamesText_ + "\"";
        }
        settings.launch.moreGamesUrl = moreGamesText_;
    }
    return std::nullopt;
}

std::optional<std::string> ServiceOptions::foreignAnalyticsFile(const ServiceSettings& settings) {
    if (settings.analyticsFile.empty()) {
        return std::nullopt;
    }
    // Someone else's file named by mistake is refused before anything runs,
    // and left as it is (the writer would leave it alone too).
    int fd = ::open(settings.analyticsFile.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat st {};
    bool foreign = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                   readAnalyticsFileHead(fd).kind == AnalyticsFileHead::Kind::Foreign;
    ::close(fd);
    if (!foreign) {
        return std::nullopt;
    }
    return "--analytics \"" + settings.analyticsFile.string() +
           "\" is not an analytics file of the game's (its first line is not one the game writes); it is "
           "left as it is";
}

std::string GameServices::shippedRemoteConfig() {
    std::filesystem::path doc = dataDirectory() / "remote-config.json";
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(doc, ec);
    return "file://" + (ec ? doc : absolute).string();
}

GameServices::GameServices(Engine& engine, PreferenceStore& store, const ServiceSettings& settings)
    : engine_(engine), settings_(settings) {
    settings_.ads.headless = !settings_.drawAds;
    ads_ = std::make_unique<AdSimulation>(settings_.ads, engine.random());
    std::filesystem::path analyticsFile =
        settings_.analyticsFile.empty() ? JsonLinesAnalytics::defaultPath() : settings_.analyticsFile;
    AnalyticsFileSettings fileSettings;
    if (settings_.analyticsMaxBytes > 0) {
        fileSettings.maxBytes = settings_.analyticsMaxBytes;
    }
    analytics_ = std::make_unique<JsonLinesAnalytics>(analyticsFile, fileSettings);
    std::uint64_t session = countLaunch(store);
    analytics_->setFirstSession(session);
    installId_ = Prefs(store).readText(keys::InstallID);
    analytics_->setEventIdPrefix(
        eventIdPrefix(installId_, session, settings_.deterministic, engine.random().seed()));
    if (!settings_.analyticsUrl.empty()) {
        startCollector(settings_.analyticsUrl);
    }
    std::string source = settings_.remoteConfig.empty() ? shippedRemoteConfig() : settings_.remoteConfig;
    remote_ = std::make_unique<RemoteConfigClient>(source, &store);
    // A server that asked us to wait is not asked again before its time,
    // whether or not the game was restarted in between.
    remote_->restoreThrottleRecord(store.readText(keys::remoteConfigRetryAt.name));
    keptRetryAt_ = remote_->throttledUntil();
    if (settings_.remoteFailure > 0.0) {
        remote_->setFailureChance(settings_.remoteFailure, settings_.faultSeed);
    }

    engine.setService<AdSdk>(&ads_->adSdk());
    engine.setService<VideoNetwork>(&ads_->videoNetwork());
    engine.setService<Analytics>(analytics_.get());
    engine.setService<RemoteConfigClient>(remote_.get());
    engine.setService<LaunchOptions>(&settings_.launch);
    // In a window a link opens in the browser; headless it is only logged.
    if (settings_.drawAds) {
        links_ = makeWindowLinkOpener();
    } else {
        links_ = std::make_unique<HeadlessLinkOpener>();
    }
    engine.setService<LinkOpener>(links_.get());
    if (settings_.drawAds) {
        GameObjectDef def;
        def.name = "test ads";
        GameObject& overlay = engine.createObject(def);
        engine.keepAcrossLoads(overlay);
        overlay.addComponent<AdOverlay>(ads_.get());
    }
    bool deterministic = settings_.deterministic;
    remote_->holdWork(deterministic);
    frameStart_ = engine.addFrameStart([this, deterministic, &store] {
        if (deterministic) {
            remote_->runHeld(settings_.quitting);
        }
        remote_->pump();
        if (SystemTime retryAt = remote_->throttledUntil();
            retryAt != SystemTime{} && retryAt != keptRetryAt_) {
            keptRetryAt_ = retryAt;
            store.writeText(keys::remoteConfigRetryAt.name,
                            remote_->throttleRecord(store.readText(keys::remoteConfigRetryAt.name)));
            store.save();
        }
        analytics_->pump();
        if (!collector_) {
            collectorFromRemote();
        }
        ads_->pump(engine_.time().unscaledTime());
        // A full-screen ad covers the game: its touches do not reach it.
        engine_.input().setBlocked(ads_->covering().kind != AdSimulation::Covering::Kind::None);
    });
}

void GameServices::startCollector(const std::string& url) {
    if (analytics_->path().empty()) {
        // No file to queue the events in: nothing is sent either.
        return;
    }
    CollectorSettings collector;
    collector.url = url;
    collector.batchPrefix = installId_.empty() ? "pillars" : installId_;
    collector_ = std::make_unique<CollectorUploader>(analytics_->path(), collector);
    CollectorUploader* sender = collector_.get();
    analytics_->setWrittenListener([sender] { sender->notify(); });
}

void GameServices::collectorFromRemote() {
    // Read before the value, so that a change in between is looked at next time.
    std::uint64_t version = remote_->valuesVersion();
    if (collectorLookedAt_ == version) {
        return;
    }
    collectorLookedAt_ = version;
    std::string url = remote_->getValue(kCollectorParameter);
    if (url.empty() || url == refusedCollector_) {
        return;
    }
    if (std::optional<std::string> why = checkCollectorUrl(url)) {
        refusedCollector_ = url;
        log::line("remote config: " + *why + "; analytics stays on this machine");
        return;
    }
    startCollector(url);
}

GameServices::~GameServices() {
    engine_.removeFrameStart(frameStart_);
    // Quitting never waits on the network.
    remote_->shutdown();
    analytics_->flush();
    if (collector_) {
        // The last events go now if the collector is quick; else next time.
        collector_->shutdown();
    }
    engine_.setService<AdSdk>(nullptr);
    engine_.setService<VideoNetwork>(nullptr);
    engine_.setService<Analytics>(nullptr);
    engine_.setService<RemoteConfigClient>(nullptr);
    engine_.setService<LaunchOptions>(nullptr);
    engine_.setService<LinkOpener>(nullptr);
}

}  // namespace pillars
