#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/AdSdk.h"
#include "platform/VideoNetwork.h"

namespace pillars {

class Random;

struct AdSimulationDef {
    // Share of loads that succeed, 0..1.
    double fill = 1.0;
    // Seconds of (unscaled) time a load takes.
    double latency = 0.5;
    // Whether the video network has a video ready.
    bool videoReady = true;
    // How a shown video ends.
    ShowResult videoResult = ShowResult::Finished;
    // Headless, nobody closes a full-screen ad: it closes by itself.
    bool headless = true;
    double interstitialSeconds = 1.0;
    double videoSeconds = 3.0;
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

    AdSimulationDef& settings() { return def_; }
    const std::string& appId() const { return appId_; }

private:
    class Sdk;
    class Video;
    class View;
    class Interstitial;
    class Rewarded;

    void schedule(double delay, std::function<void()> fire);
    bool drawFill();
    void finishVideo(ShowResult result);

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
    std::vector<std::weak_ptr<View>> views_;
    std::weak_ptr<Interstitial> showingInterstitial_;
    double coverUntil_ = 0.0;
    bool videoShowing_ = false;
    std::function<void(ShowResult)> videoCallback_;
    std::string appId_;
    std::unique_ptr<Sdk> sdk_;
    std::unique_ptr<Video> video_;
};

}  // namespace pillars
