#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/Random.h"
#include "services/AdSimulation.h"

namespace pillars::test {
namespace {

// The simulated networks alone, pumped by hand at 60 Hz.
class AdSimulationTest : public ::testing::Test {
protected:
    void run(double seconds) {
        for (int i = 0, n = static_cast<int>(seconds * 60.0 + 0.5); i < n; ++i) {
            ++frame;
            sim.pump(frame / 60.0);
        }
    }
    // Shows a video and plays it to its end; the results reported for it so
    // far. Later reports go to the returned list.
    std::shared_ptr<std::vector<ShowResult>> watch() {
        auto results = std::make_shared<std::vector<ShowResult>>();
        sim.videoNetwork().show("", [results](ShowResult r) { results->push_back(r); });
        run(def.videoSeconds + 0.1);
        return results;
    }

    AdSimulationDef def;
    Random random{7};
    AdSimulation sim{def, random};
    int frame = 0;
};

std::vector<ShowResult> endings(std::uint64_t seed, int videos) {
    AdSimulationDef def;
    def.videoResult.reset();
    def.videoSeconds = 0.1;
    Random random{seed};
    AdSimulation sim{def, random};
    std::vector<ShowResult> out;
    int frame = 0;
    for (int i = 0; i < videos; ++i) {
        sim.videoNetwork().show("", [&out](ShowResult r) { out.push_back(r); });
        for (int f = 0; f < 8; ++f) {
            sim.pump(++frame / 60.0);
        }
    }
    return out;
}

TEST(AdSimulationRandomEndingTest, EachEndingComesAboutAThirdOfTheTimeAndTheSeedRepeatsThem) {
    std::vector<ShowResult> first = endings(3, 600);
    ASSERT_EQ(first.size(), 600u);
    std::map<ShowResult, int> counts;
    for (ShowResult r : first) {
        ++counts[r];
    }
    for (ShowResult r : {ShowResult::Finished, ShowResult::Skipped, ShowResult::Failed}) {
        EXPECT_GT(counts[r], 150) << showResultName(r);
        EXPECT_LT(counts[r], 250) << showResultName(r);
    }
    EXPECT_EQ(endings(3, 600), first);
    EXPECT_NE(endings(4, 600), first);
}

TEST_F(AdSimulationTest, VideoClosedBeforeItsEndIsSkippedEvenWhenEndingsAreDrawn) {
    sim.settings().videoResult.reset();
    std::vector<ShowResult> results;
    sim.videoNetwork().show("", [&results](ShowResult r) { results.push_back(r); });
    run(1.0);
    sim.closeCovering();
    run(0.1);
    EXPECT_EQ(results, std::vector<ShowResult>{ShowResult::Skipped});
}

// Loads that fall due a quarter of a second apart: without bursts each goes
// out in its own frame, with them all in one.
TEST_F(AdSimulationTest, BurstHoldsEventsAndReleasesThemInOneFrame) {
    struct Case {
        double burst;
        std::size_t frames;
    };
    for (const Case& c : {Case{0.0, 3}, Case{2.0, 1}}) {
        sim.settings().burstSeconds = c.burst;
        std::vector<int> loadedAt;
        std::vector<std::shared_ptr<InterstitialAd>> ads;
        for (int i = 0; i < 3; ++i) {
            ads.push_back(sim.adSdk().createInterstitial("i"));
            ads.back()->loaded.subscribe([&] { loadedAt.push_back(frame); });
            ads.back()->loadAd({});
            run(0.25);
        }
        run(2.5);
        ASSERT_EQ(loadedAt.size(), 3u) << c.burst;
        std::vector<int> distinct(loadedAt);
        distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
        EXPECT_EQ(distinct.size(), c.frames) << c.burst;
        EXPECT_EQ(sim.pendingEvents(), 0u);
    }
}

TEST_F(AdSimulationTest, RewardIsReportedAgainAsOftenAndAsLateAsSet) {
    struct Case {
        int duplicates;
        double delay;
        std::size_t atOnce;  // reports when the video ends
    };
    for (const Case& c : {Case{0, 0.0, 1}, Case{2, 0.0, 3}, Case{2, 1.0, 1}}) {
        sim.settings().duplicateRewards = c.duplicates;
        sim.settings().duplicateRewardDelay = c.delay;

        auto results = watch();
        EXPECT_EQ(results->size(), c.atOnce) << c.duplicates << " after " << c.delay;
        sim.videoNetwork().show("", nullptr);  // the next video plays meanwhile
        run(c.delay + 0.1);
        EXPECT_EQ(*results, std::vector<ShowResult>(1 + c.duplicates, ShowResult::Finished));

        auto rewarded = sim.adSdk().createRewardedAd("v");
        int earned = 0;
        int closed = 0;
        rewarded->userEarnedReward.subscribe([&](const AdReward&) { ++earned; });
        rewarded->closed.subscribe([&] { ++closed; });
        rewarded->loadAd({});
        run(def.latency + 0.1);
        rewarded->show();
        run(def.videoSeconds + c.delay + 0.2);
        EXPECT_EQ(earned, 1 + c.duplicates);
        EXPECT_EQ(closed, 1);
        EXPECT_EQ(sim.pendingEvents(), 0u);
    }
}

TEST_F(AdSimulationTest, OnlyAWatchedVideoIsReportedAgain) {
    sim.settings().duplicateRewards = 2;
    for (ShowResult r : {ShowResult::Skipped, ShowResult::Failed}) {
        sim.settings().videoResult = r;
        EXPECT_EQ(*watch(), std::vector<ShowResult>{r}) << showResultName(r);
    }
    sim.settings().videoResult = ShowResult::Finished;
    EXPECT_EQ(*watch(), std::vector<ShowResult>(3, ShowResult::Finished));
}

TEST_F(AdSimulationTest, LiveAdsCountsOnlyTheAdsSomeoneHolds) {
    auto view = sim.adSdk().createView("b", AdSize::Banner, AdPosition::Top);
    auto interstitial = sim.adSdk().createInterstitial("i");
    {
        auto dropped = sim.adSdk().createRewardedAd("v");
        EXPECT_EQ(sim.liveAds(), 3u);
    }
    EXPECT_EQ(sim.liveAds(), 2u);
    view->destroy();
    EXPECT_EQ(sim.liveAds(), 2u) << "destroyed but still held";
}

}  // namespace
}  // namespace pillars::test
