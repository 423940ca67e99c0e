#include "services/AdSimulation.h"

#include <algorithm>

#include "core/Random.h"

namespace pillars {

// Every kind of ad loads alike: whether it fills is drawn at once, the answer
// comes after the latency, and an ad destroyed or let go by then hears none.
template <class Ad>
void AdSimulation::loadLater(const std::shared_ptr<Ad>& ad) {
    if (ad->destroyed()) {
        return;
    }
    std::weak_ptr<Ad> self = ad;
    bool fill = drawFill();
    schedule(def_.latency, [self, fill] {
        auto a = self.lock();
        if (!a || a->destroyed()) {
            return;
        }
        if (fill) {
            a->filled();
        } else {
            a->failedToLoad.raise("No fill");
        }
    });
}

class AdSimulation::View : public AdView, public std::enable_shared_from_this<View> {
public:
    View(AdSimulation& sim, std::string unitId, AdSize size, AdPosition position)
        : sim_(sim), unitId_(std::move(unitId)), size_(size), position_(position) {}

    void loadAd(const AdRequest& /*request*/) override { sim_.loadLater(shared_from_this()); }
    void filled() { loaded.raise(); }
    void show() override { visible_ = !destroyed_; }
    void hide() override { visible_ = false; }
    void destroy() override {
        destroyed_ = true;
        visible_ = false;
    }
    void setPosition(AdPosition position) override { position_ = position; }
    const std::string& unitId() const override { return unitId_; }
    AdSize size() const override { return size_; }
    AdPosition position() const override { return position_; }
    bool visible() const override { return visible_; }
    bool destroyed() const override { return destroyed_; }

private:
    AdSimulation& sim_;
    std::string unitId_;
    AdSize size_;
    AdPosition position_;
    bool visible_ = true;  // a new view shows until it is hidden
    bool destroyed_ = false;
};

class AdSimulation::Interstitial : public InterstitialAd, public std::enable_shared_from_this<Interstitial> {
public:
    Interstitial(AdSimulation& sim, std::string unitId) : sim_(sim), unitId_(std::move(unitId)) {}

    void loadAd(const AdRequest& /*request*/) override { sim_.loadLater(shared_from_this()); }
    void filled() {
        loaded_ = true;
        loaded.raise();
    }
    bool destroyed() const { return destroyed_; }
    bool isLoaded() const override { return loaded_ && !destroyed_; }
    void show() override {
        if (!isLoaded() || sim_.covering().kind != Covering::Kind::None) {
            return;
        }
        // A shown ad is used up: the next show needs a new load.
        loaded_ = false;
        showing_ = true;
        sim_.showingInterstitial_ = shared_from_this();
        sim_.coverUntil_ = sim_.now_ + sim_.def_.interstitialSeconds;
        std::weak_ptr<Interstitial> self = shared_from_this();
        sim_.schedule(0.0, [self] {
            if (auto ad = self.lock()) {
                ad->opening.raise();
            }
        });
    }
    void close() {
        showing_ = false;
        closed.raise();
    }
    void destroy() override {
        destroyed_ = true;
        loaded_ = false;
    }
    const std::string& unitId() const override { return unitId_; }
    bool showing() const override { return showing_; }

private:
    AdSimulation& sim_;
    std::string unitId_;
    bool loaded_ = false;
    bool showing_ = false;
    bool destroyed_ = false;
};

class AdSimulation::Rewarded : public RewardedAd, public std::enable_shared_from_this<Rewarded> {
public:
    Rewarded(AdSimulation& sim, std::string unitId) : sim_(sim), unitId_(std::move(unitId)) {}

    void loadAd(const AdRequest& /*request*/) override { sim_.loadLater(shared_from_this()); }
    void filled() {
        loaded_ = true;
        loaded.raise();
    }
    // Nothing destroys a rewarded ad: it goes with its last holder.
    bool destroyed() const { return false; }
    bool isLoaded() const override { return loaded_; }
    void show() override {
        std::weak_ptr<Rewarded> self = shared_from_this();
        if (!loaded_) {
            sim_.schedule(0.0, [self] {
                if (auto ad = self.lock()) {
                    ad->failedToShow.raise("Ad not loaded");
                }
            });
            return;
        }
        loaded_ = false;
        sim_.schedule(0.0, [self] {
            if (auto ad = self.lock()) {
                ad->opening.raise();
            }
        });
        AdSimulation& sim = sim_;
        sim_.schedule(sim_.def_.videoSeconds, [self, &sim] {
            if (auto ad = self.lock()) {
                sim.reportReward([self] {
                    if (auto earned = self.lock()) {
                        earned->userEarnedReward.raise(AdReward{"coins", 1.0});
                    }
                });
                ad->closed.raise();
            }
        });
    }
    const std::string& unitId() const override { return unitId_; }

private:
    AdSimulation& sim_;
    std::string unitId_;
    bool loaded_ = false;
};

class AdSimulation::Sdk : public AdSdk {
public:
    explicit Sdk(AdSimulation& sim) : sim_(sim) {}
    void initialize(const std::string& appId) override { sim_.appId_ = appId; }
    std::shared_ptr<AdView> createView(const std::string& unitId, AdSize size, AdPosition position) override {
        auto view = std::make_shared<View>(sim_, unitId, size, position);
        std::erase_if(sim_.views_, [](const std::weak_ptr<View>& w) { return w.expired(); });
        sim_.views_.push_back(view);
        return built(view);
    }
    std::shared_ptr<InterstitialAd> createInterstitial(const std::string& unitId) override {
        return built(std::make_shared<Interstitial>(sim_, unitId));
    }
    std::shared_ptr<RewardedAd> createRewardedAd(const std::string& unitId) override {
        return built(std::make_shared<Rewarded>(sim_, unitId));
    }

private:
    template <class Ad>
    std::shared_ptr<Ad> built(std::shared_ptr<Ad> ad) {
        std::erase_if(sim_.built_, [](const std::weak_ptr<void>& w) { return w.expired(); });
        sim_.built_.push_back(ad);
        return ad;
    }

    AdSimulation& sim_;
};

class AdSimulation::Video : public VideoNetwork {
public:
    explicit Video(AdSimulation& sim) : sim_(sim) {}
    void initialize(const std::string& gameId, bool testMode) override {
        initialized_ = true;
        gameId_ = gameId;
        testMode_ = testMode;
    }
    bool isInitialized() const override { return initialized_; }
    // Test videos are there from the start: readiness is the setting's,
    // whether or not the network was initialised yet.
    bool isReady() const override {
        return sim_.def_.videoReady && sim_.def_.fill > 0.0 && !sim_.videoShowing_;
    }
    bool isReady(const std::string& /*placement*/) const override { return isReady(); }
    void show(const std::string& placement) override { show(placement, nullptr); }
    void show(const std::string& /*placement*/, std::function<void(ShowResult)> onResult) override {
        if (sim_.videoShowing_) {
            return;
        }
        if (!isReady()) {
            if (onResult) {
                sim_.schedule(0.0, [onResult] { onResult(ShowResult::Failed); });
            }
            return;
        }
        sim_.videoShowing_ = true;
        sim_.videoCallback_ = std::move(onResult);
        sim_.coverUntil_ = sim_.now_ + sim_.def_.videoSeconds;
    }

private:
    AdSimulation& sim_;
    bool initialized_ = false;
    std::string gameId_;
    bool testMode_ = false;
};

AdSimulation::AdSimulation(const AdSimulationDef& def, Random& random)
    : def_(def),
      random_(random),
      sdk_(std::make_unique<Sdk>(*this)),
      video_(std::make_unique<Video>(*this)) {}

AdSimulation::~AdSimulation() = default;

AdSdk& AdSimulation::adSdk() { return *sdk_; }

VideoNetwork& AdSimulation::videoNetwork() { return *video_; }

void AdSimulation::schedule(double delay, std::function<void()> fire) {
    pending_.push_back(Pending{now_ + std::max(delay, 0.0), nextOrder_++, std::move(fire)});
}

bool AdSimulation::drawFill() {
    if (def_.fill >= 1.0) {
        return true;
    }
    if (def_.fill <= 0.0) {
        return false;
    }
    return random_.range(0.0f, 1.0f) < def_.fill;
}

void AdSimulation::pump(double now) {
    now_ = now;
    // A video ends by itself when its time is up; an interstitial waits for
    // its close button, except headless, where nobody is there to press it.
    Covering::Kind kind = covering().kind;
    bool timeUp = now_ + 1e-9 >= coverUntil_;
    if (timeUp &&
        (kind == Covering::Kind::Video || (kind == Covering::Kind::Interstitial && def_.headless))) {
        closeCovering();
    }
    // A late network keeps what fell due and hands it all over at once.
    if (def_.burstSeconds > 0.0) {
        if (now_ + 1e-9 < nextRelease_) {
            return;
        }
        nextRelease_ = now_ + def_.burstSeconds;
    }
    // Nearly every frame: nothing is on its way.
    if (pending_.empty()) {
        return;
    }
    std::vector<Pending> due;
    std::uint64_t limit = nextOrder_;
    std::erase_if(pending_, [&](Pending& p) {
        if (p.due <= now_ + 1e-9 && p.order < limit) {
            due.push_back(std::move(p));
            return true;
        }
        return false;
    });
    std::sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    for (Pending& p : due) {
        p.fire();
    }
}

AdSimulation::Covering AdSimulation::covering() const {
    Covering c;
    if (videoShowing_) {
        c.kind = Covering::Kind::Video;
    } else if (auto ad = showingInterstitial_.lock(); ad && ad->showing()) {
        c.kind = Covering::Kind::Interstitial;
    }
    if (c.kind != Covering::Kind::None) {
        c.secondsLeft = std::max(0.0, coverUntil_ - now_);
    }
    return c;
}

void AdSimulation::finishVideo(ShowResult result) {
    videoShowing_ = false;
    auto callback = std::move(videoCallback_);
    videoCallback_ = nullptr;
    if (!callback) {
        return;
    }
    schedule(0.0, [this, callback, result] {
        if (result == ShowResult::Finished) {
            reportReward([callback] { callback(ShowResult::Finished); });
        } else {
            callback(result);
        }
    });
}

ShowResult AdSimulation::endOfVideo() {
    if (def_.videoResult) {
        return *def_.videoResult;
    }
    switch (random_.range(0, 3)) {
        case 0:
            return ShowResult::Finished;
        case 1:
            return ShowResult::Skipped;
        default:
            return ShowResult::Failed;
    }
}

void AdSimulation::reportReward(const std::function<void()>& report) {
    report();
    for (int i = 0; i < def_.duplicateRewards; ++i) {
        if (def_.duplicateRewardDelay > 0.0) {
            schedule(def_.duplicateRewardDelay, report);
        } else {
            report();
        }
    }
}

void AdSimulation::closeCovering() {
    if (videoShowing_) {
        // Closed before the end counts as skipped; at the end the setting says.
        bool atEnd = now_ + 1e-9 >= coverUntil_;
        finishVideo(atEnd ? endOfVideo() : ShowResult::Skipped);
        return;
    }
    if (auto ad = showingInterstitial_.lock(); ad && ad->showing()) {
        showingInterstitial_.reset();
        std::weak_ptr<Interstitial> self = ad;
        schedule(0.0, [self] {
            if (auto a = self.lock()) {
                a->close();
            }
        });
    }
}

std::size_t AdSimulation::liveAds() const {
    return static_cast<std::size_t>(std::count_if(built_.begin(), built_.end(),
                                                  [](const std::weak_ptr<void>& w) { return !w.expired(); }));
}

std::vector<AdSimulation::VisibleView> AdSimulation::visibleViews() const {
    std::vector<VisibleView> out;
    for (const auto& weak : views_) {
        if (auto v = weak.lock(); v && v->visible() && !v->destroyed()) {
            out.push_back({v->size(), v->position(), v->unitId()});
        }
    }
    return out;
}

}  // namespace pillars
