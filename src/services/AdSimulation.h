#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "services/AdSdk.h"
#include "services/VideoNetwork.h"

namespace pillars {

class Random;

struct AdSimulationDef {
    // Share of loads that succeed, 0..1.
    double fill = 1.0;
    // Seconds of (unscaled) time a load takes.
    double latency = 0.5;
    // Whether the video network has a video ready. Its videos need no load
    // here, so only a fill of nothing at all takes them away too.
    bool videoReady = true;
    // How a video watched to its end ends; empty draws finished, skipped or
    // failed, a third each, from the game's random source.
    std::optional<ShowResult> videoResult = ShowResult::Finished;
    // Headless, nobody closes a full-screen ad: it closes by itself.
    bool headless = true;
    double interstitialSeconds = 1.0;
    double videoSeconds = 3.0;

    // Faults of real networks, for the tests and the soak.
    // Above zero, events that fall due are held back and go out together
    // at most once every so many seconds, as a late network delivers them.
    double burstSeconds = 0.0;
    // Extra reports of each reward (a finished video, an earned rewarded
    // ad), that many seconds after the first; zero sends them in the same
    // frame start.
    int duplicateRewards = 0;
    double duplicateRewardDelay = 0.0;
};

// The ad networks as they behave in test mode, on this machine: loads that
// take a while and can fail, full-screen ads that cover the screen until
// closed, videos that end finished, skipped or failed. Events wait in a
// queue and go out in `pump`, which the app calls at the start of every
// frame on the main thread.
class AdSimulation {
public:
    AdSimulation(const AdSimulationDef& def, Random& random);
    ~AdSimulation();
    AdSimulation(const AdSimulation&) = delete;
    AdSimulation& operator=(const AdSimulation&) = delete;

    AdSdk& adSdk();
    VideoNetwork& videoNetwork();

    void pump(double now);

    // What a window draws over the game, and what closes it.
    struct Covering {
        enum class Kind { None, Interstitial, Video } kind = Kind::None;
        double secondsLeft = 0.0;
    };
    Covering covering() const;
    // The player closed the interstitial, or skipped the video.
    void closeCovering();

    // The views that are built, not destroyed and visible.
    struct VisibleView {
        AdSize size;
        AdPosition position;
        std::string unitId;
    };
    std::vector<VisibleView> visibleViews() const;

    // Events waiting to go out, and the ads built that someone still holds:
    // what a game that retries forever must not let grow.
    std::size_t pendingEvents() const { return pending_.size(); }
    std::size_t liveAds() const;

    AdSimulationDef& settings() { return def_; }
    const std::string& appId() const { return appId_; }

private:
    class Sdk;
    class Video;
    class View;
    class Interstitial;
    class Rewarded;

    void schedule(double delay, std::function<void()> fire);
    template <class Ad>
    void loadLater(const std::shared_ptr<Ad>& ad);
    bool drawFill();
    void finishVideo(ShowResult result);
    ShowResult endOfVideo();
    void reportReward(const std::function<void()>& report);

    AdSimulationDef def_;
    Random& random_;
    double now_ = 0.0;
    std::uint64_t nextOrder_ = 0;
    struct Pending {
        double due;
        std::uint64_t order;
        std::function<void()> fire;
    };
    std::vector<Pending> pending_;
    double nextRelease_ = 0.0;
    std::vector<std::weak_ptr<View>> views_;
    std::vector<std::weak_ptr<void>> built_;
    std::weak_ptr<Interstitial> showingInterstitial_;
    double coverUntil_ = 0.0;
    bool videoShowing_ = false;
    std::function<void(ShowResult)> videoCallback_;
    std::string appId_;
    std::unique_ptr<Sdk> sdk_;
    std::unique_ptr<Video> video_;
};

}  // namespace pillars
